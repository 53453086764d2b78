"""Where a link goes, as a user sees it: with the pointer on a link, its address shows in a small
bubble at the bottom left of the page; moving off the link takes it away; a link down in the
bottom-left corner has its bubble at the bottom right, out of the pointer's way. The bubble's
words are read from the screen."""
import shutil
import sys
import time

import qbe2e
from qbe2e import wait_for, xdotool

SITE = "http://alpha.qb-e2e.test"
PAGES = {
    "/links": "<title>Links</title><body style='margin:0;font:24px sans-serif;background:#fff'>"
              "<a href='/guide/first-steps' style='position:fixed;left:300px;top:150px'>"
              "First steps</a>"
              "<p style='position:fixed;left:300px;top:300px;margin:0'>Plain words</p>"
              "<a href='/corner/deep' style='position:fixed;left:0;bottom:0;display:block;"
              "width:260px;height:40px;background:#eee'>corner</a>",
}


def bubble(browser):
    """((x, y, width, height), address) of the bubble in the client area, or None."""
    value = browser.probe().get("link_bubble", "")
    if not value:
        return None
    rect, _, text = value.partition("\t")
    return qbe2e.rect_of(rect), text


def words_at(browser, rect, name):
    x, y, width, height = rect
    ox, oy = browser.client_origin()
    shot = qbe2e.screenshot(f"{browser.root}/{name}.png")
    return " ".join(qbe2e.read_text(shot, ox + x, oy + y, width, height).split())


def hover(browser, cx, cy):
    ox, oy = browser.client_origin()
    xdotool("mousemove", ox + cx, oy + cy)


def main():
    if not shutil.which("tesseract"):
        qbe2e.skip("tesseract-ocr is needed to read the bubble from the screen")
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                 "the home page")
        browser.type_address(SITE + "/links")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Links", 30,
                 "the links page")
        width, height = browser.client_size()
        page_top = 87

        hover(browser, 340, page_top + 165)
        shown = wait_for(lambda: bubble(browser), 15, "the bubble over the first link")
        (x, y, w, h), text = shown
        assert text == SITE + "/guide/first-steps", text
        assert x == 0 and y + h == height and w < width // 2, f"bottom left: {shown}"
        read = wait_for(lambda: (lambda t: "guide/first-steps" in t and t)(
            words_at(browser, (x, y, w, h), "first")), 10, "the address on the screen")
        qbe2e.log(f"the bubble reads {read!r}")
        where = (x, y, w, h)

        # Off the link: the bubble goes, and the page shows through where it was.
        hover(browser, 340, page_top + 310)
        wait_for(lambda: bubble(browser) is None, 10, "the bubble to go")
        time.sleep(0.3)
        left = words_at(browser, where, "gone")
        assert "guide" not in left and "qb-e2e" not in left, f"still on the screen: {left!r}"

        # A link where the bubble would be: it shows at the bottom right instead.
        hover(browser, 30, height - 12)
        shown = wait_for(lambda: (lambda b: b and b[1].endswith("/corner/deep") and b)(
            bubble(browser)), 15, "the corner link's bubble")
        (x, y, w, h), _ = shown
        assert x + w == width and y + h == height and x > width // 2, f"bottom right: {shown}"
        wait_for(lambda: "corner/deep" in words_at(browser, (x, y, w, h), "corner"), 10,
                 "the corner link's address on the screen at the right")

        # Leaving the page for the browser's chrome takes it away too.
        hover(browser, width // 2, 20)
        wait_for(lambda: bubble(browser) is None, 10, "the bubble to go with the pointer")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
