"""Escape in a tool window, as a person presses it once: the window leaves the screen at once and
the page behind it shows again, for the windows opened by their keys (History, Bookmarks) and
for one opened from the main menu (Settings); the main window has the keyboard again."""
import sys
import time

import qbe2e
from qbe2e import wait_for, xdotool

# A page of one strong colour, so that what shows where a tool window was is plainly the page.
PAGES = {"/green": "<title>Green</title><body style='margin:0;background:#1e8c3a'>"}
GREEN = (0x1E, 0x8C, 0x3A)


def is_green(pixel):
    return all(abs(a - b) <= 8 for a, b in zip(pixel, GREEN))


def share_green(browser, rect):
    """How much of the rectangle (screen coordinates) shows the page's green."""
    x, y, right, bottom = rect
    shot = qbe2e.screenshot(f"{browser.root}/escape-{time.monotonic():.3f}.png")
    rows = qbe2e.read_region(shot, x, y, right - x, bottom - y)
    pixels = [p for row in rows[::4] for p in row[::4]]
    return sum(map(is_green, pixels)) / len(pixels)


# How each window is opened: a key chord, or a label of the main menu.
WINDOWS = (
    ("History", ("key", "ctrl+h")),
    ("Bookmarks", ("key", "ctrl+shift+o")),
    ("Settings", ("menu", "Settings")),
)


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: browser.probe().get("caption", "").startswith("Quellis Browser - "), 60,
                 "the first tab")
        browser.type_address("http://alpha.qb-e2e.test/green")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Green", 30,
                 "the green page")
        for title, (how, what) in WINDOWS:
            if how == "key":
                browser.activate()
                xdotool("key", what)
            else:
                browser.choose_from_main_menu(what)
            window = browser.wait_tool_window(title)
            # Where the window is, inside the page's part of the screen.
            ox, oy = browser.client_origin()
            width, height = browser.client_size()
            left, top, w, h = window.rect
            right, bottom = left + w, top + h
            inside = (max(left, ox) + 4, max(top, oy + 120), min(right, ox + width) - 4,
                      min(bottom, oy + height) - 4)
            assert inside[2] - inside[0] > 40 and inside[3] - inside[1] > 40, (title, inside)
            wait_for(lambda: share_green(browser, inside) < 0.2, 10, f"{title} on the screen")

            # One Escape is enough: no second key is ever pressed. How long the page took to show
            # again is printed, not asserted (the machine may be busy); Wine's two-second wait on
            # a hidden window shows up there plainly.
            xdotool("key", "Escape")
            pressed = time.monotonic()
            seconds = None
            while time.monotonic() - pressed < 20:
                asked = time.monotonic()
                if share_green(browser, inside) > 0.95:
                    seconds = asked - pressed
                    break
            assert seconds is not None, f"{title} still on the screen after one Escape"
            qbe2e.log(f"{title}: the page shows again {seconds:.2f} s after one Escape")
            browser.wait_tool_window_gone(title, timeout=5)
            # The keyboard is back with the main window.
            wait_for(lambda: browser.probe().get("foreground") == "1", 5, "the main window")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
