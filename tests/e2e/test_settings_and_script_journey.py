"""The settings and Run JavaScript windows as a person uses them, with the mouse: Settings opens
from the main menu, choosing "Dark" turns the chrome, the settings window, the Run JavaScript
window beside it and the page dark at once and is saved; Run JavaScript changes the page's
title, the caption follows and the result shows under the code; Escape closes the window and the
code is kept for the next run."""
import configparser
import os
import sys

import qbe2e
from qbe2e import wait_for, xdotool

PAGES = {"/plain": "<title>Plain page</title><h1>Plain</h1><p>Nothing but text.</p>"}
LIGHT_FIELD, DARK_FIELD = (0xF1, 0xF3, 0xF4), (0x35, 0x36, 0x3A)
LIGHT_BASE, DARK_BASE = (0xFF, 0xFF, 0xFF), (0x20, 0x21, 0x24)
CODE = "document.title = 'Retitled by script'; return 6 * 7"


def near(pixel, rgb, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, rgb))


def saved(browser, key):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    with open(os.path.join(browser.data, "settings.ini"), encoding="utf-16") as f:
        parser.read_file(f)
    return parser["General"].get(key)


def colours(browser, settings_window, script_window):
    """The address bar (right of the settings window), the settings window's background, the
    page (left of it) and the Run JavaScript window's background, as now painted."""
    shot = qbe2e.screenshot(f"{browser.root}/theme.png")
    ox, oy = browser.client_origin()
    width, height = browser.client_size()
    sx, sy, swidth, _ = settings_window.rect
    rx, ry, _, _ = script_window.rect
    return [qbe2e.read_region(shot, x, y, 1, 1)[0][0]
            for x, y in ((ox + width - 70, oy + 62), (sx + swidth - 20, sy + 20),
                         (ox + 20, oy + height - 20), (rx + 4, ry + 4))]


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: browser.probe().get("caption").startswith("Quellis Browser - "), 60,
                 "the first tab")
        browser.type_address("http://alpha.qb-e2e.test/plain")
        wait_for(lambda: browser.caption() == "Quellis Browser - Plain page", 30, "the page")

        # Run JavaScript open at the left, then Settings: light at first; "Dark" from the theme
        # box turns everything dark at once, the other open window too.
        browser.choose_from_main_menu("Run JavaScript")
        browser.wait_tool_window("Run JavaScript")
        script = browser.move_tool_window("Run JavaScript", 0, 300)
        browser.choose_from_main_menu("Settings")
        window = browser.wait_tool_window("Settings")
        theme = window.control(id=7001)
        assert theme["text"] == "Light", theme

        def painted(expected):
            found = colours(browser, window, script)
            return all(near(c, w) for c, w in zip(found, expected)) and found

        wait_for(lambda: painted((LIGHT_FIELD, LIGHT_BASE, LIGHT_BASE, LIGHT_BASE)), 20,
                 "light chrome, windows and page")
        browser.choose_in_combo(theme, 1)
        wait_for(lambda: browser.tool_windows()["Settings"].control(id=7001)["text"] == "Dark",
                 10, "Dark chosen")
        found = wait_for(lambda: painted((DARK_FIELD, DARK_BASE, DARK_BASE, DARK_BASE)), 30,
                         "dark chrome, windows and page")
        qbe2e.log(f"dark: {found}, screenshot {browser.root}/theme.png")
        assert saved(browser, "theme") == "dark"
        browser.click_control(window.control("Done"))
        browser.wait_tool_window_gone("Settings")

        # Run JavaScript: the code runs in the page; its title becomes the caption.
        window = browser.tool_windows()["Run JavaScript"]
        code = window.control(cls="Edit", index=1)
        browser.click_control(code)
        status = lambda: browser.tool_windows()["Run JavaScript"].control(  # noqa: E731
            cls="Static", index=2)["text"]
        # Code that does not parse says so, and where; it never reports that it ran.
        xdotool("type", "--delay", "15", "return (")
        browser.click_control(window.control("Run"))
        wait_for(lambda: status().startswith("Error: SyntaxError: "), 15, "the syntax error")
        assert status().endswith("(line 1)"), status()
        # Ctrl+A in the code box selects it all: the new code replaces the old.
        browser.click_control(code)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "15", CODE)
        browser.click_control(window.control("Run"))
        wait_for(lambda: browser.caption() == "Quellis Browser - Retitled by script", 30,
                 "the caption to follow the page's new title")
        wait_for(lambda: browser.tool_windows()["Run JavaScript"].control(
            cls="Static", index=2)["text"] == "Result: 42", 15, "the result line")
        assert browser.evaluate_in_page("http://alpha.qb-e2e.test/plain",
                                        "document.title") == "Retitled by script"
        qbe2e.screenshot(f"{browser.root}/run-javascript.png")
        xdotool("key", "Escape")  # the window has the keyboard since the clicks
        browser.wait_tool_window_gone("Run JavaScript")
        assert saved(browser, "lastjs") == CODE, saved(browser, "lastjs")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
