"""Back works in a restored tab: a tab that went through three pages, the browser killed and
started again with "Continue where you left off", comes back at its last page; Back shows the
pages before it, one by one, as the user reads them on the screen, and Forward returns."""
import json
import os
import sys
import time

import qbe2e
from qbe2e import log, wait_for

NAMES = ["one", "two", "three"]
WORDS = {"one": "Amber", "two": "Birch", "three": "Cedar"}
PAGES = {f"/{n}": f"<title>Page {n}</title><body style='margin:40px;font:48px sans-serif'>"
                  f"<h1>{WORDS[n]} {n}</h1></body>" for n in NAMES}
URLS = {n: f"http://alpha.qb-e2e.test/{n}" for n in NAMES}


def caption_is(browser, title):
    return lambda: browser.probe().get("caption") == f"Quellis Browser - {title}"


def key(*keys):
    qbe2e.xdotool("key", "--clearmodifiers", *keys)


def shows(browser, name):
    """The page's words on the screen and its title in the caption."""
    if browser.probe().get("caption") != f"Quellis Browser - Page {name}":
        return False
    ox, oy = browser.client_origin()
    shot = qbe2e.screenshot(os.path.join(browser.root, f"{name}.png"))
    return WORDS[name].lower() in qbe2e.read_text(shot, ox, oy + 87, 800, 160).lower()


def open_in_tab(browser, name):
    for _ in range(3):
        browser.type_address(URLS[name])
        try:
            wait_for(caption_is(browser, f"Page {name}"), 20, name)
            return
        except AssertionError:
            time.sleep(1)
    raise AssertionError(f"{name} did not open")


def main():
    with qbe2e.session(pages=PAGES, settings={"startup": 2}) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                 "the home page")
        for name in NAMES:
            open_in_tab(browser, name)
        session_file = os.path.join(browser.data, "session.json")

        def saved_back():
            try:
                with open(session_file, encoding="utf-8") as f:
                    tabs = json.load(f)["tabs"]
            except (OSError, ValueError, KeyError):
                return None
            back = [e["url"] for e in tabs[0].get("back", [])]
            return back if back == [URLS["one"], URLS["two"]] else None
        wait_for(saved_back, 15, "the tab's entries saved")

        # Killed, as a crash would end it, and started again.
        browser.process.kill()
        browser.process.wait(30)
        browser._kill_session_chromium()
        wait_for(lambda: not qbe2e.find_windows(qbe2e.MAIN_TITLE), 30, "the window to go")
        browser.origin = None
        browser.start()
        browser.activate()
        wait_for(lambda: shows(browser, "three"), 60, "the restored tab at its last page")
        assert browser.probe()["back_enabled"] == "1", browser.probe()

        key("alt+Left")
        wait_for(lambda: shows(browser, "two"), 30, "Back to the page before")
        key("alt+Left")
        wait_for(lambda: shows(browser, "one"), 30, "Back to the first page")
        wait_for(lambda: browser.probe()["back_enabled"] == "0", 10, "Back to go grey")
        key("alt+Right")
        wait_for(lambda: shows(browser, "two"), 30, "Forward again")
        key("alt+Right")
        wait_for(lambda: shows(browser, "three"), 30, "Forward to the last page")
        wait_for(lambda: browser.probe()["forward_enabled"] == "0", 10, "Forward to go grey")
        log("Back and Forward walked the restored tab's pages")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
