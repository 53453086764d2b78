"""Chromium dies under a person's two tabs: a toast says so, a new engine starts and both tabs
come back at their addresses, the active one in front, and the browser goes on working. A second
death within the minute comes back too, after a short pause, with no message box. A page whose
renderer dies shows a notice naming it with Reload in its place, which reloads it. Closing then
ends the browser promptly."""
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
THREE = "http://alpha.qb-e2e.test/three"
STOPPED = "The browser engine stopped. Restarting it and reopening your tabs."


def tab_count(browser):
    """Pages showing a tab's content (the home page or a web page)."""
    return len([p for p in browser.pages() if p["url"].startswith(("data:", "http:"))])


def page_urls(browser):
    return sorted(p["url"] for p in browser.pages() if p["url"].startswith("http:"))


def caption_is(browser, title):
    return lambda: browser.probe().get("caption") == f"Quellis Browser - {title}"


def kill_engine_and_wait(browser, urls):
    engine = browser.engine_pid()
    assert engine, "no engine process"
    killed_at = time.monotonic()
    os.kill(engine, 9)
    toast = False

    def back():
        nonlocal toast
        facts = browser.probe()
        assert "dialog_text" not in facts, facts
        toast = toast or facts.get("toast") == STOPPED
        return browser.engine_pid() not in (None, engine) and page_urls(browser) == urls
    wait_for(back, 60, "the tabs back in a new engine")
    log(f"tabs back {time.monotonic() - killed_at:.1f} s after the kill")
    return toast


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

        assert kill_engine_and_wait(browser, [ONE, TWO]), "no toast"
        # The active tab is in front again, at its address.
        wait_for(caption_is(browser, "Page two"), 30, "the active tab's page")
        facts = browser.probe()
        assert facts["address"] == TWO, facts
        qbe2e.screenshot(f"{browser.root}/returned.png")

        # The new engine serves the tabs: an address typed now loads, the other tab is there.
        browser.type_address(THREE)
        wait_for(caption_is(browser, "Page three"), 30, "a page typed after the return")
        width, height = browser.client_size()
        chip = max(60, min(200, (width - 44) // 2))
        browser.click(4 + chip // 2, 20)
        wait_for(caption_is(browser, "Page one"), 30, "the first tab")

        # A second death within the minute comes back as well, without a message box.
        kill_engine_and_wait(browser, [ONE, THREE])
        wait_for(caption_is(browser, "Page one"), 30, "the active tab after the second return")

        # The renderer under the active tab dies: its notice, then Reload brings the page back.
        # The new engine's pages are listed a moment after the tabs show them.
        wait_for(lambda: browser.crash_page(ONE), 20, "the page to crash")
        wait_for(lambda: browser.probe().get("notice") == "\u201cPage one\u201d stopped working.",
                 20, "the tab's notice")
        assert page_urls(browser) == [ONE, THREE], page_urls(browser)
        qbe2e.screenshot(f"{browser.root}/page-failed.png")
        area = height - 87
        top = max(0, area // 2 - 96)
        browser.click(width // 2, 87 + top + 60 + 18)
        wait_for(lambda: browser.probe().get("notice") == "", 20, "the notice to go")
        wait_for(lambda: browser.evaluate_in_page(
            ONE, "document.querySelector('h1') && document.querySelector('h1').textContent") ==
            "one", 20, "the page reloaded")

        # Closing works at once after all that.
        browser.activate()
        qbe2e.xdotool("key", "--clearmodifiers", "alt+F4")
        question = wait_for(lambda: qbe2e.find_windows("^Exit$"), 15, "the question")[0]
        qbe2e.xdotool("windowactivate", question, check=False)
        # The box ends on the key's press: its release may find it gone, which xdotool
        # reports; what the answer did is checked next.
        qbe2e.xdotool("key", "--window", question, "y", check=False)
        said_yes = time.monotonic()
        assert browser.wait_exit(30) is not None, "the browser did not end"
        log(f"ended {time.monotonic() - said_yes:.1f} s after Yes")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
