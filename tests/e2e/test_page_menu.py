"""The page's context menu as a person uses it: a right-click on a link shows the browser's menu,
"Open link in new tab" opens the link in a tab behind the current one, and "Copy link address"
puts the link on the clipboard; the context-menu key opens the same menu for the focused link."""
import time

import qbe2e
from qbe2e import wait_for, xdotool

TARGET = "http://beta.qb-e2e.test/target"
PAGES = {
    "/links": "<title>Links</title><body style='margin:0'>"
              f"<a id='go' href='{TARGET}' style='display:block;width:100%;height:400px;"
              "background:#37a;color:white;font:40px sans-serif'>to the target</a></body>",
    "/target": "<title>Target</title><h1>Target</h1>",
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


if __name__ == "__main__":
    main()
