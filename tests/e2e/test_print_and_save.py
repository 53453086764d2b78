"""Print and Save page as as a person uses them: Ctrl+P in a page opens a save dialog that offers
the page's title as a PDF in the download folder; Enter writes a PDF of the page as it prints and
a toast says so. A second Ctrl+P offers the next number, and Escape writes nothing. Ctrl+S saves
the page as one web archive, or as its HTML under a name the user types."""
import os
import shutil
import subprocess
import tempfile
import time

import qbe2e
from qbe2e import wait_for, xdotool

PAGES = {
    "/report": "<title>Harbour report</title>"
               "<style>@media print { .screen { display: none } }"
               "@media screen { .paper { display: none } }</style>"
               "<body style='margin:0;font:28px sans-serif'>"
               "<h1>Tonnage by quay</h1>"
               "<p class=screen>Shown on the screen only</p>"
               "<p class=paper>Printed for the archive</p>"
               "<img src='/dot.svg' width=40 height=40></body>",
}


def svg(request):
    body = b"<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>"
    request.send_response(200)
    request.send_header("Content-Type", "image/svg+xml")
    request.send_header("Content-Length", str(len(body)))
    request.end_headers()
    request.wfile.write(body)


def key(*names):
    xdotool("key", "--clearmodifiers", *names)


def files_in(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def pdf_text(path):
    return subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], capture_output=True,
                          text=True, check=True).stdout


def wait_toast(browser, text, timeout=30):
    return wait_for(lambda: browser.probe().get("toast") == text, timeout, f"the toast {text!r}",
                    interval=0.05)


def open_dialog(browser, keys, caption, shot):
    """Presses keys in the page and waits for the save dialog; returns the words it shows."""
    browser.click(300, 87 + 300)  # the page has the keys
    time.sleep(0.3)
    key(keys)
    window = wait_for(lambda: qbe2e.find_windows(f"^{caption}$"), 30, f"the {caption!r} dialog")[0]
    time.sleep(1.0)  # laid out and painted
    # The proposed name comes selected, light on dark; the caret at its end shows it plainly.
    key("End")
    time.sleep(0.3)
    x, y, width, height = qbe2e.window_geometry(window)
    path = qbe2e.screenshot(f"{browser.root}/{shot}.png")
    return window, qbe2e.read_text(path, x, y, width, height)


def shows(words, name):
    """Whether OCR'd words hold name; tesseract's spacing around dots is its own."""
    squash = lambda text: "".join(text.split())
    return squash(name) in squash(words)


def dialog_gone(caption):
    return wait_for(lambda: not qbe2e.find_windows(f"^{caption}$"), 30,
                    f"the {caption!r} dialog to close")


def main():
    if not shutil.which("pdftotext"):
        qbe2e.skip("pdftotext (poppler-utils) is needed")
    chosen = tempfile.mkdtemp(prefix="qb-e2e-print-")
    try:
        settings = {"downloadfolder": qbe2e.Browser.wine_path(chosen)}
        with qbe2e.session(pages=PAGES, handlers={"/dot.svg": svg},
                           settings=settings) as browser:
            wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                     "the home page")
            browser.activate()
            browser.type_address("http://alpha.qb-e2e.test/report")
            wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Harbour report",
                     60, "the report page")

            # Ctrl+P: the dialog offers the page's title as a PDF; Enter takes it.
            _, words = open_dialog(browser, "ctrl+p", "Print to PDF", "print-dialog")
            assert shows(words, "Harbour report.pdf"), words
            key("Return")
            dialog_gone("Print to PDF")
            wait_toast(browser, "Saved as PDF: Harbour report.pdf")
            shot = qbe2e.screenshot(f"{browser.root}/printed.png")
            ox, oy = browser.client_origin()
            width, height = browser.client_size()
            assert "Saved as PDF" in qbe2e.read_text(shot, ox, oy + height - 120, width, 120)
            assert files_in(chosen) == ["Harbour report.pdf"], files_in(chosen)
            pdf = read(chosen, "Harbour report.pdf")
            assert pdf[:5] == b"%PDF-", pdf[:20]
            text = pdf_text(os.path.join(chosen, "Harbour report.pdf"))
            assert "Tonnage by quay" in text and "Printed for the archive" in text, text
            assert "Shown on the screen only" not in text, text

            # Again: the next number is offered, and Escape writes nothing and says nothing.
            wait_toast(browser, "", timeout=15)
            _, words = open_dialog(browser, "ctrl+p", "Print to PDF", "print-again")
            assert shows(words, "File name: Harbour report (2)"), words
            key("Escape")
            dialog_gone("Print to PDF")
            time.sleep(1.0)
            assert files_in(chosen) == ["Harbour report.pdf"], files_in(chosen)
            assert browser.probe().get("toast") == "", browser.probe()

            # Ctrl+S: one web archive with the page and its image.
            _, words = open_dialog(browser, "ctrl+s", "Save page as", "save-dialog")
            assert shows(words, "Harbour report.mhtml"), words
            key("Return")
            dialog_gone("Save page as")
            wait_toast(browser, "Page saved: Harbour report.mhtml")
            archive = read(chosen, "Harbour report.mhtml").decode("utf-8", "replace")
            archive = archive.replace("=\r\n", "").replace("=\n", "")
            assert "multipart/related" in archive, archive[:300]
            assert "Tonnage by quay" in archive and "image/svg+xml" in archive, archive

            # A name the user types ending in .html saves the HTML alone.
            wait_toast(browser, "", timeout=15)
            open_dialog(browser, "ctrl+s", "Save page as", "save-typed")
            key("shift+Home")  # the whole proposed name, replaced by what is typed
            xdotool("type", "--delay", "40", "quay notes.html")
            key("Return")
            dialog_gone("Save page as")
            try:
                wait_toast(browser, "Page saved: quay notes.html")
            except AssertionError:
                raise AssertionError(f"files: {files_in(chosen)}, toast: {browser.probe()}")
            html = read(chosen, "quay notes.html").decode("utf-8")
            assert html.startswith("<html>") or html.lower().startswith("<!doctype"), html[:80]
            assert "<h1>Tonnage by quay</h1>" in html, html
            assert sorted(files_in(chosen)) == ["Harbour report.mhtml", "Harbour report.pdf",
                                                "quay notes.html"], files_in(chosen)
    finally:
        shutil.rmtree(chosen, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
