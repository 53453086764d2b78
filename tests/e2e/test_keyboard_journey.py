"""The shortcuts of desktop browsers, pressed with the focus inside a page: a tab opened, used and
closed, brought back at its address, the address bar reached from the page, Back by keyboard and
by the mouse's buttons; the page never hears of a key the browser used, and hears every other.
And the mouse's: links opened in background tabs, tabs closed and opened on the tab strip."""
import sys
import time

import qbe2e
from qbe2e import wait_for, xdotool

# Every page records the keys it hears, with a ^ for Ctrl.
KEY_LOG = ("<script>window.keys = [];addEventListener('keydown', e => "
           "keys.push(e.key + (e.ctrlKey ? '^' : '')));</script>")
PAGES = {
    "/a": "<title>Alpha</title><body style='margin:0;height:2000px'>" + KEY_LOG +
          "<a href='http://beta.qb-e2e.test/b' style='display:block;width:300px;height:100px;"
          "background:#c33'>to beta</a>alpha",
    "/b": "<title>Beta</title><body style='margin:0'>" + KEY_LOG + "beta",
    "/c": "<title>Gamma</title><body style='margin:0'>" + KEY_LOG + "gamma",
}
ALPHA = "http://alpha.qb-e2e.test/a"
BETA = "http://beta.qb-e2e.test/b"
GAMMA = "http://alpha.qb-e2e.test/c"


def page_count(browser):
    return len([p for p in browser.pages() if p["url"].startswith(("data:", "http:"))])


def keys_heard(browser, url):
    return browser.evaluate_in_page(url, "keys.join(' ')")


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                 "the home page")
        browser.type_address(ALPHA)
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Alpha", 30, "Alpha")

        def key(*names):
            xdotool("key", "--clearmodifiers", *names)
            time.sleep(0.3)

        def into_page():
            browser.click(400, 400)
            time.sleep(0.3)

        # A link middle-clicked or Ctrl+clicked opens in a tab behind this one; a middle click on
        # a tab's chip closes it.
        ox, oy = browser.client_origin()
        xdotool("mousemove", ox + 150, oy + 87 + 50)
        time.sleep(0.2)
        xdotool("click", 2)
        wait_for(lambda: page_count(browser) == 2, 30, "the middle-clicked link's tab")
        xdotool("keydown", "ctrl")
        xdotool("click", 1)
        xdotool("keyup", "ctrl")
        wait_for(lambda: page_count(browser) == 3, 30, "the Ctrl+clicked link's tab")
        wait_for(lambda: len([p for p in browser.pages() if p["url"] == BETA]) == 2, 30,
                 "both links' pages loaded")
        # Each new tab's own blank view gives way once the tab takes the link's page.
        wait_for(lambda: not [p for p in browser.pages() if p["url"] == "about:blank" and
                              not p["title"]], 30, "the new tabs taking the links' pages")
        assert browser.probe()["caption"] == "Quellis Browser - Alpha", browser.probe()
        for chip_x in (4 + 2 * 204 + 100, 4 + 204 + 100):
            xdotool("mousemove", ox + chip_x, oy + 20)
            time.sleep(0.2)
            xdotool("click", 2)
        wait_for(lambda: page_count(browser) == 1, 30, "the middle-clicked chips' tabs closing")

        # Keys the browser does not use reach the page; Ctrl+T opens a tab and the page never
        # hears it.
        into_page()
        key("x")
        wait_for(lambda: "x" in (keys_heard(browser, ALPHA) or "").split(), 15,
                 "a typed key in the page")
        key("ctrl+t")
        wait_for(lambda: page_count(browser) == 2, 30, "Ctrl+T's new tab")
        wait_for(lambda: browser.probe()["address"] == "", 15, "the new tab's empty address")
        heard = keys_heard(browser, ALPHA).split()
        assert "t^" not in heard and "T^" not in heard, heard

        # The new tab's address bar has the focus: typing goes there.
        xdotool("type", "--delay", "20", BETA)
        key("Return")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Beta", 30, "Beta")

        # Ctrl+W in the page closes the tab; Ctrl+Shift+T brings it back at its address.
        into_page()
        key("ctrl+w")
        wait_for(lambda: page_count(browser) == 1, 30, "Ctrl+W closing the tab")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Alpha", 15,
                 "the first tab active again")
        into_page()
        key("ctrl+shift+t")
        wait_for(lambda: page_count(browser) == 2, 30, "Ctrl+Shift+T's tab")
        wait_for(lambda: browser.probe()["address"] == BETA, 30, "the closed tab's address")

        # Ctrl+L from the page, an address and Enter; then Alt+Left goes back.
        into_page()
        key("ctrl+l")
        xdotool("type", "--delay", "20", GAMMA)
        key("Return")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Gamma", 30, "Gamma")
        into_page()
        key("alt+Left")
        wait_for(lambda: browser.probe()["address"] == BETA, 30, "Alt+Left going back")
        # The mouse's forward and back buttons over the page.
        browser.click(400, 400)
        xdotool("click", 9)
        wait_for(lambda: browser.probe()["address"] == GAMMA, 30, "the forward button")
        xdotool("click", 8)
        wait_for(lambda: browser.probe()["address"] == BETA, 30, "the back button")
        heard = keys_heard(browser, BETA).split()
        assert not any(k.lower() in ("t^", "w^", "l^") for k in heard), heard
        qbe2e.screenshot(f"{browser.root}/keyboard.png")

        # A double click on the tab strip's empty band opens a tab.
        xdotool("mousemove", ox + 900, oy + 20)
        time.sleep(0.2)
        xdotool("click", "--repeat", "2", "--delay", "80", 1)
        wait_for(lambda: page_count(browser) == 3, 30, "a double click's new tab")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
