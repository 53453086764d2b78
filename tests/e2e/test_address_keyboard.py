"""The address bar by keyboard, as a user of a desktop browser expects it: Down and Up walk the
suggestions (the bar shows the marked row's address, each row shows its address beside its title),
Escape first gives back what was typed and hides them, Enter opens the marked row."""
import sys
import time

import qbe2e
from qbe2e import wait_for, xdotool

PAGES = {
    "/a": "<title>Guide one</title>one",
    "/b": "<title>Guide two</title>two",
    "/c": "<title>Other</title>other",
}
SITE = "http://alpha.qb-e2e.test"


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                 "the home page")
        for path, title in (("/a", "Guide one"), ("/b", "Guide two"), ("/c", "Other")):
            browser.type_address(SITE + path)
            wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - " + title, 30,
                     title)
            time.sleep(1.5)  # a visit long enough to be recorded with its title

        address = lambda: browser.probe().get("address")
        browser.click(300, 62)
        time.sleep(0.3)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "40", "guide")
        wait_for(lambda: "Guide two" in browser.probe().get("suggestions", ""), 15,
                 "the visits among the suggestions")
        xdotool("key", "Down")
        wait_for(lambda: address() == SITE + "/b", 10, "the first row's address in the bar")
        xdotool("key", "Down")
        wait_for(lambda: address() == SITE + "/a", 10, "the second row's address in the bar")
        # What the user reads: both rows, each with its address beside its title.
        shot = qbe2e.screenshot(f"{browser.root}/rows.png")
        ox, oy = browser.client_origin()
        width, _ = browser.client_size()
        text = qbe2e.read_text(shot, ox, oy + 70, width, 100)
        assert "qb-e2e.test/b" in text and "qb-e2e.test/a" in text, text

        xdotool("key", "Escape")
        wait_for(lambda: address() == "guide", 10, "the typed text back after Escape")
        assert browser.probe().get("suggestions", "") == "", "the rows stay after Escape"
        xdotool("key", "Escape")  # leaves the bar

        browser.click(300, 62)
        time.sleep(0.3)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "40", "guide")
        wait_for(lambda: "Guide one" in browser.probe().get("suggestions", ""), 15, "the rows")
        xdotool("key", "Down")
        xdotool("key", "Down")
        xdotool("key", "Return")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Guide one", 30,
                 "the marked visit opened (not a search for the typed text)")

        # A zoom other than the starting one shows at the bar's end; a click on it puts it back.
        time.sleep(1)
        browser.click(400, 300)
        xdotool("key", "--clearmodifiers", "ctrl+equal")
        time.sleep(0.3)
        xdotool("key", "--clearmodifiers", "ctrl+equal")
        badge = lambda: qbe2e.read_text(qbe2e.screenshot(f"{browser.root}/zoom.png"),
                                        ox + width - 200, oy + 46, 160, 32).strip()
        wait_for(lambda: badge() == "125%", 10, "125% at the address bar's end")
        browser.click(width - 90, 62)
        wait_for(lambda: badge() == "", 10, "the zoom badge gone after a click on it")


    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
