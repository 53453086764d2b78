"""A background tab left alone for the rest interval (shortened in settings.ini) gives its page
up: its page leaves the engine and the engine runs fewer renderer processes, while a tab with a
form the user typed into keeps its page. A click on the rested tab's chip brings its page back,
as the user reads it on the screen, with its title in the caption."""
import os
import sys
import time

import qbe2e
from qbe2e import log, wait_for, xdotool

REST = "http://alpha.qb-e2e.test/rest"
FORM = "http://beta.qb-e2e.test/form"
FRONT = "http://alpha.qb-e2e.test/front"
PAGES = {
    "/rest": "<title>Page rest</title><body style='margin:40px;font:48px sans-serif'>"
             "<h1>Quiet meadow returns</h1></body>",
    "/form": "<title>Page form</title><body style='margin:40px'>"
             "<textarea id='note' style='width:400px;height:200px;font:24px sans-serif'>"
             "</textarea></body>",
    "/front": "<title>Page front</title><h1>front</h1>",
}
TYPED = "half a letter"
# Chips of three tabs fit at their widest: 200 pixels every 204, from 4.
CHIP_LEFT, CHIP_STEP = 4, 204


def caption_is(browser, title):
    return lambda: browser.probe().get("caption") == f"Quellis Browser - {title}"


def page_urls(browser):
    return [p["url"] for p in browser.pages() if p["url"].startswith("http:")]


def renderers(browser):
    """Renderer processes of the session's engines. Chromium rewrites its children's command
    lines as one string: the switch is looked for as text."""
    count = 0
    for pid in browser.session_chromium():
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                count += b"--type=renderer" in f.read()
        except OSError:
            continue
    return count


def open_page(browser, url, title):
    for _ in range(3):
        browser.type_address(url)
        try:
            wait_for(caption_is(browser, title), 20, title)
            return
        except AssertionError:
            time.sleep(1)
    raise AssertionError(f"{url} did not open")


def click_chip(browser, index):
    browser.click(CHIP_LEFT + index * CHIP_STEP + 60, 20)


def main():
    # The rest interval counts from the moment a tab goes to the back: the tab that is to rest
    # goes there last, just before the renderers are counted with all three pages alive, so a
    # busy machine cannot rest it before the count.
    with qbe2e.session(pages=PAGES, settings={"tabrest": 4}) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "document.title"), 60,
                 "the home page")
        open_page(browser, FORM, "Page form")
        # The user types into the form: the tab must keep its page.
        wait_for(lambda: browser.evaluate_in_page(FORM, "!!document.getElementById('note')"),
                 20, "the form")
        browser.click(200, 87 + 140)
        time.sleep(0.3)
        xdotool("type", "--delay", "50", TYPED)
        wait_for(lambda: browser.evaluate_in_page(
            FORM, "document.getElementById('note').value") == TYPED, 20, "the typed text")
        xdotool("key", "--clearmodifiers", "ctrl+t")
        wait_for(lambda: len(browser.pages()) >= 2, 30, "the second tab")
        open_page(browser, REST, "Page rest")
        xdotool("key", "--clearmodifiers", "ctrl+t")
        wait_for(lambda: len(browser.pages()) >= 3, 30, "the third tab")
        open_page(browser, FRONT, "Page front")
        busy = renderers(browser)
        log(f"renderers with three pages: {busy}, pages {page_urls(browser)}")
        assert REST in page_urls(browser), "the idle tab rested before it was counted"

        wait_for(lambda: REST not in page_urls(browser), 30, "the idle tab to rest")
        resting = wait_for(lambda: (lambda n: n if n < busy else None)(renderers(browser)), 20,
                           "fewer renderers")
        log(f"renderers with the idle tab at rest: {resting}")
        # Well past its own interval, the tab the user typed into still has its page.
        time.sleep(5)
        assert FORM in page_urls(browser), page_urls(browser)
        assert browser.probe()["caption"] == "Quellis Browser - Page front"

        # The rested tab kept its place and comes back with its page when clicked.
        click_chip(browser, 1)
        wait_for(caption_is(browser, "Page rest"), 20, "the rested tab in front")
        wait_for(lambda: REST in page_urls(browser), 30, "the rested page loaded again")
        ox, oy = browser.client_origin()
        width, height = browser.client_size()

        def words_on_screen():
            shot = qbe2e.screenshot(os.path.join(browser.root, "back.png"))
            return "meadow" in qbe2e.read_text(shot, ox, oy + 87, min(width, 900), 200).lower()
        wait_for(words_on_screen, 30, "the page's words on the screen")

        # And the tab with the form still holds what the user typed.
        click_chip(browser, 0)
        wait_for(caption_is(browser, "Page form"), 20, "the form tab in front")
        assert browser.evaluate_in_page(FORM, "document.getElementById('note').value") == TYPED


if __name__ == "__main__":
    main()
    sys.exit(0)
