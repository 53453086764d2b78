"""A PDF as a user meets it: a click on a link to a PDF shows its first page in the browser's own
viewer (a white page with dark writing on the screen, its words read back by OCR), the tab takes
the document's title, the page box takes the reader to the last page (drawn once it comes into
view), find in page counts the document's words on every page ("1 of 3" read from the find
bar), "Download" saves the file as it came, so do Print and Save page as (their dialogs propose
the document's own name), and a damaged PDF says so in words on the screen.
The PDF is made here: small, twelve short pages in a standard font."""
import os
import shutil
import sys
import tempfile
import time

import qbe2e
from qbe2e import wait_for, xdotool
from test_find_in_page import find_bar, read_label
from test_print_and_save import dialog_gone, key, open_dialog, wait_toast


def make_pdf(pages, title):
    """A minimal PDF: one line of Helvetica per page, large, and an Info title."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>"]
    kids = " ".join(f"{3 + 2 * i} 0 R" for i in range(len(pages)))
    objects.append(f"<< /Type /Pages /Kids [{kids}] /Count {len(pages)} >>".encode())
    font = 3 + 2 * len(pages)
    for i, lines in enumerate(pages):
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                       f"<< /Font << /F1 {font} 0 R >> >> /Contents {4 + 2 * i} 0 R >>".encode())
        text = " ".join(f"BT /F1 30 Tf 60 {700 - 60 * n} Td ({line}) Tj ET"
                        for n, line in enumerate(lines)).encode()
        objects.append(b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream")
    objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    objects.append(f"<< /Title ({title}) >>".encode())
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += (b"trailer\n<< /Size %d /Root 1 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n"
            % (len(objects) + 1, len(objects), xref))
    return out


REPORT = make_pdf([["Lighthouse keepers", "watch the harbour"],
                   ["A second lighthouse", "and a third LIGHTHOUSE"]] +
                  [[f"Chapter {n}", "tides and weather"] for n in range(3, 13)], "Harbour Report")
# A PDF's opening and then nothing a reader can use.
BROKEN = b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 9 0 R >>\nendobj\ngarbage\n"


def serve(body):
    def handler(request):
        request.send_response(200)
        request.send_header("Content-Type", "application/pdf")
        request.send_header("Content-Length", str(len(body)))
        request.end_headers()
        request.wfile.write(body)
    return handler


PAGES = {
    "/links": "<title>Reading list</title><body style='margin:0'>"
              "<a href='/report.pdf' style='display:block;height:100vh;font:40px sans-serif'>"
              "The harbour report</a>",
}
HANDLERS = {"/report.pdf": serve(REPORT), "/broken.pdf": serve(BROKEN)}
LINKS = "http://alpha.qb-e2e.test/links"
REPORT_URL = "http://alpha.qb-e2e.test/report.pdf"
BROKEN_URL = "http://alpha.qb-e2e.test/broken.pdf"


def page_area(browser, name):
    """A screenshot and the page area's rectangle on it, below the chrome and the viewer's own
    toolbar."""
    shot = qbe2e.screenshot(f"{browser.root}/{name}.png")
    ox, oy = browser.client_origin()
    width, height = browser.client_size()
    top = 88 + 44
    return shot, (ox, oy + top, width, height - top - 4)


def shows_a_written_page(browser):
    """True when the page area holds a white page with dark writing on it."""
    shot, (x, y, width, height) = page_area(browser, "page")
    rows = qbe2e.read_region(shot, x, y, width, min(height, 400))
    white = dark = 0
    for row in rows[::3]:
        for pixel in row[::3]:
            if min(pixel) >= 250:
                white += 1
            elif max(pixel) <= 80:
                dark += 1
    return white > 2000 and dark > 50


def element_centre(browser, element_id):
    """The client-area point at the middle of one of the viewer's controls."""
    box = browser.evaluate_in_page(
        REPORT_URL, f"(r => [r.x + r.width / 2, r.y + r.height / 2])"
                    f"(document.getElementById('{element_id}').getBoundingClientRect())")
    return int(box[0]), int(box[1]) + 87


