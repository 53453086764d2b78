"""The filter lists and the per-site switch as a person meets them: a local news page carrying
what the lists block (an ad script on the page's own host, a tracker pixel, a box with an ad
class name) shows without any of it; the shield at the address bar's end opens a panel whose
switch "Protection on this site" turns it off, after which everything shows, and still shows after
a restart."""
import os
import struct
import time
import zlib

import qbe2e
from qbe2e import wait_for

HOST = "news.qb-e2e.test"
STORY = f"http://{HOST}/story"
WEB_VIEW_TOP = 87
RED = (0xE0, 0x10, 0x10)    # what the ad script writes
GREEN = (0x10, 0xC0, 0x40)  # the tracker pixel (large, so it shows when it loads)
BLUE = (0x20, 0x40, 0xD0)   # the box with the ad class name
AD_SCRIPT = "/ads?zone=top"
PIXEL = "/pixel.gif?event=view"


def png(width, height, rgb):
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                                              0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


PIXEL_BYTES = png(240, 80, GREEN)


def serve_pixel(handler):
    handler.send_response(200)
    handler.send_header("Content-Type", "image/png")
    handler.send_header("Content-Length", str(len(PIXEL_BYTES)))
    handler.end_headers()
    handler.wfile.write(PIXEL_BYTES)


PAGES = {
    "/story": "<title>Local News</title><body style='margin:0;font:18px sans-serif'>"
              "<h1 style='margin:0;padding:12px;height:36px'>Local News</h1>"
              f"<script src='{AD_SCRIPT}'></script>"
              f"<img src='{PIXEL}' style='display:block'>"
              "<div class='sponsored-ad' style='height:90px;background:rgb(32,64,208)'></div>"
              "<p>The council met on Tuesday.</p></body>",
    AD_SCRIPT: "document.write(\"<div style='height:90px;background:rgb(224,16,16)'></div>\");",
}


def colour_counts(browser, name):
    shot = qbe2e.screenshot(f"{browser.root}/{name}.png")
    _, _, rows = qbe2e.read_pixels(shot)
    ox, oy = browser.client_origin()
    width, height = browser.client_size()
    counts = {"red": 0, "green": 0, "blue": 0}
    for y in range(oy + WEB_VIEW_TOP, oy + height, 4):
        for x in range(ox, ox + width, 4):
            for label, rgb in (("red", RED), ("green", GREEN), ("blue", BLUE)):
                if all(abs(a - b) <= 24 for a, b in zip(rows[y][x], rgb)):
                    counts[label] += 1
    return counts


def requested(browser, path):
    return any(p == path for _, p in browser.site.requests)


def open_story(browser):
    browser.type_address(STORY)
    wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Local News", 30,
             "the news page")
    wait_for(lambda: browser.evaluate_in_page(STORY, "document.readyState") == "complete", 20,
             "the page to finish")


def shield_centre(browser):
    """The shield sits inside the address bar's right end."""
    width, _ = browser.client_size()
    bar_right = 120 + max(60, width - 168)
    return bar_right - 6 - 23, 46 + 16


