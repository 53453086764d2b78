"""Downloads as a person sees them: links on a page save files into the chosen folder under the
server's name, numbered when the name is taken, told by a toast when they start and when they end
or fail; without a chosen folder they go to the user's Downloads folder."""
import os
import socket
import sys
import tempfile
import time

import qbe2e
from qbe2e import wait_for

REPORT = bytes(range(256)) * 2000  # 512000 bytes
SAME_A = b"A" * 300000
SAME_B = b"B" * 200000
LINK_HEIGHT = 100
LINKS = ["/report", "/same-a", "/same-b", "/drop"]

PAGES = {
    "/links": "<title>Files</title><body style='margin:0'>" + "".join(
        f"<a href='{path}' style='display:block;height:{LINK_HEIGHT}px;"
        f"background:#{'9ce' if i % 2 else 'ec9'}'>{path}</a>"
        for i, path in enumerate(LINKS)) + "</body>",
}


def attachment(name, body, pause):
    """Sends the body in two halves with a pause between, so the download is seen running."""
    def handle(request):
        request.send_response(200)
        request.send_header("Content-Type", "application/octet-stream")
        request.send_header("Content-Disposition", f'attachment; filename="{name}"')
        request.send_header("Content-Length", str(len(body)))
        request.end_headers()
        half = len(body) // 2
        request.wfile.write(body[:half])
        request.wfile.flush()
        time.sleep(pause)
        request.wfile.write(body[half:])
    return handle


def dropped(request):
    """Promises more than it sends, then drops the connection."""
    request.send_response(200)
    request.send_header("Content-Type", "application/octet-stream")
    request.send_header("Content-Disposition", "attachment; filename=drop.bin")
    request.send_header("Content-Length", "400000")
    request.end_headers()
    request.wfile.write(b"x" * 5000)
    request.wfile.flush()
    time.sleep(1)
    request.close_connection = True
    request.connection.shutdown(socket.SHUT_RDWR)


HANDLERS = {
    "/report": attachment("report.pdf", REPORT, 1.5),
    "/same-a": attachment("same.bin", SAME_A, 3),
    "/same-b": attachment("same.bin", SAME_B, 3),
    "/drop": dropped,
}


def files_in(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def wait_toast(browser, text, timeout=30):
    return wait_for(lambda: browser.probe().get("toast") == text, timeout, f"the toast {text!r}",
                    interval=0.05)


def home_ready(browser):
    return browser.evaluate_in_page("data:text/html",
                                    "document.querySelectorAll('#addTile').length") == 1


def open_links(browser):
    wait_for(lambda: home_ready(browser), 60, "the home page")
    browser.type_address("http://alpha.qb-e2e.test/links")
    wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Files", 30, "the links page")


def click_link(browser, index):
    browser.click(300, 87 + LINK_HEIGHT * index + LINK_HEIGHT // 2)


def chosen_folder_journey(exe_args):
    chosen = tempfile.mkdtemp(prefix="qb-e2e-dl-")
    try:
        settings = {"downloadfolder": qbe2e.Browser.wine_path(chosen)}
        with qbe2e.session(pages=PAGES, handlers=HANDLERS, settings=settings) as browser:
            open_links(browser)

            # A file lands under the server's name, announced at its start and its end.
            click_link(browser, 0)
            wait_toast(browser, "Download started: report.pdf")
            wait_toast(browser, "Download finished: report.pdf")
            assert read(chosen, "report.pdf") == REPORT
            qbe2e.screenshot(f"{browser.root}/download-finished.png")
            # The page stays where it was: in the address bar and in the history.
            links = "http://alpha.qb-e2e.test/links"
            wait_for(lambda: browser.probe()["address"] == links, 15, "the page's address")
            assert [url for _, url in browser.history()] == [links], browser.history()

            # The same name again is numbered; the toasts keep the plain name. The first
            # download's toast goes first (it hides itself), so the next one is the second's.
            wait_toast(browser, "", timeout=15)
            click_link(browser, 0)
            wait_toast(browser, "Download finished: report.pdf")
            assert read(chosen, "report (2).pdf") == REPORT
            assert read(chosen, "report.pdf") == REPORT

            # Two downloads of one name at once give two whole files.
            click_link(browser, 1)
            wait_toast(browser, "Download started: same.bin")
            click_link(browser, 2)
            wait_for(lambda: {"same.bin", "same (2).bin"} <= set(files_in(chosen)), 60,
                     "both same-name downloads")
            wait_for(lambda: sorted(len(read(chosen, n)) for n in ("same.bin", "same (2).bin"))
                     == sorted([len(SAME_A), len(SAME_B)]), 30, "both files whole")
            assert {read(chosen, "same.bin"), read(chosen, "same (2).bin")} == {SAME_A, SAME_B}

            # A dropped connection is a failure, and leaves nothing behind.
            before = files_in(chosen)
            click_link(browser, 3)
            wait_toast(browser, "Download failed: drop.bin", timeout=60)
            qbe2e.screenshot(f"{browser.root}/download-failed.png")
            # The engine writes into its own folder and moves a file into the chosen one only
            # when it completes; the failure is told after that decision, so nothing can still
            # arrive.
            assert files_in(chosen) == before, files_in(chosen)
    finally:
        for name in files_in(chosen):
            os.remove(os.path.join(chosen, name))
        os.rmdir(chosen)


def users_downloads_journey():
    user_downloads = tempfile.mkdtemp(prefix="qb-e2e-userdl-")
    try:
        with qbe2e.session(pages=PAGES, handlers=HANDLERS,
                           downloads_folder=user_downloads) as browser:
            open_links(browser)
            click_link(browser, 0)
            wait_toast(browser, "Download finished: report.pdf")
            assert read(user_downloads, "report.pdf") == REPORT
            assert not os.path.exists(os.path.join(browser.data, "Downloads"))
    finally:
        for name in files_in(user_downloads):
            os.remove(os.path.join(user_downloads, name))
        os.rmdir(user_downloads)


def main():
    chosen_folder_journey(sys.argv)
    users_downloads_journey()
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
