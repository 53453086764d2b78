"""A large download as a person watches it: a 20 MB file served slowly shows in the downloads
panel (Ctrl+J) with its received bytes rising on the screen, the toolbar's button rings its
progress in the accent colour, and Cancel in the row ends it: the row says so, offers Retry, and
no file is left in the download folder or in the engine's own; Retry and Cancel work from the
keyboard too."""
import os
import re
import sys
import tempfile
import time

import qbe2e
from qbe2e import wait_for

SIZE = 20 * 1024 * 1024
PIECE = 128 * 1024
GAP = 0.125  # about 1 MB a second: some twenty seconds in all
ACCENT = (0x1A, 0x73, 0xE8)  # the light theme's default accent

PAGES = {
    "/files": "<title>Files</title><body style='margin:0'><a href='/big' style='display:block;"
              "height:200px;background:#9ce'>big file</a></body>",
}


def slow_big(request):
    request.send_response(200)
    request.send_header("Content-Type", "application/octet-stream")
    request.send_header("Content-Disposition", 'attachment; filename="big.bin"')
    request.send_header("Content-Length", str(SIZE))
    request.end_headers()
    piece = b"q" * PIECE
    try:
        for _ in range(SIZE // PIECE):
            request.wfile.write(piece)
            request.wfile.flush()
            time.sleep(GAP)
    except OSError:
        pass  # the browser hung up: a cancel


def accent_frame(path, x, y, width, height):
    """The screen rectangle that the accent-coloured pixels of a region span."""
    rows = qbe2e.read_region(path, x, y, width, height)
    spots = [(col, row) for row, line in enumerate(rows) for col, p in enumerate(line)
             if all(abs(a - b) <= 24 for a, b in zip(p, ACCENT))]
    assert spots, "no accent-framed button in the row"
    cols = [c for c, _ in spots]
    lines = [r for _, r in spots]
    return x + min(cols), y + min(lines), x + max(cols) + 1, y + max(lines) + 1


UNITS = {"B": 1, "KB": 1024, "MB": 1024 * 1024}


def received_on_screen(browser, list_rect):
    """The first row's received bytes as the panel shows them ("3.2 MB of 20.0 MB"), or None
    with the text read when it shows no such thing."""
    x, y, width, _ = list_rect
    shot = qbe2e.screenshot(f"{browser.root}/panel-{time.monotonic():.1f}.png")
    text = qbe2e.read_text(shot, x, y, width, 66)
    match = re.search(r"([\d.]+) ?(B|KB|MB) of 20[.,]0 ?MB", text)
    return (float(match.group(1)) * UNITS[match.group(2)] if match else None), text


def wait_received(browser, list_rect, more_than):
    seen = []

    def rose():
        received, text = received_on_screen(browser, list_rect)
        seen.append(text)
        return received if received is not None and received > more_than else None
    try:
        return wait_for(rose, 20, "received bytes rising in the panel", interval=0.5), seen[-1]
    except AssertionError as timeout:
        raise AssertionError(f"{timeout}; the panel showed {seen!r}") from None


def accent_pixels(browser):
    """Pixels of the accent colour on the toolbar's downloads button."""
    width, _ = browser.client_size()
    ox, oy = browser.client_origin()
    shot = qbe2e.screenshot(f"{browser.root}/toolbar.png")
    rows = qbe2e.read_region(shot, ox + width - 82, oy + 44, 36, 36)
    return sum(1 for row in rows for p in row
               if all(abs(a - b) <= 24 for a, b in zip(p, ACCENT)))


def files_in(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def engine_files(browser):
    """What the engine still holds of downloads in its own folder of the profile."""
    held = []
    for root, _, names in os.walk(browser.data):
        if os.path.basename(root) == "EngineDownloads":
            held += names
    return held


def main():
    chosen = tempfile.mkdtemp(prefix="qb-e2e-dlpanel-")
    try:
        settings = {"downloadfolder": qbe2e.Browser.wine_path(chosen)}
        with qbe2e.session(pages=PAGES, handlers={"/big": slow_big},
                           settings=settings) as browser:
            wait_for(lambda: browser.evaluate_in_page(
                "data:text/html", "document.querySelectorAll('#addTile').length") == 1, 60,
                "the home page")
            browser.type_address("http://alpha.qb-e2e.test/files")
            wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Files", 30,
                     "the files page")
            browser.click(300, 87 + 100)
            wait_for(lambda: browser.probe().get("toast") == "Download started: big.bin", 30,
                     "the start toast", interval=0.1)

            # Ctrl+J from the page opens the panel; the download is its row.
            browser.activate()
            qbe2e.xdotool("key", "--clearmodifiers", "ctrl+j")
            panel = browser.wait_tool_window("Downloads")
            list_rect = panel.control(cls="ListBox")["rect"]
            assert panel.rows[:1] == ["big.bin"], panel.rows

            # The first report brings the total; then the count climbs as the pieces arrive.
            first, text = wait_received(browser, list_rect, 0)
            second, later_text = wait_received(browser, list_rect, first)
            assert 0 < first < second < SIZE, (text, later_text)
            # While it runs at a steady pace, the row also says how fast and how long.
            assert "/s" in later_text and "left" in later_text, later_text
            qbe2e.log(f"read from the panel: {text.strip()!r} then {later_text.strip()!r}")

            # The toolbar's button rings the share that has arrived.
            assert accent_pixels(browser) >= 10, "no progress ring on the downloads button"

            # Cancel, pressed where the row shows it: the button the keyboard is on has an
            # accent frame, and the word inside it is read.
            x, y, width, _ = list_rect
            shot = qbe2e.screenshot(f"{browser.root}/before-cancel.png")
            left, top, right, bottom = accent_frame(shot, x, y + 2, width, 40)
            label = qbe2e.read_text(shot, left + 3, top + 3, right - left - 6, bottom - top - 6)
            assert label.strip() == "Cancel", label
            browser.click_screen((left + right) // 2, (top + bottom) // 2)
            wait_for(lambda: browser.probe().get("toast") == "Download cancelled: big.bin", 30,
                     "the cancel toast", interval=0.1)
            time.sleep(0.8)  # repainted
            shot = qbe2e.screenshot(f"{browser.root}/cancelled.png")
            row = qbe2e.read_text(shot, x, y, width, 66)
            assert "Cancelled" in row, row
            left, top, right, bottom = accent_frame(shot, x, y + 2, width, 40)
            label = qbe2e.read_text(shot, left + 3, top + 3, right - left - 6, bottom - top - 6)
            assert label.strip() == "Retry", label
            # Nothing of it is left, in the chosen folder or the engine's.
            time.sleep(1)
            assert files_in(chosen) == [], files_in(chosen)
            assert engine_files(browser) == [], engine_files(browser)
            # Nothing runs: the ring is gone.
            assert accent_pixels(browser) < 10, "the ring stayed after the cancel"

            # From the keyboard: Enter presses Retry, the download comes again as a running row
            # at the top, and Enter there cancels it.
            browser.click_screen(x + width // 3, y + 40)  # the row, away from its button
            qbe2e.xdotool("key", "Return")
            wait_for(lambda: browser.probe().get("toast") == "Download started: big.bin", 30,
                     "the retry's start toast", interval=0.1)
            wait_received(browser, list_rect, 0)
            assert browser.tool_windows()["Downloads"].rows[:1] == ["big.bin"]
            qbe2e.xdotool("key", "Return")
            wait_for(lambda: browser.probe().get("toast") == "Download cancelled: big.bin", 30,
                     "the second cancel's toast", interval=0.1)
            time.sleep(1)
            assert files_in(chosen) == [], files_in(chosen)
            assert engine_files(browser) == [], engine_files(browser)
    finally:
        for name in files_in(chosen):
            os.remove(os.path.join(chosen, name))
        os.rmdir(chosen)
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
