"""Find in page as a user meets it: Ctrl+F in a page with three walruses opens the find bar over
the page, typing shows "1 of 3" with every match highlighted, Enter goes to the second (the page
scrolls to it and the bar says "2 of 3"), the bar stays with its tab when another tab is shown,
and Escape closes it and takes the highlights away. In a page with a frame of another site, the
frame's walrus counts too ("1 of 2") and Enter makes it the current one on the screen. The bar's
label is read from the screen."""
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
    "/framed": "<title>Loading</title><body style='margin:0;font:20px sans-serif'>"
               "<p>One walrus in the page.</p><iframe id=frame src='http://beta.qb-e2e.test/inner'"
               " style='width:500px;height:150px;border:0' onload=\"document.title='Framed'\">"
               "</iframe>",
    "/inner": "<body style='margin:0;font:20px sans-serif'><p>A walrus in the frame.</p>",
}
WALRUS = "http://alpha.qb-e2e.test/walrus"
OTHER = "http://alpha.qb-e2e.test/other"
FRAMED = "http://alpha.qb-e2e.test/framed"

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


def page_colours(browser, rows_seen=None):
    """The set of highlight colours the page area shows; rows_seen (a dict) gets the page rows
    (from the page's top) each colour shows in."""
    shot = qbe2e.screenshot(f"{browser.root}/page.png")
    ox, oy = browser.client_origin()
    width, height = browser.client_size()
    # The page's left part, clear of the bar at the right.
    rows = qbe2e.read_region(shot, ox, oy + 88, min(width - 440, 600), height - 88 - 4)
    seen = set()
    for y, row in list(enumerate(rows))[::2]:
        for pixel in row[::2]:
            colour = "all" if near(pixel, ALL_MATCHES) else \
                "current" if near(pixel, CURRENT_MATCH) else None
            if colour:
                seen.add(colour)
                if rows_seen is not None:
                    rows_seen.setdefault(colour, set()).add(y)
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

        # A frame of another site runs apart from the page; its walrus is found all the same,
        # after the page's own.
        browser.type_address(FRAMED)
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Framed", 30,
                 "the framed page with its frame loaded")
        frame_top = wait_for(lambda: browser.evaluate_in_page(
            FRAMED, "document.getElementById('frame').getBoundingClientRect().top"), 10,
            "the frame's place")
        browser.click(700, 400)
        time.sleep(0.3)
        xdotool("key", "--clearmodifiers", "ctrl+f")
        wait_for(lambda: find_bar(browser), 15, "the find bar on the framed page")
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "60", "walrus")
        bar = wait_for(lambda: (lambda b: b and b[1] == "1 of 2" and b)(find_bar(browser)), 15,
                       "1 of 2 with the frame's walrus")
        wait_for(lambda: read_label(browser, bar) == "1 of 2", 10, "1 of 2 on the screen")
        xdotool("key", "Return")
        bar = wait_for(lambda: (lambda b: b and b[1] == "2 of 2" and b)(find_bar(browser)), 15,
                       "2 of 2 after Enter")
        wait_for(lambda: read_label(browser, bar) == "2 of 2", 10, "2 of 2 on the screen")

        def current_in_frame():
            rows = {}
            seen = page_colours(browser, rows)
            return "current" in seen and "all" in seen and \
                min(rows["current"]) >= frame_top > max(rows["all"])
        wait_for(current_in_frame, 10, "the frame's walrus current on the screen, the page's not")
        xdotool("key", "Escape")
        wait_for(lambda: find_bar(browser) is None, 15, "the bar to close")
        wait_for(lambda: not page_colours(browser), 10, "the highlights to go from the frame too")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
