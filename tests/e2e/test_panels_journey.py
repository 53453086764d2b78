"""The bookmarks, history and tabs panels as a person uses them, all with the mouse: each opens
from the main menu; a bookmark row opens its page, a history row opens in a new tab and another
is deleted, a tab row switches to its tab and another tab is closed from its row."""
import sys

import qbe2e
from qbe2e import wait_for

PAGES = {
    "/one": "<title>Page one</title><h1>One</h1>",
    "/two": "<title>Page two</title><h1>Two</h1>",
    "/marked": "<title>Marked page</title><h1>Marked</h1>",
}
MARKED = "http://beta.qb-e2e.test/marked"
ARROW = "\u25B8 "


def history_urls(browser):
    return [url for _, url in browser.history()]


def wait_caption(browser, title):
    wait_for(lambda: browser.caption() == f"Quellis Browser - {title}", 30, f"the page {title!r}")


def open_panel(browser, title):
    browser.choose_from_main_menu(title)
    return browser.wait_tool_window(title)


def main():
    with qbe2e.session(pages=PAGES, files={"bookmarks.txt": f"Marked page\t{MARKED}\n"}) as browser:
        wait_for(lambda: browser.probe().get("caption").startswith("Quellis Browser - "), 60,
                 "the first tab")
        for path, title in (("/one", "Page one"), ("/two", "Page two")):
            browser.type_address(f"http://alpha.qb-e2e.test{path}")
            wait_caption(browser, title)
        wait_for(lambda: history_urls(browser)[:2] == ["http://alpha.qb-e2e.test/two",
                                                        "http://alpha.qb-e2e.test/one"],
                 30, "both visits in the history")

        # Bookmarks: the saved bookmark is listed; a double-click opens it and closes the panel.
        panel = open_panel(browser, "Bookmarks")
        assert panel.rows == ["\u2605 Marked page"], panel.rows
        assert [c["text"] for c in panel.controls if c["class"] == "Button"] == [
            "Open", "Edit", "Delete", "Close"], panel.controls
        qbe2e.screenshot(f"{browser.root}/bookmarks.png")
        browser.click_row(panel, 0, count=2)
        browser.wait_tool_window_gone("Bookmarks")
        wait_caption(browser, "Marked page")
        assert browser.probe()["address"] == MARKED

        # History: newest first; "Page one" opens in a new tab, "Page two" is deleted.
        wait_for(lambda: history_urls(browser)[:1] == [MARKED], 30, "the visit recorded")
        panel = open_panel(browser, "History")
        assert panel.rows[:3] == ["\u25F7 Marked page", "\u25F7 Page two", "\u25F7 Page one"], \
            panel.rows
        browser.click_row(panel, 1)
        wait_for(lambda: browser.tool_windows()["History"].selected == 1, 10, "row 2 selected")
        browser.click_control(panel.control("Delete"))
        wait_for(lambda: browser.tool_windows()["History"].rows[:2] ==
                 ["\u25F7 Marked page", "\u25F7 Page one"], 10, "the row to go")
        assert "http://alpha.qb-e2e.test/two" not in history_urls(browser), browser.history()
        panel = browser.tool_windows()["History"]
        browser.click_row(panel, 1)
        wait_for(lambda: browser.tool_windows()["History"].selected == 1, 10, "row 2 selected")
        qbe2e.screenshot(f"{browser.root}/history.png")
        browser.click_control(panel.control("Open in new tab"))
        browser.wait_tool_window_gone("History")
        wait_caption(browser, "Page one")

        # Tabs: both tabs, the active one marked; a double-click on the other switches to it.
        panel = open_panel(browser, "Tabs")
        assert panel.rows == [f"Marked page  \u2014  {MARKED}",
                              f"{ARROW}Page one  \u2014  http://alpha.qb-e2e.test/one"], \
            panel.rows
        qbe2e.screenshot(f"{browser.root}/tabs.png")
        browser.click_row(panel, 0, count=2)
        browser.wait_tool_window_gone("Tabs")
        wait_caption(browser, "Marked page")

        # "Close tab" on the row of the tab in the background closes that tab, not the active one.
        panel = open_panel(browser, "Tabs")
        assert panel.rows[0].startswith(ARROW + "Marked page"), panel.rows
        browser.click_row(panel, 1)
        wait_for(lambda: browser.tool_windows()["Tabs"].selected == 1, 10, "row 2 selected")
        browser.click_control(panel.control("Close tab"))
        wait_for(lambda: browser.tool_windows()["Tabs"].rows ==
                 [f"{ARROW}Marked page  \u2014  {MARKED}"], 10, "one tab left")
        browser.click_control(panel.control("Close"))
        browser.wait_tool_window_gone("Tabs")
        wait_caption(browser, "Marked page")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
