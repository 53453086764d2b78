"""Closing: the close box asks "Close Quellis Browser?"; No keeps the browser, Yes ends it with
no Chromium of the session left and no incognito profile on disk."""
import os
import sys
import time

import qbe2e
from qbe2e import wait_for


def main():
    with qbe2e.session() as browser:
        wait_for(lambda: browser.pages(), 60, "the engine")
        # An incognito tab, from the menu by keys: first letters pick the items.
        browser.click(browser.client_size()[0] - 26, 62)
        time.sleep(0.5)
        for key in ("n", "n", "Return"):
            qbe2e.xdotool("key", key)
            time.sleep(0.2)
        incognito = os.path.join(browser.data, "WebView2-Incognito")
        wait_for(lambda: browser.devtools_port(incognito=True), 60, "the incognito engine")

        def ask():
            ox, oy = browser.client_origin()
            facts = browser.probe()
            left, top, right, bottom = map(int, facts["window_rect"].split(","))
            # The close box: the right end of the caption row above the client area.
            qbe2e.xdotool("mousemove", right - (ox - left) - 8, top + (oy - top) // 2 + 1)
            qbe2e.xdotool("click", 1)
            return wait_for(lambda: qbe2e.find_windows("^Exit$"), 15, "the question")[0]

        question = ask()
        qbe2e.xdotool("windowactivate", question, check=False)
        qbe2e.xdotool("key", "--window", question, "n")
        wait_for(lambda: not qbe2e.find_windows("^Exit$"), 10, "the question to go")
        time.sleep(1)
        assert browser.process.poll() is None, "No must keep the browser running"

        question = ask()
        qbe2e.xdotool("windowactivate", question, check=False)
        qbe2e.xdotool("key", "--window", question, "y")
        code = browser.wait_exit(60)
        assert code is not None, "Yes must end the process"
        wait_for(lambda: not browser.session_chromium(), 30, "the session's Chromium to end")
        assert not os.path.exists(incognito), "the incognito profile must be deleted"
        assert os.path.isdir(os.path.join(browser.data, "WebView2"))
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
