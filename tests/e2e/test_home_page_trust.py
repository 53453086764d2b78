"""Only the browser's own home page has the home page's powers. A page loaded from a string that
reaches a tab another way (here a bookmark to a data: address) shows its address in the address
bar and its title on the tab, and the home page's commands it posts open no form and no menu.
Back on the home page, the address bar is empty again and its Add tile opens the form."""
import json
import sys
import time

import qbe2e
from qbe2e import wait_for, xdotool

POSTS = ("chrome.webview.postMessage({type:'qb-add-shortcut'});"
         "chrome.webview.postMessage({type:'qb-shortcut-menu',index:0,x:1,y:1});")
STRING_PAGE = ("data:text/html,<title>Pasted page</title><h1>Pasted</h1><script>"
               "function p(){" + POSTS + "document.body.append('posted ')}"
               "p();setTimeout(p,500);setTimeout(p,1500);</script>")
WEB_VIEW_TOP = 87


def posts_made(browser):
    """How often the string page has posted, as it counts them itself."""
    text = browser.evaluate_in_page("data:text/html,", "document.body.innerText")
    return text.count("posted") if text else 0


def add_tile(browser):
    """The centre of the home page's Add tile in page coordinates, or None."""
    found = browser.evaluate_in_page(
        "data:text/html;",
        "JSON.stringify((()=>{const t=document.getElementById('addTile');if(!t)return null;"
        "const r=t.getBoundingClientRect();"
        "return [Math.round(r.left+r.width/2),Math.round(r.top+r.height/2)]})())")
    return json.loads(found) if found else None


def main():
    files = {"bookmarks.txt": f"Pasted page\t{STRING_PAGE}\n"}
    with qbe2e.session(files=files) as browser:
        wait_for(lambda: add_tile(browser), 60, "the home page")
        assert browser.probe()["address"] == "", browser.probe()

        browser.choose_from_main_menu("Bookmarks")
        panel = browser.wait_tool_window("Bookmarks")
        browser.click_row(panel, 0, count=2)
        browser.wait_tool_window_gone("Bookmarks")
        wait_for(lambda: browser.caption() == "Quellis Browser - Pasted page", 30,
                 "the string page")
        wait_for(lambda: posts_made(browser) >= 3, 30, "the page's three posts")
        facts = browser.probe()
        assert facts["forms"] == "" and facts["popup_menu"] == "0", facts
        assert facts["address"].startswith("data:text/html,<title>Pasted"), facts["address"]

        # What the user sees: the page's address in the address bar, its title on the tab.
        shot = qbe2e.screenshot(f"{browser.root}/string-page.png")
        ox, oy = browser.client_origin()
        address = "".join(qbe2e.read_text(shot, ox + 110, oy + 48, 600, 28).split())
        assert "data:text/html" in address, address
        tab = qbe2e.read_text(shot, ox, oy, 200, 38)
        assert "Pasted" in tab, tab

        # Back on the home page: no address, and the Add tile opens the form.
        browser.activate()
        xdotool("key", "--clearmodifiers", "alt+Left")
        wait_for(lambda: browser.probe()["address"] == "" and add_tile(browser), 30,
                 "the home page again")
        x, y = add_tile(browser)
        ox, oy = browser.client_origin()
        xdotool("mousemove", ox + x, oy + WEB_VIEW_TOP + y)
        time.sleep(0.2)
        xdotool("click", 1)
        wait_for(lambda: browser.probe()["forms"] == "Add shortcut", 15, "the Add shortcut form")
        qbe2e.screenshot(f"{browser.root}/home-again.png")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
