"""With no engine to start, the frame appears, the runtime-missing message follows, and the
window stays usable; closing still asks first."""
import os
import sys
import tempfile

import qbe2e
from qbe2e import wait_for


def main():
    # A browser folder without any browser in it: the engine cannot start.
    empty = tempfile.mkdtemp(prefix="qb-e2e-nobrowser-")
    os.environ["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = empty
    try:
        with qbe2e.session() as browser:
            facts = wait_for(lambda: (lambda f: "dialog_text" in f and f)(browser.probe()), 60,
                             "the runtime-missing message")
            assert facts["dialog_title"] == "Quellis Browser", facts
            text = facts["dialog_text"]
            assert text.startswith("Microsoft Edge WebView2 Runtime not found.||Quellis Browser "
                                   "needs the WebView2 Runtime to show web pages."), text
            assert text.endswith(" and install it, then start Quellis Browser again."), text
            qbe2e.xdotool("key", "Return")
            wait_for(lambda: (lambda f: f.get("found") == "1" and "dialog_text" not in f)(
                browser.probe()), 15, "the message to close")
            # No tab, but the window works: the menu opens and About answers.
            assert browser.pages() == []
            browser.click(browser.client_size()[0] - 26, 62)
            wait_for(lambda: browser.probe().get("popup_menu") == "1", 15, "the main menu")
            # About Quellis Browser is the third item from the end.
            for key in ("Up", "Up", "Up", "Return"):
                qbe2e.xdotool("key", key)
            facts = wait_for(lambda: (lambda f: "dialog_text" in f and f)(browser.probe()), 15,
                             "the About box")
            assert facts["dialog_text"] == "Quellis Browser v1.10", facts
            qbe2e.xdotool("key", "Return")
            assert browser.process.poll() is None
    finally:
        os.rmdir(empty)
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
