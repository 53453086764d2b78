"""Forty tabs in the strip, reached with the mouse alone: the links of one page middle-clicked
open their tabs one after another behind it, in the links' order; the strip then scrolls by the
wheel and by its arrows, every tab is activated by a click on its chip, the caption names it, and
the screenshot shows the active chip's underline whole inside the strip, with the new-tab button
in view."""
import sys
import time

import qbe2e
from qbe2e import wait_for, xdotool

COUNT = 40
COLUMNS = 8
HUB = "http://alpha.qb-e2e.test/hub"


def page(n):
    return f"/p/{n}"


def title(n):
    return f"Tab {n:02d}"


# The hub is tab 1; its links, laid out in a grid of boxes, open tabs 2 to 40.
LINKS = "".join(
    f"<a href='{page(n)}' style='position:absolute;left:{20 + ((n - 2) % COLUMNS) * 130}px;"
    f"top:{20 + ((n - 2) // COLUMNS) * 60}px;width:120px;height:50px;background:#cde'>{n}</a>"
    for n in range(2, COUNT + 1))
PAGES = {"/hub": f"<title>{title(1)}</title><body style='margin:0'>{LINKS}</body>"}
PAGES.update({page(n): f"<title>{title(n)}</title><body>page {n}</body>" for n in range(2, COUNT + 1)})

# The strip's geometry while its chips scroll: chips 100 wide every 104 pixels in the band from
# 28 to 70 pixels short of the right edge, the arrows beside the band, the new-tab button last.
STEP = 104
BAND_LEFT = 28
ACCENT = (0x1A, 0x73, 0xE8)


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                 "the home page")
        browser.type_address(HUB)
        wait_for(lambda: browser.probe().get("caption") == f"Quellis Browser - {title(1)}", 30,
                 "the hub page")
        ox, oy = browser.client_origin()
        width, _ = browser.client_size()
        band_right = width - 70
        max_scroll = COUNT * STEP - 4 - (band_right - BAND_LEFT)

        # Every link middle-clicked in turn: each tab opens behind the hub, after those before.
        for n in range(2, COUNT + 1):
            x = 20 + ((n - 2) % COLUMNS) * 130 + 60
            y = 87 + 20 + ((n - 2) // COLUMNS) * 60 + 25
            xdotool("mousemove", ox + x, oy + y)
            time.sleep(0.05)
            xdotool("click", 2)
            # One at a time, so the tabs' order is the order of the clicks.
            wait_for(lambda: len([p for p in browser.pages() if p["url"].startswith("http:")])
                     == n, 30, f"the tab of link {n}")
        assert browser.probe()["caption"] == f"Quellis Browser - {title(1)}", browser.probe()

        def strip_shot():
            shot = qbe2e.screenshot(f"{browser.root}/strip.png")
            return qbe2e.read_region(shot, ox, oy, width, 40)

        def active_underline(rows):
            """The columns of the accent underline under the active chip, left of the right
            arrow and the new-tab button (whose circle is accent too)."""
            return [x for x, colour in enumerate(rows[34][:band_right + 2]) if colour == ACCENT]

        def over_strip():
            xdotool("mousemove", ox + width // 2, oy + 20)
            time.sleep(0.1)

        def wheel(notches):
            over_strip()
            button = 5 if notches > 0 else 4
            xdotool("click", "--repeat", abs(notches), "--delay", 20, button)
            time.sleep(0.3)

        def arrow_right(clicks):
            xdotool("mousemove", ox + band_right + 2 + 12, oy + 20)
            time.sleep(0.1)
            xdotool("click", "--repeat", clicks, "--delay", 60, 1)
            time.sleep(0.3)

        # Each tab in turn: the strip scrolled back to its start with the wheel, then moved to the
        # tab by the wheel (three tabs in four) or by the right arrow (the fourth).
        for index in range(COUNT):
            wheel(-(COUNT + 5))
            if index % 4 == 3:
                arrow_right(index)
            elif index:
                wheel(index)
            scroll = min(STEP * index, max_scroll)
            chip_left = BAND_LEFT + STEP * index - scroll
            assert BAND_LEFT <= chip_left and chip_left + 100 <= band_right, (index, chip_left)
            xdotool("mousemove", ox + chip_left + 30, oy + 20)
            time.sleep(0.1)
            xdotool("click", 1)
            wait_for(lambda: browser.probe().get("caption") ==
                     f"Quellis Browser - {title(index + 1)}", 15, f"{title(index + 1)} active")
            # What the user sees: the active chip's underline whole, inside the band.
            line = wait_for(lambda: active_underline(strip_shot()), 10, "the active underline")
            assert len(line) == 84 and line[-1] - line[0] == 83, (index, line[:3], line[-3:])
            assert line[0] >= BAND_LEFT + 8 and line[-1] < band_right - 8, (index, line[0])

        # The last tab active: the new-tab button keeps its place at the right edge.
        rows = strip_shot()
        assert rows[20][width - 22] == (255, 255, 255), rows[20][width - 22]
        assert rows[20][width - 8] == ACCENT, rows[20][width - 8]

        # Ctrl+1 brings the first tab back into view from the far end.
        xdotool("key", "--clearmodifiers", "ctrl+1")
        wait_for(lambda: browser.probe().get("caption") == f"Quellis Browser - {title(1)}", 15,
                 "Ctrl+1")
        line = wait_for(lambda: active_underline(strip_shot()), 10, "the first tab's underline")
        assert line[0] == BAND_LEFT + 8 and len(line) == 84, line[:3]
        qbe2e.screenshot(f"{browser.root}/many-tabs.png")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
