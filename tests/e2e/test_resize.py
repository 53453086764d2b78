"""Resizing the window as a user does: the page is shown laid out at the new size, its corner
block in the new corner at its own size, never the old picture stretched over the window; the
same when the window shrinks. Read from the screen's pixels."""
import sys

import qbe2e
from qbe2e import wait_for, xdotool

SITE = "http://alpha.qb-e2e.test"
CORNER = (0xD0, 0x20, 0x20)
ORIGIN = (0x20, 0x40, 0xD0)
PAGES = {
    "/still": "<title>Still</title><body style='margin:0;background:#fff'>"
              "<div style='position:fixed;left:0;top:0;width:100px;height:100px;"
              "background:#2040d0'></div>"
              "<div style='position:fixed;right:0;bottom:0;width:100px;height:100px;"
              "background:#d02020'></div>",
}
PAGE_TOP = 87


def near(pixel, rgb, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, rgb))


def blocks(browser, name):
    """What the screen shows of the page: the corner block's extent measured back from the page
    area's bottom-right corner, and the top-left block's size."""
    width, height = browser.client_size()
    ox, oy = browser.client_origin()
    shot = qbe2e.screenshot(f"{browser.root}/{name}.png")
    page_height = height - PAGE_TOP
    # The bottom row and the right column of the page area, 300 pixels of each.
    row = qbe2e.read_region(shot, ox + width - 300, oy + height - 50, 300, 1)[0]
    column = [r[0] for r in qbe2e.read_region(shot, ox + width - 50, oy + height - 300, 1, 300)]
    corner = (sum(1 for p in row if near(p, CORNER)), sum(1 for p in column if near(p, CORNER)),
              near(row[-1], CORNER) and near(column[-1], CORNER))
    top_row = qbe2e.read_region(shot, ox, oy + PAGE_TOP + 50, 300, 1)[0]
    left_column = [r[0] for r in qbe2e.read_region(shot, ox + 50, oy + PAGE_TOP, 1,
                                                   min(300, page_height))]
    origin = (sum(1 for p in top_row if near(p, ORIGIN)),
              sum(1 for p in left_column if near(p, ORIGIN)))
    return corner, origin


def own_size(n):
    # JPEG softens an edge by a pixel; a picture stretched by the resizes below is 5 px off or
    # more.
    return abs(n - 100) <= 2


def shows_page_at_size(browser, name):
    (width, height, in_corner), (origin_width, origin_height) = blocks(browser, name)
    return in_corner and all(map(own_size, (width, height, origin_width, origin_height)))


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                 "the home page")
        browser.type_address(SITE + "/still")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Still", 30,
                 "the still page")
        wait_for(lambda: shows_page_at_size(browser, "before"), 15, "the page as it loaded")
        start = browser.client_size()
        for size in ((start[0] + 60, start[1] + 110), (start[0] - 200, start[1] - 150)):
            xdotool("windowsize", browser.window, *size)
            wait_for(lambda: browser.client_size() == size, 15, f"the window at {size}")
            name = f"{size[0]}x{size[1]}"
            # The page does not change by itself: only the resize can bring its new picture.
            try:
                wait_for(lambda: shows_page_at_size(browser, name), 15,
                         f"the page laid out at {size}", interval=0.3)
            except AssertionError as timeout:
                raise AssertionError(f"{timeout}; the screen shows (corner width, height, "
                                     f"in the corner), (top-left block width, height): "
                                     f"{blocks(browser, name)}") from None
            qbe2e.log(f"at {size} the corner block is in the corner, 100x100, not stretched")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
