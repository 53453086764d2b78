"""The page's context menu as a person uses it: a right-click on a link shows the browser's menu,
"Open link in new tab" opens the link in a tab behind the current one, and "Copy link address"
puts the link on the clipboard; the context-menu key opens the same menu for the focused link. A
link in a frame of another site gives the same menu where the pointer is, and opens the same way."""
import time

import qbe2e
from qbe2e import wait_for, xdotool

TARGET = "http://beta.qb-e2e.test/target"
FRAMED_TARGET = "http://beta.qb-e2e.test/framed-target"
PAGES = {
    "/links": "<title>Links</title><body style='margin:0'>"
              f"<a id='go' href='{TARGET}' style='display:block;width:100%;height:400px;"
              "background:#37a;color:white;font:40px sans-serif'>to the target</a></body>",
    "/target": "<title>Target</title><h1>Target</h1>",
    # A page of one site holding a frame of another, 150 px in and 120 px down.
    "/framing": "<title>Framing</title><body style='margin:0'><p style='font:30px sans-serif'>"
                "The frame below</p><iframe src='http://beta.qb-e2e.test/framed' "
                "style='position:absolute;left:150px;top:120px;width:500px;height:300px;"
                "border:0' onload='window.framed = 1'></iframe></body>",
    "/framed": "<title>Framed</title><body style='margin:0'>"
               f"<a href='{FRAMED_TARGET}' style='display:block;height:300px;background:#a53;"
               "color:white;font:40px sans-serif'>framed link</a></body>",
    "/framed-target": "<title>Framed target</title><h1 style='font:60px sans-serif'>"
                      "Reached from the frame</h1>",
}
WEB_VIEW_TOP = 87
# The menu on a link, section by section between its separators.
LINK_MENU = [
    ["Open link in new tab", "Open link in incognito tab", "Copy link address"],
    ["Back", "Forward", "Reload"],
    ["Save page as\u2026", "Print\u2026"],
]


def key(*names):
    xdotool("key", "--clearmodifiers", *names)


def right_click_in_page(browser, x, y):
    ox, oy = browser.client_origin()
    xdotool("mousemove", ox + x, oy + WEB_VIEW_TOP + y)
    time.sleep(0.2)
    xdotool("click", 3)


def choose(browser, label, shot):
    """Clicks the item with that label in the open page menu."""
    rect = wait_for(lambda: browser.probe().get("popup_menu_rect"), 15, "the page menu")
    time.sleep(0.3)  # painted
    x, y = qbe2e.menu_item_centre(qbe2e.screenshot(f"{browser.root}/{shot}.png"),
                                  qbe2e.rect_of(rect), LINK_MENU, label)
    browser.click_screen(x, y)
    wait_for(lambda: browser.probe()["popup_menu"] == "0", 15, "the menu to close")


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                 "the home page")
        browser.activate()
        browser.type_address("http://alpha.qb-e2e.test/links")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Links", 60,
                 "the links page")

        # "Open link in new tab": the link opens in a tab of its own behind this one.
        right_click_in_page(browser, 200, 100)
        choose(browser, "Open link in new tab", "link-menu")
        wait_for(lambda: any(p["url"] == TARGET for p in browser.pages()), 30,
                 "the link's page in a new tab")
        assert browser.probe()["caption"] == "Quellis Browser - Links", browser.probe()
        key("ctrl+Tab")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Target", 30,
                 "the new tab in front")
        assert browser.probe()["address"] == TARGET, browser.probe()
        qbe2e.screenshot(f"{browser.root}/new-tab.png")

        # "Copy link address", from the menu the context-menu key opens on the focused link.
        key("ctrl+shift+Tab")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Links", 30,
                 "the links page in front again")
        browser.click(200, WEB_VIEW_TOP + 420)  # the page below the link takes the focus
        browser.evaluate_in_page("http://alpha.qb-e2e.test/links", "go.focus()")
        key("Menu")
        choose(browser, "Copy link address", "link-menu-key")
        wait_for(lambda: browser.probe().get("clipboard") == TARGET, 15, "the link on the clipboard")

        # A link in a frame of another site: the same menu, where the pointer is.
        browser.type_address("http://alpha.qb-e2e.test/framing")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Framing", 60,
                 "the framing page")
        wait_for(lambda: browser.evaluate_in_page("http://alpha.qb-e2e.test/framing",
                                                  "window.framed === 1"), 30, "the frame")
        time.sleep(0.5)
        right_click_in_page(browser, 300, 250)
        rect = qbe2e.rect_of(wait_for(lambda: browser.probe().get("popup_menu_rect"), 15,
                                      "the page menu in the frame"))
        ox, oy = browser.client_origin()
        # The menu opens at the pointer, not at the frame's own corner of the page.
        assert abs(rect[0] - (ox + 300)) <= 4 and abs(rect[1] - (oy + WEB_VIEW_TOP + 250)) <= 4, \
            (rect, ox, oy)
        choose(browser, "Open link in new tab", "framed-link-menu")
        wait_for(lambda: any(p["url"] == FRAMED_TARGET for p in browser.pages()), 30,
                 "the framed link's page in a new tab")
        assert browser.probe()["caption"] == "Quellis Browser - Framing", browser.probe()
        key("ctrl+Tab")
        key("ctrl+Tab")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Framed target", 30,
                 "the framed link's tab in front")
        time.sleep(1)
        shot = qbe2e.screenshot(f"{browser.root}/framed-new-tab.png")
        gx, gy = browser.client_origin()
        words = qbe2e.read_text(shot, gx, gy + WEB_VIEW_TOP, 900, 120)
        assert "Reached from the frame" in " ".join(words.split()), words


if __name__ == "__main__":
    main()
