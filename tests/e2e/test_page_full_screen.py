"""A page's own full-screen button, as a user meets it: the player fills the whole screen, the
browser's chrome gone; Escape puts the window back and the page leaves full screen too; the
page's own exit button does the same, and so does another tab coming to the front (Ctrl+T,
Ctrl+Tab). Read from the screen's pixels."""
import subprocess
import sys

import qbe2e
from qbe2e import wait_for, xdotool

SITE = "http://alpha.qb-e2e.test"
PLAYER = (0x20, 0x80, 0x40)
PAGES = {
    "/video": "<title>Video</title><body style='margin:0;background:#fff'>"
              "<div id=player style='width:400px;height:300px;background:#208040'>"
              "<button style='width:160px;height:60px' onclick='player.requestFullscreen()'>"
              "full</button>"
              "<button style='width:160px;height:60px' onclick='document.exitFullscreen()'>"
              "exit</button></div>",
}


def screen_size():
    out = subprocess.run(["xdpyinfo"], capture_output=True, text=True).stdout
    width, height = out.split("dimensions:")[1].split()[0].split("x")
    return int(width), int(height)


def near(pixel, rgb, tolerance=30):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, rgb))


def player_over_whole_screen(browser, name):
    width, height = screen_size()
    shot = qbe2e.screenshot(f"{browser.root}/{name}.png")
    # Below the buttons, the player's colour from edge to edge and top to bottom.
    row = qbe2e.read_region(shot, 0, height // 2, width, 1)[0]
    column = [r[0] for r in qbe2e.read_region(shot, width - 5, 80, 1, height - 80)]
    return all(near(p, PLAYER) for p in row) and all(near(p, PLAYER) for p in column)


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                 "the home page")
        browser.type_address(SITE + "/video")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Video", 30,
                 "the video page")
        before = qbe2e.window_geometry(browser.window)
        in_full_screen = lambda: browser.evaluate_in_page(SITE, "!!document.fullscreenElement")

        # Another tab in front ends the page's full screen too: a new one, or the next one.
        for leave in ("Escape", "the page's exit button", "ctrl+t", "ctrl+Tab"):
            browser.click(80, 87 + 30)  # the player's full-screen button
            wait_for(lambda: player_over_whole_screen(browser, "full"), 15,
                     "the player over the whole screen")
            if leave == "Escape":
                xdotool("key", "Escape")
            elif leave.startswith("ctrl+"):
                xdotool("key", "--clearmodifiers", leave)
            else:
                x, y = 160 + 80, 30  # the exit button, at the screen's top left now
                xdotool("mousemove", x, y)
                xdotool("click", 1)
            wait_for(lambda: qbe2e.window_geometry(browser.window) == before, 15,
                     f"the window back where it was after {leave}")
            wait_for(lambda: not in_full_screen(), 10, f"the page out of full screen ({leave})")
            if leave.startswith("ctrl+"):
                # The chrome is back: the tab strip names the video's tab.
                shot = qbe2e.screenshot(f"{browser.root}/other-tab.png")
                ox, oy = browser.client_origin()
                width, _ = browser.client_size()
                strip = qbe2e.read_text(shot, ox, oy, width, 40)
                assert "Video" in strip, f"the tab strip shows {strip!r} after {leave}"
                xdotool("key", "--clearmodifiers", "ctrl+shift+Tab")
                wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - Video", 15,
                         "the video's tab in front again")
            ox, oy = browser.client_origin()

            def player_at_own_size():
                shot = qbe2e.screenshot(f"{browser.root}/back.png")
                inside = qbe2e.read_region(shot, ox + 300, oy + 87 + 200, 1, 1)[0][0]
                outside = qbe2e.read_region(shot, ox + 600, oy + 87 + 200, 1, 1)[0][0]
                return near(inside, PLAYER) and not near(outside, PLAYER)
            wait_for(player_at_own_size, 15, f"the player back at its own size ({leave})")
            qbe2e.log(f"{leave} put the window and the player back")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