def words_on_screen(browser, name):
    shot, (x, y, width, height) = page_area(browser, name)
    return " ".join(qbe2e.read_text(shot, x, y, width, min(height, 400)).split()).lower()


def main():
    if not shutil.which("tesseract"):
        qbe2e.skip("tesseract-ocr is needed to read the viewer from the screen")
    chosen = tempfile.mkdtemp(prefix="qb-e2e-pdf-")
    try:
        journey(chosen)
    finally:
        shutil.rmtree(chosen, ignore_errors=True)
    print("PASS")


def journey(downloads):
    settings = {"downloadfolder": qbe2e.Browser.wine_path(downloads)}
    with qbe2e.session(pages=PAGES, handlers=HANDLERS, settings=settings) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                 "the home page")
        browser.type_address(LINKS)
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Reading list", 30,
                 "the page with the link")
        browser.click(300, 300)
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Harbour Report", 30,
                 "the document's title on the tab")
        assert browser.probe().get("address") == REPORT_URL, browser.probe()
        wait_for(lambda: shows_a_written_page(browser), 30, "the first page drawn on the screen")
        words = wait_for(lambda: (lambda w: "lighthouse" in w and w)(words_on_screen(browser,
                                                                                     "first")),
                         20, "the first page's words on the screen")
        qbe2e.log(f"the viewer shows: {words!r}")

        # Pages are drawn as they come into view: the last one not yet, until the page box
        # takes the reader there.
        drawn = "Array.from(document.querySelectorAll('.page'), p => !!p.querySelector('canvas'))"
        assert browser.evaluate_in_page(REPORT_URL, drawn)[-1] is False
        browser.click(*element_centre(browser, "page-number"))
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "12")
        xdotool("key", "Return")
        wait_for(lambda: "chapter 12" in words_on_screen(browser, "last"), 20,
                 "the last page's words on the screen")
        assert browser.evaluate_in_page(REPORT_URL, drawn)[-1] is True
        browser.click(*element_centre(browser, "page-number"))
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "1")
        xdotool("key", "Return")
        wait_for(lambda: "lighthouse" in words_on_screen(browser, "back"), 20,
                 "the first page again")

        # Find in page reaches the document's words on every page.
        browser.click(300, 400)
        time.sleep(0.3)
        xdotool("key", "--clearmodifiers", "ctrl+f")
        wait_for(lambda: find_bar(browser), 15, "the find bar")
        xdotool("type", "--delay", "60", "lighthouse")
        bar = wait_for(lambda: (lambda b: b and b[1] == "1 of 3" and b)(find_bar(browser)), 20,
                       "1 of 3 after typing")
        wait_for(lambda: read_label(browser, bar) == "1 of 3", 10, "1 of 3 on the screen")
        xdotool("key", "Escape")
        wait_for(lambda: find_bar(browser) is None, 15, "the bar to close")

        # "Download" saves the bytes that came.
        browser.click(*element_centre(browser, "download"))
        saved = os.path.join(downloads, "report.pdf")
        wait_for(lambda: os.path.exists(saved) and open(saved, "rb").read() == REPORT, 30,
                 "the original file in the download folder")

        # Print and Save page as write the document itself under its own name, not the viewer.
        for keys, caption, proposed, toast in [
                ("ctrl+p", "Print to PDF", "report (2).pd", "Saved as PDF: report (2).pdf"),
                ("ctrl+s", "Save page as", "report (3).pd", "Page saved: report (3).pdf")]:
            wait_toast(browser, "", timeout=15)
            open_dialog(browser, keys, caption, proposed, caption.replace(" ", "-"))
            key("Return")
            dialog_gone(caption)
            wait_toast(browser, toast)
            written = os.path.join(downloads, toast.split(": ", 1)[1])
            assert open(written, "rb").read() == REPORT, f"{written} is not the PDF"

        browser.type_address(BROKEN_URL)
        words = wait_for(lambda: (lambda w: "cannot be shown" in w and w)(
            words_on_screen(browser, "broken")), 30, "the damaged file's message on the screen")
        qbe2e.log(f"a damaged PDF shows: {words!r}")
        assert browser.probe().get("caption") == "Quellis Browser - broken.pdf", browser.probe()


if __name__ == "__main__":
    sys.exit(main())