def main():
    with qbe2e.session(pages=PAGES, hosts=(HOST,),
                       handlers={PIXEL: serve_pixel}) as browser:
        wait_for(lambda: browser.evaluate_in_page(
            "data:text/html", "document.querySelectorAll('.tile[data-idx]').length"), 60,
            "the home page")
        # The lists are read once; their compact form appears in the data folder when ready.
        wait_for(lambda: os.path.exists(os.path.join(browser.data, "filters.cache")), 60,
                 "the filter lists")
        open_story(browser)

        # Blocked: neither request left the browser, and the ad box is hidden from the start.
        assert not requested(browser, AD_SCRIPT) and not requested(browser, PIXEL), \
            browser.site.requests
        counts = wait_for(lambda: (lambda c: c if c["red"] + c["green"] + c["blue"] == 0 and
                                   c is not None else None)(colour_counts(browser, "protected")),
                          15, "the page without its ads")
        assert browser.evaluate_in_page(
            STORY, "getComputedStyle(document.querySelector('.sponsored-ad')).display") == "none"

        # The shield opens its panel; its words are on the screen.
        browser.activate()
        sx, sy = shield_centre(browser)
        browser.click(sx, sy)
        time.sleep(1.0)
        ox, oy = browser.client_origin()
        shot = qbe2e.screenshot(f"{browser.root}/panel.png")
        words = qbe2e.read_text(shot, ox + sx - 280, oy + sy + 10, 320, 110)
        assert "Protection on this" in words and "2 blocked" in words, words
        # Escape closes it, as any popup; the shield opens it again.
        qbe2e.xdotool("key", "Escape")
        wait_for(lambda: "Protection" not in qbe2e.read_text(
            qbe2e.screenshot(f"{browser.root}/panel-closed.png"), ox + sx - 280, oy + sy + 10,
            320, 110), 10, "the panel to close")
        browser.click(sx, sy)
        time.sleep(1.0)

        # The switch: the panel's check box, below the site's name.
        panel_left = ox + sx + 23 - 270
        panel_top = oy + sy + 16 + 4
        browser.click_screen(panel_left + 60, panel_top + 46)
        wait_for(lambda: os.path.exists(os.path.join(browser.data, "protection_off.txt")), 15,
                 "the switch to be remembered")
        with open(os.path.join(browser.data, "protection_off.txt")) as f:
            assert f.read().split() == ["qb-e2e.test"]
        # The page reloads without protection: everything loads and shows.
        wait_for(lambda: requested(browser, AD_SCRIPT) and requested(browser, PIXEL), 30,
                 "the page's ad requests")
        wait_for(lambda: (lambda c: c if c["red"] > 20 and c["green"] > 20 and c["blue"] > 20
                          else None)(colour_counts(browser, "unprotected")), 20,
                 "the page with everything on it")

        # After a restart the site is still unprotected.
        browser.process.kill()
        browser.process.wait(30)
        browser._kill_session_chromium()
        wait_for(lambda: not qbe2e.find_windows(qbe2e.MAIN_TITLE), 30, "the window to go")
        browser.site.requests.clear()
        browser.origin = None
        browser.start()
        browser.activate()
        wait_for(lambda: browser.evaluate_in_page(
            "data:text/html", "document.querySelectorAll('.tile[data-idx]').length"), 60,
            "the home page again")
        time.sleep(2)  # the lists are ready from their compact form by now
        open_story(browser)
        wait_for(lambda: requested(browser, AD_SCRIPT) and requested(browser, PIXEL), 30,
                 "the ad requests after the restart")
        wait_for(lambda: (lambda c: c if c["red"] > 20 and c["green"] > 20 and c["blue"] > 20
                          else None)(colour_counts(browser, "after-restart")), 20,
                 "everything on the page after the restart")

        # The settings window lists the site; "Turn on" gives it protection again, from the
        # page's next load.
        browser.choose_from_main_menu("Settings")
        window = browser.wait_tool_window("Settings")
        sites = window.control(id=7025)
        left, top, width, height = sites["rect"]
        time.sleep(0.5)
        shot = qbe2e.screenshot(f"{browser.root}/settings.png")
        listed = qbe2e.read_text(shot, left - 4, top - 26, width + 100, height + 30)
        assert "qb-e2e.test" in listed and "Protection off" in listed, listed
        browser.click_screen(left + 30, top + 8)
        browser.click_control(window.control(id=7026))
        wait_for(lambda: open(os.path.join(browser.data, "protection_off.txt")).read() == "", 15,
                 "the site to be protected again")
        # The toast that says so may lie over the window's buttons for a moment.
        for _ in range(5):
            windows = browser.tool_windows()
            if "Settings" not in windows:
                break
            browser.click_control(windows["Settings"].control("Done"))
            time.sleep(2)
        browser.wait_tool_window_gone("Settings")
        browser.site.requests.clear()
        open_story(browser)
        assert not requested(browser, AD_SCRIPT) and not requested(browser, PIXEL), \
            browser.site.requests
        wait_for(lambda: (lambda c: c if c["red"] + c["green"] + c["blue"] == 0 else None)(
            colour_counts(browser, "protected-again")), 15, "the page without its ads again")
    qbe2e.log("site protection: ok")


if __name__ == "__main__":
    main()
