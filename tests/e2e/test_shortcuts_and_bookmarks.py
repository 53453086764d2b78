"""The home page's tiles and the edit form as a person uses them: a right-click on a tile opens
the shortcut menu and Delete removes the tile; "Add" opens the form and Save adds a tile; a web
page posting the same messages gets no menu and no form; "Bookmark this page" saves the page and
the address bar then suggests it."""
import json
import os
import sys
import time

import qbe2e
from qbe2e import wait_for, xdotool

POSTS = ("chrome.webview.postMessage({type:'qb-add-shortcut'});"
         "chrome.webview.postMessage({type:'qb-shortcut-menu',index:0,x:1,y:1});")
PAGES = {
    "/evil": "<title>Evil page</title><script>function p(){" + POSTS + "}"
             "p();setTimeout(p,500);setTimeout(p,1500);</script><h1>Evil</h1>",
    "/gamma": "<title>Gamma page</title><h1>Gamma</h1>",
}
WEB_VIEW_TOP = 87


def shortcuts(browser):
    path = os.path.join(browser.data, "shortcuts.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [tuple(line.split("\t", 1)) for line in f.read().splitlines() if line]


def bookmarks(browser):
    path = os.path.join(browser.data, "bookmarks.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [tuple(line.split("\t", 1)) for line in f.read().splitlines() if line]


def tiles(browser):
    """The home page's tiles as (label, centre x, centre y) in page coordinates."""
    shown = browser.evaluate_in_page(
        "data:text/html",
        "JSON.stringify([...document.querySelectorAll('.tile')].map(t=>{"
        "const r=t.getBoundingClientRect();"
        "return [t.innerText.trim(),Math.round(r.left+r.width/2),Math.round(r.top+r.height/2)]}))")
    return json.loads(shown) if shown else None


def labels(browser):
    found = tiles(browser)
    return [t[0].split("\n")[-1] for t in found] if found else []


def click_in_page(browser, x, y, button=1):
    ox, oy = browser.client_origin()
    xdotool("mousemove", ox + x, oy + WEB_VIEW_TOP + y)
    time.sleep(0.2)
    xdotool("click", button)


def focus_window_named(name):
    window = wait_for(lambda: qbe2e.find_windows(name), 15, f"the window {name!r}")[0]
    xdotool("windowfocus", "--sync", window, check=False)
    return window


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: (labels(browser) or [None])[-1] == "Add", 60, "the home page")
        assert labels(browser) == ["Google", "YouTube", "Facebook", "Gmail", "Maps",
                                   "Wikipedia", "Add"], labels(browser)
        browser.activate()

        # Right-click on the second tile: the shortcut menu; its last item deletes the tile.
        _, x, y = tiles(browser)[1]
        click_in_page(browser, x, y, button=3)
        wait_for(lambda: browser.probe()["popup_menu"] == "1", 15, "the shortcut menu")
        qbe2e.screenshot(f"{browser.root}/shortcut-menu.png")
        xdotool("key", "Up")
        xdotool("key", "Return")
        wait_for(lambda: labels(browser) and "YouTube" not in labels(browser), 30, "the tile to go")
        assert [s[0] for s in shortcuts(browser)] == ["Google", "Facebook", "Gmail", "Maps",
                                                      "Wikipedia"], shortcuts(browser)

        # "Add" opens the form; the typed shortcut becomes the first tile.
        _, x, y = tiles(browser)[-1]
        click_in_page(browser, x, y)
        wait_for(lambda: browser.probe()["forms"] == "Add shortcut", 15, "the Add shortcut form")
        focus_window_named("Add shortcut")
        xdotool("type", "--delay", "20", "Gamma")
        xdotool("key", "Tab")
        xdotool("type", "--delay", "20", "alpha.qb-e2e.test/gamma")
        qbe2e.screenshot(f"{browser.root}/add-shortcut.png")
        xdotool("key", "Return")
        wait_for(lambda: browser.probe()["forms"] == "", 15, "the form to close")
        assert shortcuts(browser)[0] == ("Gamma", "https://alpha.qb-e2e.test/gamma"), \
            shortcuts(browser)
        wait_for(lambda: (labels(browser) or [None])[0] == "Gamma", 30, "the new tile")
        qbe2e.screenshot(f"{browser.root}/new-tile.png")
        before = shortcuts(browser)

        # A web site posting the home page's messages gets neither a menu nor a form.
        browser.type_address("http://alpha.qb-e2e.test/evil")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Evil page", 30,
                 "the web page")
        for _ in range(10):
            facts = browser.probe()
            assert facts["forms"] == "" and facts["popup_menu"] == "0", facts
            time.sleep(0.3)
        assert shortcuts(browser) == before

        # "Bookmark this page" on a web page: the form, Save, the toast, then a suggestion.
        browser.type_address("http://beta.qb-e2e.test/gamma")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Gamma page", 30,
                 "the page to bookmark")
        width, _ = browser.client_size()
        browser.activate()
        browser.click(width - 44 + 18, 62)
        wait_for(lambda: browser.probe()["popup_menu"] == "1", 15, "the main menu")
        # Back, Forward, then (past the separator) "Bookmark this page".
        for key in ("Down", "Down", "Down", "Return"):
            xdotool("key", key)
        wait_for(lambda: browser.probe()["forms"] == "Bookmark this page", 15,
                 "the bookmark form")
        focus_window_named("Bookmark this page")
        qbe2e.screenshot(f"{browser.root}/bookmark-form.png")
        xdotool("key", "Return")
        wait_for(lambda: browser.probe()["toast"] == "Bookmark saved", 15, "Bookmark saved")
        assert bookmarks(browser) == [("Gamma page", "http://beta.qb-e2e.test/gamma")], \
            bookmarks(browser)

        browser.type_address("http://alpha.qb-e2e.test/evil")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Evil page", 30,
                 "another page")
        browser.click(300, 62)
        time.sleep(0.2)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "30", "gamma")
        wait_for(lambda: "Gamma page" in browser.probe()["suggestions"], 15,
                 "the bookmark among the suggestions")
        qbe2e.screenshot(f"{browser.root}/suggestion.png")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
