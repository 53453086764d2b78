"""Chromium dies under a person's two tabs: a toast says so, a new engine starts and both tabs
come back at their addresses, the active one in front, and the browser goes on working. A
second death within a minute shows the runtime-missing message instead of starting again."""
import os
import sys
import time

import qbe2e
from qbe2e import log, wait_for

PAGES = {
    "/one": "<title>Page one</title><h1>one</h1>",
    "/two": "<title>Page two</title><h1>two</h1>",
    "/three": "<title>Page three</title><h1>three</h1>",
}
ONE = "http://alpha.qb-e2e.test/one"
TWO = "http://beta.qb-e2e.test/two"
STOPPED = "The browser engine stopped. Restarting it and reopening your tabs."


def tab_count(browser):
    """Pages showing a tab's content (the home page or a web page)."""
    return len([p for p in browser.pages() if p["url"].startswith(("data:", "http:"))])


def page_urls(browser):
    return sorted(p["url"] for p in browser.pages() if p["url"].startswith("http:"))


def caption_is(browser, title):
    return lambda: browser.probe()["caption"] == f"Quellis Browser - {title}"


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: any(p["url"].startswith("data:") for p in browser.pages()), 60,
                 "the home page")
        browser.type_address(ONE)
        wait_for(caption_is(browser, "Page one"), 30, "page one")
        qbe2e.xdotool("key", "--clearmodifiers", "ctrl+t")
        wait_for(lambda: tab_count(browser) == 2, 30, "a second tab")
        browser.type_address(TWO)
        wait_for(caption_is(browser, "Page two"), 30, "page two in the second tab")

        first_engine = browser.engine_pid()
        assert first_engine, "no engine process"
        killed_at = time.monotonic()
        os.kill(first_engine, 9)
        wait_for(lambda: browser.probe()["toast"] == STOPPED, 20, "the toast")
        wait_for(lambda: browser.engine_pid() not in (None, first_engine) and
                 page_urls(browser) == [ONE, TWO], 60, "both tabs back in a new engine")
        log(f"tabs back {time.monotonic() - killed_at:.1f} s after the kill")
        # The active tab is in front again, at its address.
        wait_for(caption_is(browser, "Page two"), 30, "the active tab's page")
        facts = browser.probe()
        assert facts["address"] == TWO, facts
        qbe2e.screenshot(f"{browser.root}/returned.png")

        # The new engine serves the tabs: an address typed now loads, the other tab is there.
        browser.type_address("http://alpha.qb-e2e.test/three")
        wait_for(caption_is(browser, "Page three"), 30, "a page typed after the return")
        width, _ = browser.client_size()
        chip = max(60, min(200, (width - 44) // 2))
        browser.click(4 + chip // 2, 20)
        wait_for(caption_is(browser, "Page one"), 30, "the first tab")

        # A second death within the minute: the runtime-missing message, no engine loop.
        second_engine = browser.engine_pid()
        os.kill(second_engine, 9)
        facts = wait_for(lambda: (lambda f: "dialog_text" in f and f)(browser.probe()), 30,
                         "the runtime-missing message")
        assert facts["dialog_text"].startswith("Microsoft Edge WebView2 Runtime not found."), facts
        qbe2e.xdotool("key", "Return")
        wait_for(lambda: "dialog_text" not in browser.probe(), 15, "the message to close")
        time.sleep(2)
        assert browser.engine_pid() is None, "a third engine was started"
        assert browser.process.poll() is None, "the browser ended"
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
