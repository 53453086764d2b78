"""Find in page as a user meets it: Ctrl+F in a page with three walruses opens the find bar over
the page, typing shows "1 of 3" with every match highlighted, Enter goes to the second (the page
scrolls to it and the bar says "2 of 3"), the bar stays with its tab when another tab is shown,
and Escape closes it and takes the highlights away. The bar's label is read from the screen."""
import shutil
import subprocess
import sys
import time

import qbe2e
from qbe2e import wait_for, xdotool

PAGES = {
    "/walrus": "<title>Walruses</title><body style='margin:0;font:20px sans-serif'>"
               "<p>A walrus on the ice.</p><div style='height:3000px'></div>"
               "<p id=second>The second Walrus swims.</p><div style='height:3000px'></div>"
               "<p>WALRUS, the third.</p>",
    "/other": "<title>Other</title><body>nothing to find</body>",
}
WALRUS = "http://alpha.qb-e2e.test/walrus"
OTHER = "http://alpha.qb-e2e.test/other"

ALL_MATCHES = (0xFF, 0xEE, 0x00)
CURRENT_MATCH = (0xFF, 0x96, 0x32)


def near(pixel, rgb, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, rgb))


def find_bar(browser):
    """(x, y, width, height) in the client area and the label, or None while hidden."""
    value = browser.probe().get("find_bar", "")
    if not value:
        return None
    rect, _, label = value.partition("\t")
    return qbe2e.rect_of(rect), label


def read_label(browser, bar):
    """The bar's "N of M" as the screen shows it, through OCR of a screenshot."""
    (x, y, width, height), _ = bar
    ox, oy = browser.client_origin()
    shot = qbe2e.screenshot(f"{browser.root}/find.png")
    # The label sits left of the three 32-px buttons at the bar's right end, right of the text
    # box's accent-underlined field.
    crop = f"{browser.root}/label.png"
    subprocess.run(["convert", shot, "-crop", f"80x{height - 8}+{ox + x + width - 186}+{oy + y + 4}",
                    "+repage", "-colorspace", "Gray", "-resize", "400%", crop], check=True)
    out = subprocess.run(["tesseract", crop, "-", "--psm", "7"], capture_output=True, text=True)
    return " ".join(out.stdout.split())


def page_colours(browser):
    """The set of highlight colours the page area shows."""
    shot = qbe2e.screenshot(f"{browser.root}/page.png")
    ox, oy = browser.client_origin()
    width, height = browser.client_size()
    # The page's left part, clear of the bar at the right.
    rows = qbe2e.read_region(shot, ox, oy + 88, min(width - 440, 600), height - 88 - 4)
    seen = set()
    for row in rows[::2]:
        for pixel in row[::2]:
            if near(pixel, ALL_MATCHES):
                seen.add("all")
            elif near(pixel, CURRENT_MATCH):
                seen.add("current")
    return seen


def main():
    if not shutil.which("tesseract"):
        qbe2e.skip("tesseract-ocr is needed to read the find bar from the screen")
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                 "the home page")
        browser.type_address(WALRUS)
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Walruses", 30,
                 "the walrus page")
        browser.click(400, 300)  # the keyboard goes to the page
        time.sleep(0.3)

        xdotool("key", "--clearmodifiers", "ctrl+f")
        bar = wait_for(lambda: find_bar(browser), 15, "the find bar")
        (x, y, width, height), _ = bar
        client_width, _ = browser.client_size()
        assert y == 87 and x + width <= client_width, f"the bar over the page's top: {bar}"
        xdotool("type", "--delay", "60", "walrus")
        bar = wait_for(lambda: (lambda b: b and b[1] == "1 of 3" and b)(find_bar(browser)), 15,
                       "1 of 3 after typing")
        label = wait_for(lambda: read_label(browser, bar) == "1 of 3" and "1 of 3", 10,
                         "1 of 3 on the screen")
        qbe2e.log(f"after typing the bar reads {label!r}")
        assert "current" in wait_for(lambda: page_colours(browser), 10, "highlights"), \
            "the current match is highlighted apart"
        assert browser.evaluate_in_page(WALRUS, "scrollY") == 0

        xdotool("key", "Return")
        bar = wait_for(lambda: (lambda b: b and b[1] == "2 of 3" and b)(find_bar(browser)), 15,
                       "2 of 3 after Enter")
        wait_for(lambda: read_label(browser, bar) == "2 of 3", 10, "2 of 3 on the screen")
        in_view = ("(() => { const r = document.getElementById('second')"
                   ".getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; })()")
        wait_for(lambda: browser.evaluate_in_page(WALRUS, in_view), 10,
                 "the second walrus scrolled into view")
        wait_for(lambda: "current" in page_colours(browser), 10,
                 "the second walrus highlighted on the screen")

        # Another tab has no bar of its own; coming back shows this tab's bar as it was.
        xdotool("key", "--clearmodifiers", "ctrl+t")
        wait_for(lambda: find_bar(browser) is None, 15, "no bar on the new tab")
        xdotool("key", "--clearmodifiers", "ctrl+shift+Tab")
        bar = wait_for(lambda: find_bar(browser), 15, "the walrus tab's bar again")
        assert bar[1] == "2 of 3", bar

        # Escape in the bar closes it and clears the highlights.
        (x, y, width, height), _ = bar
        browser.click(x + 60, y + height // 2)
        time.sleep(0.3)
        xdotool("key", "Escape")
        wait_for(lambda: find_bar(browser) is None, 15, "the bar to close")
        wait_for(lambda: not page_colours(browser), 10, "the highlights to go from the screen")
        assert browser.evaluate_in_page(WALRUS, "CSS.highlights.size") == 0
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
