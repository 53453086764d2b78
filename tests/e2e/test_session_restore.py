"""A person's five tabs survive a kill: the next start's home page offers to restore them, and
restoring brings them back in order with the same one in front, loading each only when it is
shown; the incognito tab open at the kill is neither in the session file nor restored. With
"Continue where you left off" a normal close and start brings them back without asking. A
session file turned to garbage starts the browser normally, with a toast."""
import contextlib
import os
import sys
import time

import qbe2e
from qbe2e import log, wait_for

NAMES = ["one", "two", "three", "four", "five"]
PAGES = {f"/{n}": f"<title>Page {n}</title><h1>{n}</h1>" for n in NAMES}
PAGES["/secret"] = "<title>Secret page</title><h1>secret</h1>"
URLS = [f"http://alpha.qb-e2e.test/{n}" for n in NAMES]
SECRET = "http://beta.qb-e2e.test/secret"
DAMAGED = "The saved tabs could not be read: the browser started without them."


def caption_is(browser, title):
    want = f"Quellis Browser - {title}" if title else "Quellis Browser"
    return lambda: browser.probe().get("caption") == want


def loaded_pages(browser):
    return sorted(p["url"] for p in browser.pages() if p["url"].startswith("http:"))


def home_shown(browser):
    return any(p["url"].startswith("data:") for p in browser.pages())


def tab_pages(browser):
    """Normal tabs whose view shows a page (the home page or a web page)."""
    return len([p for p in browser.pages() if p["url"].startswith(("data:", "http:"))])


def type_until_shown(browser, url, title):
    """Types the address until the page shows: one typed while the new tab's view is still on
    its way goes nowhere."""
    for _ in range(3):
        browser.type_address(url)
        with contextlib.suppress(AssertionError):
            wait_for(caption_is(browser, title), 20, title)
            return
        time.sleep(1)
    raise AssertionError(f"{url} did not open")


def key(*keys):
    qbe2e.xdotool("key", "--clearmodifiers", *keys)


def kill(browser):
    """Ends the browser as a crash would: no close, no chance to write anything more."""
    browser.process.kill()
    browser.process.wait(30)
    browser._kill_session_chromium()
    wait_for(lambda: not qbe2e.find_windows(qbe2e.MAIN_TITLE), 30, "the window to go")


def start_again(browser):
    browser.origin = None
    browser.start()
    browser.activate()


def restore_button(browser):
    """The home page's offer: its text and its centre in the client area, or None."""
    found = browser.evaluate_in_page(
        "data:", "(function(){var b=document.getElementById('restoreSession');"
        "if(!b)return null;var r=b.getBoundingClientRect();"
        "return [b.textContent,r.left+r.width/2,r.top+r.height/2];})()")
    return found


def check_tabs_in_order(browser):
    for index, name in enumerate(NAMES):
        key(f"ctrl+{index + 1}")
        wait_for(caption_is(browser, f"Page {name}"), 20, f"tab {index + 1}")
    # The last tab is the fifth page: the incognito tab did not come back.
    key("ctrl+9")
    wait_for(caption_is(browser, "Page five"), 20, "the last tab")


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: home_shown(browser), 60, "the home page")
        browser.type_address(URLS[0])
        wait_for(caption_is(browser, "Page one"), 30, "page one")
        for count, (url, name) in enumerate(zip(URLS[1:], NAMES[1:]), start=2):
            key("ctrl+t")
            wait_for(lambda: tab_pages(browser) == count, 30, f"tab {count}")
            type_until_shown(browser, url, f"Page {name}")
        key("ctrl+shift+n")
        # The incognito engine starts first; an address typed before its view is there is lost.
        wait_for(lambda: browser.engine_pid(incognito=True), 60, "the incognito engine")
        type_until_shown(browser, SECRET, "Secret page")
        key("ctrl+3")
        wait_for(caption_is(browser, "Page three"), 20, "the third tab in front")

        # The window moved: it comes back where it was left.
        before = browser.probe()["window_rect"]
        qbe2e.xdotool("windowmove", "--sync", browser.window, 40, 30, check=False)
        moved = wait_for(lambda: (lambda r: r if r != before else None)(
            browser.probe()["window_rect"]), 10, "the window moved")
        log(f"window moved from {before} to {moved}")

        # Saved within a second of the change.
        session_file = os.path.join(browser.data, "session.json")
        wait_for(lambda: os.path.exists(session_file) and
                 '"active": 2' in open(session_file, encoding="utf-8").read() and
                 f'"left": {moved.split(",")[0]}' in open(session_file, encoding="utf-8").read(),
                 10,
                 "the session saved")
        saved = open(session_file, encoding="utf-8").read()
        assert all(url in saved for url in URLS), saved
        assert "secret" not in saved.lower(), saved

        kill(browser)
        start_again(browser)
        wait_for(lambda: home_shown(browser), 60, "the home page after the kill")
        offer = wait_for(lambda: restore_button(browser), 20, "the offer to restore")
        assert offer[0] == "Restore 5 tabs", offer
        assert browser.probe()["window_rect"] == moved, (browser.probe(), moved)
        qbe2e.screenshot(f"{browser.root}/offer.png")
        browser.click(int(offer[1]), 87 + int(offer[2]))
        wait_for(caption_is(browser, "Page three"), 30, "the active tab restored in front")
        # Only the tab in front loaded; the others wait until they are shown.
        wait_for(lambda: loaded_pages(browser) == [URLS[2]], 30, "the active page loaded")
        time.sleep(1)
        assert loaded_pages(browser) == [URLS[2]], loaded_pages(browser)
        check_tabs_in_order(browser)
        wait_for(lambda: loaded_pages(browser) == sorted(URLS), 30, "every tab loaded once shown")
        assert not home_shown(browser), "the home page that offered the tabs stays"
        key("ctrl+2")
        wait_for(caption_is(browser, "Page two"), 20, "the second tab in front")
        time.sleep(2)

        # "Continue where you left off": a normal close and start brings them back unasked.
        browser.activate()
        key("alt+F4")
        question = wait_for(lambda: qbe2e.find_windows("^Exit$"), 15, "the question")[0]
        qbe2e.xdotool("windowactivate", question, check=False)
        # The box ends on the key's press: its release may find it gone, which xdotool
        # reports; what the answer did is checked next.
        qbe2e.xdotool("key", "--window", question, "y", check=False)
        assert browser.wait_exit(30) is not None, "the browser did not end"
        browser._kill_session_chromium()
        with open(os.path.join(browser.data, "settings.ini"), "w") as f:
            f.write("[General]\r\nstartup=2\r\n")
        start_again(browser)
        wait_for(caption_is(browser, "Page two"), 60, "the tabs back without asking")
        assert restore_button(browser) is None
        check_tabs_in_order(browser)

        # A session file turned to garbage, its earlier copy too: a normal start, with a toast.
        kill(browser)
        for name in ("session.json", "session.previous.json"):
            with open(os.path.join(browser.data, name), "wb") as f:
                f.write(b"\x00garbage{[")
        start_again(browser)
        toast = False

        def started():
            nonlocal toast
            facts = browser.probe()
            toast = toast or facts.get("toast") == DAMAGED
            return home_shown(browser) and toast
        wait_for(started, 60, "the home page and the toast")
        assert browser.probe()["address"] == "", browser.probe()
        assert restore_button(browser) is None
        log("garbage session: normal start with the toast")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
