"""Tabs at rest and restored sessions, measured with the real browser under Wine and a local
site (the end-to-end tests' harness). Prints; asserts nothing.

Memory: twenty tabs of one mid-sized page, each shown once so that each has loaded, then left
alone; the browser's process and its Chromium processes are summed (proportional resident size,
so pages shared between processes count once, and the plain resident size beside it) with tabs
at rest off, and with a rest interval shortened through settings.ini once the background tabs
have rested. Start-up: a session of twenty tabs restored, from the process start to the active
tab's page on the screen, against a session of that one tab (the screen is read every ~30 ms).

Usage: rest_bench.py QuellisBrowser.exe qb_e2e_probe.exe [runs]
"""
import json
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
import qbe2e  # noqa: E402
from qbe2e import wait_for, xdotool  # noqa: E402

TABS = 20
REST_SECONDS = 4
SETTLE_SECONDS = 4
HOST = "alpha.qb-e2e.test"
WINDOW = {"left": 0, "top": 0, "right": 1200, "bottom": 900, "maximized": False}
# A column through the page area, on the screen (the window is placed by the session).
COLUMN = (600, 300, 2, 400)

WORDS = ("meadow river stone lantern harbour willow copper orchard ember thistle quarry "
         "fable cobalt juniper saffron tundra vellum zephyr").split()


def article(n):
    """A mid-sized page: some 150 KB of styled paragraphs, a table and a small script."""
    paragraphs = []
    for p in range(160):
        words = [WORDS[(n * 7 + p * 3 + i) % len(WORDS)] for i in range(110)]
        paragraphs.append(f"<p>{' '.join(words)}.</p>")
    rows = "".join(f"<tr><td>{r}</td><td>{WORDS[r % len(WORDS)]}</td><td>{r * 37 % 1000}</td>"
                   "</tr>" for r in range(200))
    return (f"<!doctype html><title>Article {n}</title><style>body{{font:16px serif;margin:20px;"
            "text-align:justify}p{margin:0 0 8px}td{border:1px solid #999;padding:2px 6px}"
            "</style>"
            f"<h1>Article {n}</h1>{''.join(paragraphs)}<table>{rows}</table>"
            "<script>let s=0;for(const p of document.querySelectorAll('p'))s+=p.textContent.length;"
            "document.title+=' ('+s+')';</script>")


PAGES = {f"/a/{n}": article(n) for n in range(TABS)}


def session_file(count):
    tabs = [{"url": f"http://{HOST}/a/{n}", "title": f"Article {n}"} for n in range(count)]
    return json.dumps({"version": 1, "active": 0, "tabs": tabs, "window": WINDOW})


def browser_for(count, rest_seconds):
    settings = {"startup": 2, "tabrest": rest_seconds}
    return qbe2e.Browser(sys.argv[1], sys.argv[2], pages=PAGES, settings=settings,
                         files={"session.json": session_file(count)})


# ---- memory --------------------------------------------------------------------------------

def sizes(pid):
    """(proportional, plain) resident kB of one process, 0 when it is gone."""
    pss = rss = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
                elif line.startswith("Rss:"):
                    rss = int(line.split()[1])
    except OSError:
        pass
    return pss, rss


def browser_memory(browser):
    """MB of the browser's own process and of its engines' processes."""
    pids = set(browser.session_chromium())
    pids.add(browser.process.pid)
    pss = rss = 0
    for pid in pids:
        p, r = sizes(pid)
        pss += p
        rss += r
    return pss / 1024, rss / 1024, len(pids)


def http_pages(browser):
    return len([p for p in browser.pages() if p["url"].startswith("http:")])


