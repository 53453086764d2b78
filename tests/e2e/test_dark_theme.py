"""The dark theme: the chrome and the home page come up dark."""
import sys

import qbe2e
from qbe2e import wait_for


def near(pixel, rgb, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, rgb))


def main():
    with qbe2e.session(settings={"theme": "dark"}) as browser:
        wait_for(lambda: browser.evaluate_in_page(
            "data:text/html", "document.querySelectorAll('.tile[data-idx]').length"), 60,
            "the home page")
        ox, oy = browser.client_origin()
        width, height = browser.client_size()

        def painted():
            shot = qbe2e.screenshot(f"{browser.root}/dark.png")
            _, _, rows = qbe2e.read_pixels(shot)
            field = rows[oy + 62][ox + 300]          # the address bar
            page = rows[oy + height - 20][ox + 20]   # the home page's background
            return near(field, (0x35, 0x36, 0x3A)) and near(page, (0x20, 0x21, 0x24)) and shot

        shot = wait_for(painted, 30, "dark chrome and a dark home page")
        qbe2e.log(f"dark theme screenshot: {shot}")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
