"""Print and Save page as as a person uses them: Ctrl+P in a page opens a save dialog that offers
the page's title as a PDF in the download folder; Enter writes a PDF of the page as it prints and
a toast says so. A second Ctrl+P offers the next number, and Escape writes nothing. Ctrl+S saves
the page as one web archive, or as its HTML under a name the user types; "Save image as…" in an
image's menu saves the image under its own name."""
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
               "<img src='/dot.svg' style='position:absolute;left:0;top:360px;width:200px;"
               "height:100px'></body>",
}


DOT = b"<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' " \
      b"height='4' fill='#37a'/></svg>"
WEB_VIEW_TOP = 87
IMAGE_MENU = [
    ["Open image in new tab", "Copy image address", "Save image as\u2026"],
    ["Back", "Forward", "Reload"],
    ["Save page as\u2026", "Print\u2026"],
]


def svg(request):
    body = DOT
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


def wait_dialog(browser, caption, name, shot):
    """Waits for the save dialog to show name (in its file name box: no file of the folder
    has it), as read off the screen."""
    window = wait_for(lambda: qbe2e.find_windows(f"^{caption}$"), 30, f"the {caption!r} dialog")[0]
    time.sleep(0.5)
    # The proposed name comes selected, light on dark; the caret at its end shows it plainly.
    key("End")
    x, y, width, height = qbe2e.window_geometry(window)
    seen = []

    def read():
        # What was under the dialog may linger on the screen until the dialog has painted.
        time.sleep(0.5)
        seen.append(qbe2e.read_text(qbe2e.screenshot(f"{browser.root}/{shot}.png"), x, y,
                                    width, height))
        return shows(seen[-1], name)

    try:
        wait_for(read, 20, f"{name!r} in the dialog")
    except AssertionError:
        raise AssertionError(f"the {caption!r} dialog shows {seen[-1]!r}")


def open_dialog(browser, keys, caption, name, shot):
    """Presses keys in the page and waits for the save dialog proposing name."""
    browser.click(300, WEB_VIEW_TOP + 300)  # the page has the keys, beside the image
    time.sleep(0.3)
    key(keys)
    wait_dialog(browser, caption, name, shot)


def shows(words, name):
    """Whether OCR'd words hold name; tesseract's spacing and dots are its own."""
    squash = lambda text: "".join(text.split()).replace(".", "")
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
            open_dialog(browser, "ctrl+p", "Print to PDF", "Harbour report.pdf", "print-dialog")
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
            # (the caret at the name's end makes the last letter hard to read)
            open_dialog(browser, "ctrl+p", "Print to PDF", "Harbour report (2).pd", "print-again")
            key("Escape")
            dialog_gone("Print to PDF")
            time.sleep(1.0)
            assert files_in(chosen) == ["Harbour report.pdf"], files_in(chosen)
            assert browser.probe().get("toast") == "", browser.probe()

            # Ctrl+S: one web archive with the page and its image.
            open_dialog(browser, "ctrl+s", "Save page as", "Harbour report.mhtm", "save-dialog")
            key("Return")
            dialog_gone("Save page as")
            wait_toast(browser, "Page saved: Harbour report.mhtml")
            archive = read(chosen, "Harbour report.mhtml").decode("utf-8", "replace")
            archive = archive.replace("=\r\n", "").replace("=\n", "")
            assert "multipart/related" in archive, archive[:300]
            assert "Tonnage by quay" in archive and "image/svg+xml" in archive, archive

            # A name the user types ending in .html saves the HTML alone.
            wait_toast(browser, "", timeout=15)
            open_dialog(browser, "ctrl+s", "Save page as", "Harbour report (2).mhtm",
                        "save-typed")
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

            # "Save image as…" in the image's menu: the image under its own name.
            wait_toast(browser, "", timeout=15)
            ox, oy = browser.client_origin()
            xdotool("mousemove", ox + 100, oy + WEB_VIEW_TOP + 410)
            time.sleep(0.2)
            xdotool("click", 3)
            rect = wait_for(lambda: browser.probe().get("popup_menu_rect"), 15, "the image menu")
            time.sleep(0.3)
            x, y = qbe2e.menu_item_centre(qbe2e.screenshot(f"{browser.root}/image-menu.png"),
                                          qbe2e.rect_of(rect), IMAGE_MENU, "Save image as\u2026")
            browser.click_screen(x, y)
            wait_dialog(browser, "Save image as", "dot.sv", "image-dialog")
            key("Return")
            dialog_gone("Save image as")
            wait_toast(browser, "Image saved: dot.svg")
            assert read(chosen, "dot.svg") == DOT
    finally:
        shutil.rmtree(chosen, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
