"""A page that asks without end (an alert in an endless loop) holds only its own tab: "+" opens a
tab while its dialog is up, the dialog hides with its tab and comes back with it holding the
keyboard, Ctrl+W typed in the dialog closes the tab and ends the page, and the browser goes on."""
import sys
import time

import qbe2e
from qbe2e import wait_for, xdotool

LOOP = "http://alpha.qb-e2e.test/loop"
PAGES = {
    "/loop": "<title>Asking</title><script>setTimeout(() => { let n = 0;"
             " while (true) alert('round ' + ++n); }, 300)</script>asking",
}


def dialogs(browser):
    """(shown, heading, message) of each page dialog in the main window."""
    found = []
    for line in browser.probe_lines():
        if line.startswith("page_dialog="):
            shown, heading, message = line.split("=", 1)[1].split("\t", 2)
            found.append((shown == "1", heading, message))
    return found


def loop_pages(browser):
    return [p for p in browser.pages() if p["url"] == LOOP]


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                 "the home page")
        browser.type_address(LOOP)
        wait_for(lambda: dialogs(browser) == [(True, "alpha.qb-e2e.test says", "round 1")], 30,
                 "the page's first dialog")
        assert browser.probe().get("focus", "").startswith("Button\t1\t"), \
            "the dialog must have the keyboard"

        # Enter answers it; the page asks again at once.
        xdotool("key", "--clearmodifiers", "Return")
        wait_for(lambda: dialogs(browser) == [(True, "alpha.qb-e2e.test says", "round 2")], 30,
                 "the page's second dialog")

        # The rest of the browser goes on: a new tab (Ctrl+T, typed in the dialog) hides the
        # asking tab's dialog.
        xdotool("key", "--clearmodifiers", "ctrl+t")
        wait_for(lambda: len(browser.pages()) == 2, 30, "the new tab")
        wait_for(lambda: dialogs(browser) == [(False, "alpha.qb-e2e.test says", "round 2")], 10,
                 "the dialog hidden with its tab")

        # Back to the asking tab by the keyboard: its dialog shows again and has the keyboard.
        xdotool("key", "--clearmodifiers", "ctrl+shift+Tab")
        wait_for(lambda: dialogs(browser) == [(True, "alpha.qb-e2e.test says", "round 2")], 10,
                 "the dialog back with its tab")
        wait_for(lambda: browser.probe().get("focus", "").startswith("Button"), 10,
                 "the keyboard in the dialog")

        # Ctrl+W in the dialog closes the asking tab; its page ends, the browser goes on.
        xdotool("key", "--clearmodifiers", "ctrl+w")
        wait_for(lambda: not dialogs(browser), 15, "the dialog to go with its tab")
        wait_for(lambda: not loop_pages(browser), 15, "the asking page to end")
        time.sleep(1)
        assert browser.process.poll() is None, "the browser must go on"
        assert [p["url"][:5] for p in browser.pages()] == ["data:"], "the new tab stays"
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
