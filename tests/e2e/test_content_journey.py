"""Content protection as a person meets it: a news page with ads on ad hosts shows without them,
the menu's dark theme turns the page dark, and a link with a target opens in a new tab."""
import sys
import time

import qbe2e
from qbe2e import wait_for, xdotool

AD_HOSTS = ("ads.doubleclick.net", "pagead2.googlesyndication.com")
WEB_VIEW_TOP = 87
RED = (0xE0, 0x10, 0x10)
GREEN = (0x33, 0xAA, 0x77)  # the "Read more" link, until the dark style greys it

PAGES = {
    "/news": "<title>Daily News</title><body style='margin:0;font:18px sans-serif'>"
             "<h1 style='margin:0;padding:16px;height:40px'>Daily News</h1>"
             "<script src='http://ads.doubleclick.net/banner.js'></script>"
             "<img src='http://pagead2.googlesyndication.com/ad.png' width='300' height='60'>"
             "<a target='_blank' href='http://news.qb-e2e.test/more' style='display:block;"
             "height:200px;background:#3a7;color:#fff'>Read more</a>"
             "<p>Today's story, with no advertising around it.</p></body>",
    # Served only if the filter failed: a red banner across the page.
    "/banner.js": "document.write(\"<div id='ad' style='height:150px;"
                  "background:rgb(224,16,16)'>ADVERTISEMENT</div>\");",
    # The pop-up's page has its own ad: the filter and the dark style follow the page there.
    "/more": "<title>More news</title><h1>More</h1>"
             "<script src='http://ads.doubleclick.net/banner.js'></script>",
}


def count_pixels(browser, shot, rgb, tolerance=24):
    """Pixels near rgb in the web view's part of the window (every fourth row and column)."""
    _, _, rows = qbe2e.read_pixels(shot)
    ox, oy = browser.client_origin()
    width, height = browser.client_size()
    count = 0
    for y in range(oy + WEB_VIEW_TOP, oy + height, 4):
        for x in range(ox, ox + width, 4):
            if all(abs(a - b) <= tolerance for a, b in zip(rows[y][x], rgb)):
                count += 1
    return count


def ad_requests(browser):
    return [(host, path) for host, path in browser.site.requests
            if host and host.split(":")[0] in AD_HOSTS]


def open_dark_theme(browser):
    """Main menu, Theme, Dark, by keys: Down as far as the item that holds the theme submenu."""
    width, _ = browser.client_size()
    browser.activate()
    browser.click(width - 26, 62)
    # Keys reach the menu once it is up; the menu then takes them in order, the submenu too.
    wait_for(lambda: browser.probe().get("popup_menu") == "1", 15, "the main menu")
    items = [item for section in qbe2e.MAIN_MENU for item in section]
    for key in ("Down",) * (items.index("Theme") + 1) + ("Right", "Down", "Return"):
        xdotool("key", key)


def main():
    hosts = ("news.qb-e2e.test",) + AD_HOSTS
    with qbe2e.session(pages=PAGES, hosts=hosts) as browser:
        wait_for(lambda: browser.evaluate_in_page(
            "data:text/html", "document.querySelectorAll('.tile[data-idx]').length"), 60,
            "the home page")
        browser.type_address("http://news.qb-e2e.test/news")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Daily News", 30,
                 "the news page")
        wait_for(lambda: browser.evaluate_in_page("http://news.qb-e2e.test/news",
                                                  "document.readyState") == "complete", 15,
                 "the page to finish")

        # The ads never left the browser, and nothing of them shows once the page is painted.
        assert not ad_requests(browser), ad_requests(browser)
        assert browser.evaluate_in_page("http://news.qb-e2e.test/news",
                                        "!!document.getElementById('ad')") is False

        def painted_news():
            shot = qbe2e.screenshot(f"{browser.root}/no-ads.png")
            return count_pixels(browser, shot, GREEN) > 100 and shot

        shot = wait_for(painted_news, 30, "the news page on screen")
        assert count_pixels(browser, shot, RED) == 0, f"an ad banner shows: {shot}"
        qbe2e.log(f"page without ads: {shot}")

        # The dark theme from the menu restyles the page itself.
        open_dark_theme(browser)
        wait_for(lambda: browser.evaluate_in_page(
            "http://news.qb-e2e.test/news",
            "getComputedStyle(document.body).backgroundColor") == "rgb(32, 33, 36)", 30,
            "the page's dark style")

        def dark_page():
            shot = qbe2e.screenshot(f"{browser.root}/dark.png")
            _, _, rows = qbe2e.read_pixels(shot)
            ox, oy = browser.client_origin()
            _, height = browser.client_size()
            pixel = rows[oy + height - 20][ox + 600]
            return all(abs(a - b) <= 6 for a, b in zip(pixel, (0x20, 0x21, 0x24))) and shot

        qbe2e.log(f"dark page: {wait_for(dark_page, 30, 'a dark page on screen')}")

        # The link with a target opens its page in a new active tab.
        ox, oy = browser.client_origin()
        xdotool("mousemove", ox + 300, oy + WEB_VIEW_TOP + 72 + 60 + 100)
        time.sleep(0.2)
        xdotool("click", 1)
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - More news", 30,
                 "the new tab with the linked page")
        assert browser.probe()["address"] == "http://news.qb-e2e.test/more"
        pages = [p["url"] for p in browser.pages() if p["url"].startswith("http:")]
        assert sorted(pages) == ["http://news.qb-e2e.test/more",
                                 "http://news.qb-e2e.test/news"], pages
        # The new tab's page is dark too, and neither the reload nor the new tab ever asked an
        # ad host.
        wait_for(lambda: browser.evaluate_in_page(
            "http://news.qb-e2e.test/more", "document.readyState") == "complete", 15,
            "the linked page to finish")
        assert browser.evaluate_in_page(
            "http://news.qb-e2e.test/more",
            "getComputedStyle(document.body).backgroundColor") == "rgb(32, 33, 36)"
        assert browser.evaluate_in_page("http://news.qb-e2e.test/more",
                                        "!!document.getElementById('ad')") is False
        assert not ad_requests(browser), ad_requests(browser)
        qbe2e.log(f"new tab: {qbe2e.screenshot(f'{browser.root}/new-tab.png')}")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
