"""Closing: the close box (Alt+F4 here: no window manager draws one) asks "Close Quellis Browser?"; No keeps the browser, Yes ends it with
no Chromium of the session left and no incognito profile on disk."""
import os
import sys

import qbe2e
from qbe2e import wait_for


def main():
    with qbe2e.session() as browser:
        wait_for(lambda: browser.pages(), 60, "the engine")
        # An incognito tab, from the menu by keys: Back, Forward, Bookmark this page, New tab,
        # New incognito tab (greyed items take the highlight too; separators do not).
        browser.activate()
        browser.click(browser.client_size()[0] - 26, 62)
        wait_for(lambda: browser.probe().get("popup_menu") == "1", 15, "the main menu")
        for key in ("Down",) * 5 + ("Return",):
            qbe2e.xdotool("key", key)
        incognito = os.path.join(browser.data, "WebView2-Incognito")
        wait_for(lambda: browser.devtools_port(incognito=True), 60, "the incognito engine")

        def ask():
            # Without a window manager Wine draws no caption, so the close box is reached the
            # way the system offers it from the keyboard: Alt+F4 sends the same SC_CLOSE.
            browser.click(600, 20)  # the empty part of the tab strip: focus, no action
            qbe2e.xdotool("key", "--clearmodifiers", "alt+F4")
            return wait_for(lambda: qbe2e.find_windows("^Exit$"), 15, "the question")[0]

        question = ask()
        qbe2e.xdotool("windowactivate", question, check=False)
        # The box ends on the key's press: its release may find it gone, which xdotool
        # reports; what the answer did is checked next.
        qbe2e.xdotool("key", "--window", question, "n", check=False)
        wait_for(lambda: not qbe2e.find_windows("^Exit$"), 10, "the question to go")

        # The browser answers the close box again, so No kept it running.
        question = ask()
        assert browser.process.poll() is None, "No must keep the browser running"
        qbe2e.xdotool("windowactivate", question, check=False)
        # The box ends on the key's press: its release may find it gone, which xdotool
        # reports; what the answer did is checked next.
        qbe2e.xdotool("key", "--window", question, "y", check=False)
        code = browser.wait_exit(60)
        assert code is not None, "Yes must end the process"
        wait_for(lambda: not browser.session_chromium(), 30, "the session's Chromium to end")
        left = os.listdir(incognito) if os.path.exists(incognito) else []
        assert not os.path.exists(incognito), f"the incognito profile must be deleted, left: {left}"
        assert os.path.isdir(os.path.join(browser.data, "WebView2"))
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
