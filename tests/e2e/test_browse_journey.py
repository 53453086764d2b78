"""A person's first session: the home page with its tiles, an address typed into the bar, a link
followed, Back and Forward, a second tab opened and closed from the tab strip; what the browser
wrote meanwhile is readable by its user alone."""
import json
import sys

import qbe2e
from qbe2e import wait_for

PAGES = {
    "/landing": "<title>Alpha page</title><body style='margin:0'>"
                "<a id='next' href='http://beta.qb-e2e.test/b' style='display:block;"
                "width:100%;height:400px;background:#3a7'>to beta</a></body>",
    "/b": "<title>Beta page</title><h1>Beta</h1>",
}
# The typed address redirects: what the bar shows afterwards comes from the engine.
REDIRECTS = {"/start": "/landing"}


def tiles_shown(browser):
    return browser.evaluate_in_page(
        "data:text/html",
        "JSON.stringify([document.querySelectorAll('.tile[data-idx]').length,"
        "(document.getElementById('addTile')||{}).innerText||''])")


def page_count(browser):
    return len([p for p in browser.pages()
                if p["url"].startswith(("data:", "http:"))])


def main():
    with qbe2e.session(pages=PAGES, redirects=REDIRECTS) as browser:
        # The home page: six tiles and the add tile.
        def home_ready():
            shown = tiles_shown(browser)
            return shown and json.loads(shown)[0] > 0 and json.loads(shown)
        tiles, add = wait_for(home_ready, 60, "the home page")
        assert tiles == 6, f"{tiles} tiles"
        assert add.split() == ["+", "Add"], add
        # The generated page is titled like the browser (the engine does not always report a
        # title that equals the previous document's); the address bar stays empty for it.
        facts = browser.probe()
        assert facts["caption"] in ("Quellis Browser", "Quellis Browser - Quellis Browser"), facts
        assert facts["address"] == "", facts

        # Typing an address and Enter loads the page from the local site.
        browser.type_address("http://alpha.qb-e2e.test/start")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Alpha page", 30,
                 "the page title in the caption")
        wait_for(lambda: browser.probe()["address"] == "http://alpha.qb-e2e.test/landing", 15,
                 "the engine's address in the bar")
        wait_for(lambda: ("Alpha page", "http://alpha.qb-e2e.test/landing") in
                 browser.history(), 15, "the visit in history.txt")
        assert ("alpha.qb-e2e.test", "/start") in browser.site.requests
        # The home page is a page of the tab's history like any other.
        wait_for(lambda: browser.probe()["back_enabled"] == "1", 15, "Back enabled after home")
        qbe2e.screenshot(f"{browser.root}/alpha.png")

        # A click on the link follows it.
        browser.click(300, 300)
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Beta page", 30,
                 "the linked page")
        wait_for(lambda: browser.probe()["back_enabled"] == "1", 15, "Back enabled")

        # Back and Forward.
        browser.click(22, 62)
        wait_for(lambda: browser.probe()["address"] == "http://alpha.qb-e2e.test/landing", 30,
                 "Back")
        wait_for(lambda: browser.probe()["forward_enabled"] == "1", 15, "Forward enabled")
        browser.click(60, 62)
        wait_for(lambda: browser.probe()["address"] == "http://beta.qb-e2e.test/b", 30,
                 "Forward")
        history = browser.history()
        assert history[0] == ("Beta page", "http://beta.qb-e2e.test/b"), history
        # What the browser wrote so far (settings, history, session, its engine's folder) is its
        # user's alone: no permission bits for the group or others.
        shared = browser.shared_files()
        assert not shared, shared

        # The new-tab button after the one chip opens a second tab with the home page.
        width, _ = browser.client_size()
        chip = max(60, min(200, (width - 44) // 1))
        browser.click(1 * (chip + 4) + 4 + 18, 20)
        wait_for(lambda: page_count(browser) == 2, 30, "a second tab")
        wait_for(lambda: browser.probe()["address"] == "", 15, "the new tab's empty address")

        # Its close zone (the last 26 pixels of the second chip) closes it.
        chip = max(60, min(200, (width - 44) // 2))
        second_right = 4 + (chip + 4) + chip
        browser.click(second_right - 12, 20)
        wait_for(lambda: page_count(browser) == 1, 30, "the second tab to close")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Beta page", 15,
                 "the first tab active again")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
