"""Habits of desktop browsers, tried as a user would: the address bar by keyboard (Down and Up walk
the suggestions, the bar shows the marked row's address, each row shows its address beside its
title, Escape first gives back what was typed, Enter opens the marked row), the zoom shown at the
bar's end, and full screen with F11 (the page over the whole screen, Escape gives the window back).
"""
import subprocess
import sys
import time

import qbe2e
from qbe2e import wait_for, xdotool

PAGES = {
    "/a": "<title>Guide one</title><body style='margin:0;background:#33aa66'>",
    "/b": "<title>Guide two</title>two",
    "/c": "<title>Other</title>other",
}
SITE = "http://alpha.qb-e2e.test"
PAGE_GREEN = (0x33, 0xAA, 0x66)


def screen_size():
    out = subprocess.run(["xdpyinfo"], capture_output=True, text=True).stdout
    width, height = out.split("dimensions:")[1].split()[0].split("x")
    return int(width), int(height)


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
        # The site shield keeps the bar's very end; the badge sits just before it.
        badge = lambda: qbe2e.read_text(qbe2e.screenshot(f"{browser.root}/zoom.png"),
                                        ox + width - 200, oy + 46, 95, 32).strip()
        wait_for(lambda: badge() == "125%", 10, "125% at the address bar's end")
        browser.click(width - 134, 62)
        wait_for(lambda: badge() == "", 10, "the zoom badge gone after a click on it")

        # F11: the page alone over the whole screen; Escape puts the window back as it was.
        before = qbe2e.window_geometry(browser.window)
        page_size = lambda: browser.evaluate_in_page(SITE, "innerWidth + 'x' + innerHeight")
        browser.click(400, 300)
        xdotool("key", "F11")
        wait_for(lambda: page_size() == "%dx%d" % screen_size(), 10,
                 "the page over the whole screen")
        shot = qbe2e.screenshot(f"{browser.root}/full.png")
        top = qbe2e.read_region(shot, 0, 0, 400, 90)
        assert all(pixel == PAGE_GREEN for row in top for pixel in row), \
            "the chrome still shows over the page"
        xdotool("key", "Escape")
        wait_for(lambda: qbe2e.window_geometry(browser.window) == before, 10,
                 "the window back where it was")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Guide one", 10,
                 "the chrome back")


    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