def measure_memory(rest_seconds):
    browser = browser_for(TABS, rest_seconds)
    try:
        browser.start()
        browser.activate()
        wait_for(lambda: http_pages(browser) >= 1, 60, "the active tab's page")
        # Each tab shown once, so that each loads its page.
        for shown in range(2, TABS + 1):
            xdotool("key", "--clearmodifiers", "ctrl+Tab")
            wait_for(lambda: browser.probe().get("caption", "").startswith(
                f"Quellis Browser - Article {shown - 1}"), 30, f"tab {shown}")
        xdotool("key", "--clearmodifiers", "ctrl+1")
        started = time.monotonic()
        if rest_seconds:
            wait_for(lambda: http_pages(browser) == 1, 120, "the background tabs at rest")
        time.sleep(max(SETTLE_SECONDS, REST_SECONDS * 2 - (time.monotonic() - started)))
        pss, rss, processes = browser_memory(browser)
        return pss, rss, processes, http_pages(browser)
    finally:
        browser.close_down()


# ---- start-up ------------------------------------------------------------------------------

def column_shows_page():
    x, y, w, h = COLUMN
    out = subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", "root", "-crop",
                          f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"], capture_output=True).stdout
    pixels = [out[i:i + 3] for i in range(0, len(out) - 2, 3)]
    if not pixels:
        return False
    # The page's black text on its white ground: the screen's own black before the window, a
    # window half painted over it or an empty page area are not it.
    light = sum(min(p) > 230 for p in pixels)
    dark = sum(max(p) < 120 for p in pixels)
    return light > len(pixels) // 2 and dark > len(pixels) // 50


def measure_start(count):
    browser = browser_for(count, 0)
    seen = {}
    stop = threading.Event()

    def watch():
        while not stop.is_set():
            if column_shows_page():
                seen["at"] = time.monotonic()
                if os.environ.get("QB_REST_BENCH_SHOT"):
                    qbe2e.screenshot(os.environ["QB_REST_BENCH_SHOT"] + f"-{count}.png")
                return
            time.sleep(0.005)

    watcher = threading.Thread(target=watch)
    try:
        watcher.start()
        browser.start()
        watcher.join(60)
        if "at" not in seen:
            return None
        return (seen["at"] - browser.started_at) * 1000
    finally:
        stop.set()
        watcher.join()
        browser.close_down()


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def row(what, values, unit):
    shown = [v for v in values if v is not None]
    if not shown:
        print(f"{what:<52}  not seen")
        return None
    print(f"{what:<52}  median {median(shown):8.1f} {unit}   min {min(shown):8.1f}   "
          f"max {max(shown):8.1f}   ({len(shown)} runs)")
    return median(shown)


def ratio(what, value, base, summary):
    if value and base:
        print(f"{what:<52}  {value / base:.2f}")
        print(f"summary {summary} {value / base:.2f}")
    else:
        print(f"{what:<52}  n/a")
        print(f"summary {summary} n/a")


def main():
    if len(sys.argv) < 3:
        qbe2e.skip("usage: rest_bench.py QuellisBrowser.exe qb_e2e_probe.exe [runs]")
    runs = max(1, int(sys.argv[3])) if len(sys.argv) > 3 else 1

    one, many = [], []
    for _ in range(runs):
        # In turns, so that a slower moment of the machine falls on both.
        one.append(measure_start(1))
        many.append(measure_start(TABS))
    awake, resting = [], []
    for _ in range(runs):
        awake.append(measure_memory(0))
        resting.append(measure_memory(REST_SECONDS))

    print(f"\nStart-up to the active tab's page on the screen (a session restored):")
    base = row("one tab", one, "ms")
    full = row(f"{TABS} tabs", many, "ms")
    ratio(f"{TABS} tabs / one tab", full, base, "restore_startup_ratio")

    print(f"\nMemory of the browser and its Chromium processes, {TABS} tabs of a mid-sized page:")
    for label, figures in (("tabs at rest off", awake),
                           (f"tabs at rest after {REST_SECONDS} s", resting)):
        for pss, rss, processes, pages in figures:
            print(f"  {label:<30}  {pss:8.1f} MB proportional  {rss:8.1f} MB resident  "
                  f"{processes} processes, {pages} pages loaded")
    without = row("tabs at rest off (proportional)", [f[0] for f in awake], "MB")
    with_rest = row("tabs at rest (proportional)", [f[0] for f in resting], "MB")
    ratio("with / without tabs at rest", with_rest, without, "tabs_at_rest_memory_ratio")


if __name__ == "__main__":
    main()
