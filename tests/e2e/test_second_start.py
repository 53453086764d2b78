"""A second start of the browser while one runs: it starts no second engine, ends at once, and
the running window comes to the front with a new tab at the address it was given (or the usual
new-tab page without one). A first start given an address opens it too, beside its first tab."""
import subprocess
import sys

import qbe2e
from qbe2e import wait_for

PAGES = {"/two": "<title>Page two</title><h1>two</h1>"}
TWO = "http://beta.qb-e2e.test/two"


def tab_count(browser):
    """Pages showing a tab's content (the home page or a web page)."""
    return len([p for p in browser.pages() if p["url"].startswith(("data:", "http:"))])


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: tab_count(browser) == 1, 60, "the home page")
        engine = browser.engine_pid()
        assert engine

        # Another program in front, as when the user starts the browser again from elsewhere.
        other = subprocess.Popen(["wine", "notepad"], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: browser.probe()["foreground"] == "0", 60, "another program in front")
            second = browser.start_again(TWO)
            assert second.wait(60) == 0, "the second start did not end"
            wait_for(lambda: browser.probe()["foreground"] == "1", 15, "the first window in front")
            wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Page two", 30,
                     "the address in a new tab of the first window")
            qbe2e.screenshot(f"{browser.root}/second-start.png")
        finally:
            other.kill()
        facts = browser.probe()
        assert facts["address"] == TWO, facts
        assert tab_count(browser) == 2, browser.pages()

        # Without an address: one more tab, at the home page.
        third = browser.start_again()
        assert third.wait(60) == 0
        wait_for(lambda: tab_count(browser) == 3, 30, "a third tab")
        wait_for(lambda: browser.probe()["address"] == "", 15, "the home page in front")

        # Still one engine, the first one; no second browser window.
        assert browser.engine_pids() == [engine], browser.engine_pids()
        assert len(qbe2e.find_windows(qbe2e.MAIN_TITLE)) == 1, qbe2e.find_windows(qbe2e.MAIN_TITLE)

    # The first start of a profile, given an address: the address shows in front, after the
    # first tab.
    with qbe2e.session(pages=PAGES, start_args=(TWO,)) as browser:
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Page two", 60,
                 "the start's own address in front")
        assert browser.probe()["address"] == TWO
        assert tab_count(browser) == 2, browser.pages()
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
