"""Drives QuellisBrowser.exe under Wine on the test display like a person would: keys and
clicks through xdotool, then checks the data folder, screenshots and the pages themselves.

Each session gets its own data folder: the prefix's "Local AppData" shell folder is pointed at
a temporary directory for the session and put back afterwards, so no test sees the user's data
or another test's.
"""
import contextlib
import http.server
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

SKIP = 77  # ctest's SKIP_RETURN_CODE for these tests

SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
DEFAULT_LOCAL_APPDATA = r"%USERPROFILE%\AppData\Local"
DOWNLOADS_FOLDER_ID = "{374DE290-123F-4565-9164-39C4925E467B}"
MAIN_TITLE = "Quellis Browser"


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


def log(text):
    print(text, flush=True)


def wait_for(predicate, timeout, what, interval=0.2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")


def chromium_available():
    folder = os.environ.get("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER")
    if folder:
        return os.path.isdir(folder)
    return os.path.exists("/usr/lib/chromium/chromium")


def chromium_pids():
    out = subprocess.run(["pgrep", "-f", "/usr/lib/chromium/chromium"], capture_output=True,
                         text=True).stdout
    return {int(p) for p in out.split()}


# ---- local web server -------------------------------------------------------------------

class Site:
    """Serves small pages on 127.0.0.1; every host name of the session maps to it."""

    def __init__(self, pages, redirects, handlers=None):
        self.pages = pages
        self.redirects = redirects
        # path -> function(request handler) that writes the whole response itself
        self.handlers = handlers or {}
        self.requests = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.requests.append((self.headers.get("Host"), self.path))
                if self.path in site.handlers:
                    site.handlers[self.path](self)
                    return
                if self.path in site.redirects:
                    self.send_response(302)
                    self.send_header("Location", site.redirects[self.path])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                body = site.pages.get(self.path)
                if body is None:
                    self.send_response(404)
                    body = "<title>Not found</title>missing"
                else:
                    self.send_response(200)
                data = body.encode("utf-8")
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# ---- X display helpers -------------------------------------------------------------------

def xdotool(*args, check=True):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
    return result.stdout.strip()


def find_windows(name):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                         capture_output=True, text=True).stdout
    return [int(w) for w in out.split()]


def window_name(window):
    return xdotool("getwindowname", window, check=False)


def window_geometry(window):
    out = xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def screenshot(path, window=None):
    target = ["-window", str(window)] if window else ["-window", "root"]
    subprocess.run(["import", "-display", os.environ["DISPLAY"], *target, path], check=True,
                   capture_output=True)
    return path


def read_region(path, x, y, width, height):
    """The rows of (r, g, b) of one rectangle of an image, through ImageMagick."""
    out = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return [[tuple(out[(row * width + col) * 3:(row * width + col) * 3 + 3])
             for col in range(width)] for row in range(height)]


def read_text(path, x, y, width, height):
    """The words of one rectangle of a screenshot as a user reads them (tesseract, the image
    enlarged threefold first: the chrome's 15-pixel text is small for it)."""
    crop = f"{path}.{x}-{y}.png"
    subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                    "-resize", "300%", crop], check=True)
    out = subprocess.run(["tesseract", crop, "-", "--psm", "6"], capture_output=True, text=True)
    return out.stdout


def read_pixels(path):
    """Returns (width, height, rows of (r, g, b)) of an image, through ImageMagick."""
    out = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                          text=True, check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    rows = []
    for y in range(height):
        row = out[y * width * 3:(y + 1) * width * 3]
        rows.append([tuple(row[i:i + 3]) for i in range(0, len(row), 3)])
    return width, height, rows


# ---- DevTools, to look at what the page shows -------------------------------------------

class DevTools:
    """A minimal DevTools client (one WebSocket to one page) for checking page contents."""

    def __init__(self, ws_url):
        host_port, path = ws_url[len("ws://"):].split("/", 1)
        host, port = host_port.split(":")
        self.sock = socket.create_connection((host, int(port)), timeout=10)
        key = "cWJlMmUtZGV2dG9vbHM9PQ=="
        request = (f"GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\n"
                   f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise AssertionError("DevTools closed the handshake")
            response += chunk
        if b" 101 " not in response.split(b"\r\n", 1)[0]:
            raise AssertionError(f"DevTools refused: {response[:80]!r}")
        self.buffer = response.split(b"\r\n\r\n", 1)[1]
        self.next_id = 1

    def _send(self, text):
        data = text.encode()
        header = bytearray([0x81])
        mask = os.urandom(4)
        if len(data) < 126:
            header.append(0x80 | len(data))
        elif len(data) < 65536:
            header.append(0x80 | 126)
            header += struct.pack(">H", len(data))
        else:
            header.append(0x80 | 127)
            header += struct.pack(">Q", len(data))
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        self.sock.sendall(bytes(header) + mask + masked)

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise AssertionError("DevTools connection closed")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _receive(self):
        first, second = self._read(2)
        length = second & 0x7F
        if length == 126:
            length = struct.unpack(">H", self._read(2))[0]
        elif length == 127:
            length = struct.unpack(">Q", self._read(8))[0]
        payload = self._read(length)
        return first & 0x0F, payload

    def call(self, method, **params):
        call_id = self.next_id
        self.next_id += 1
        self._send(json.dumps({"id": call_id, "method": method, "params": params}))
        while True:
            opcode, payload = self._receive()
            if opcode != 1:
                continue
            message = json.loads(payload)
            if message.get("id") == call_id:
                if "error" in message:
                    raise AssertionError(f"{method}: {message['error']}")
                return message["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result.get("result", {}).get("value")

    def close(self):
        with contextlib.suppress(OSError):
            self.sock.close()


# ---- the browser session -----------------------------------------------------------------

class Browser:
    """One run of the browser with its own data folder, display and local site."""

    def __init__(self, exe, probe_exe, pages=None, redirects=None, hosts=("alpha.qb-e2e.test", "beta.qb-e2e.test"),
                 settings=None, handlers=None, downloads_folder=None, devtools_port=True,
                 files=None, start_args=()):
        if not os.environ.get("DISPLAY"):
            skip("no display: run through tools/test, which provides one")
        if not shutil.which("xdotool") or not shutil.which("import"):
            skip("xdotool and ImageMagick are needed")
        if not os.path.exists(exe):
            skip(f"{exe} is not built")
        if not chromium_available():
            skip("no Chromium to run the engine")
        self.exe = exe
        self.probe_exe = probe_exe
        self.root = tempfile.mkdtemp(prefix="qb-e2e-")
        self.local_appdata = os.path.join(self.root, "Local")
        os.makedirs(self.local_appdata)
        self.data = os.path.join(self.local_appdata, "QuellisBrowser")
        self.site = Site(pages or {}, redirects or {}, handlers)
        # The user's Downloads folder for the session (posix path), or the prefix's own.
        self.downloads_folder = downloads_folder
        self.saved_downloads_folder = None
        self.hosts = hosts
        self.devtools_port_wanted = devtools_port
        self.process = None
        self.window = None
        self.origin = None
        # The command line's arguments after the program, for the first start.
        self.start_args = tuple(start_args)
        if settings or files:
            os.makedirs(self.data)
        if settings:
            lines = ["[General]"] + [f"{k}={v}" for k, v in settings.items()]
            with open(os.path.join(self.data, "settings.ini"), "w") as f:
                f.write("\r\n".join(lines) + "\r\n")
        # Files of the data folder as an earlier run left them (name -> UTF-8 text).
        for name, text in (files or {}).items():
            with open(os.path.join(self.data, name), "w", encoding="utf-8", newline="") as f:
                f.write(text)

    # Wine paths of the session's folders.
    @staticmethod
    def wine_path(posix):
        return "Z:" + posix.replace("/", "\\")

    def _reg(self, *args):
        return subprocess.run(["wine", "reg", *args], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=60)

    def _reg_value(self, key, name):
        """The value's data as stored, or None when it is not set."""
        out = self._reg("query", key, "/v", name).stdout
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[0] == name:
                return parts[2]
        return None

    def start(self):
        self._reg("add", SHELL_FOLDERS, "/v", "Local AppData", "/t", "REG_EXPAND_SZ", "/d",
                  self.wine_path(self.local_appdata), "/f")
        if self.downloads_folder:
            self.saved_downloads_folder = self._reg_value(SHELL_FOLDERS, DOWNLOADS_FOLDER_ID)
            self._reg("add", SHELL_FOLDERS, "/v", DOWNLOADS_FOLDER_ID, "/t", "REG_EXPAND_SZ",
                      "/d", self.wine_path(self.downloads_folder), "/f")
        env = dict(os.environ)
        rules = ",".join(f"MAP {h} 127.0.0.1:{self.site.port}" for h in self.hosts)
        env["WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"] = f"\"--host-resolver-rules={rules}\""
        if self.devtools_port_wanted:
            # The engine keeps DevTools on its private pipe; the test asks for a port of its own
            # to look into the pages, as a developer would.
            env["WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"] += " --remote-debugging-port=0"
        self.log = open(os.path.join(self.root, "browser.log"), "w")
        self.started_at = time.monotonic()
        # Later starts run in the same environment, as a user's starts would.
        self.env = env
        self.process = subprocess.Popen(["wine", self.exe, *self.start_args], env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.window = wait_for(lambda: self._main_window(), 60, "the main window")
        return self

    def _main_window(self):
        for w in find_windows(MAIN_TITLE):
            if window_name(w).startswith(MAIN_TITLE):
                x, y, width, height = window_geometry(w)
                if width >= 600:
                    return w
        return None

    def close_down(self):
        """Ends the session whatever state it is in and restores the shell folder."""
        try:
            if self.process and self.process.poll() is None:
                self.process.kill()
                with contextlib.suppress(subprocess.TimeoutExpired):
                    self.process.wait(10)
            self._kill_session_chromium()
        finally:
            self._reg("add", SHELL_FOLDERS, "/v", "Local AppData", "/t", "REG_EXPAND_SZ", "/d",
                      DEFAULT_LOCAL_APPDATA, "/f")
            if self.downloads_folder:
                if self.saved_downloads_folder is None:
                    self._reg("delete", SHELL_FOLDERS, "/v", DOWNLOADS_FOLDER_ID, "/f")
                else:
                    self._reg("add", SHELL_FOLDERS, "/v", DOWNLOADS_FOLDER_ID, "/t",
                              "REG_EXPAND_SZ", "/d", self.saved_downloads_folder, "/f")
            self.site.close()
            if os.environ.get("QB_E2E_KEEP"):
                log(f"kept {self.root}")
            else:
                shutil.rmtree(self.root, ignore_errors=True)

    def session_chromium(self):
        """Chromium processes whose profile lies in this session's data folder."""
        found = []
        for pid in chromium_pids():
            with contextlib.suppress(OSError):
                cmdline = open(f"/proc/{pid}/cmdline", "rb").read().decode(errors="replace")
                if self.root in cmdline:
                    found.append(pid)
        return found

    def engine_pids(self, incognito=False):
        """Main Chromium processes of the session's normal (or incognito) profile."""
        folder = os.path.join(self.data, "WebView2-Incognito" if incognito else "WebView2")
        found = []
        for pid in self.session_chromium():
            with contextlib.suppress(OSError):
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    args = f.read().decode(errors="replace").split("\0")
                if os.path.basename(args[0]) not in ("chromium", "chrome"):
                    continue
                if f"--user-data-dir={folder}" in args and \
                        not any(a.startswith("--type=") for a in args):
                    found.append(pid)
        return sorted(found)

    def engine_pid(self, incognito=False):
        """The main Chromium process of the session's normal (or incognito) profile, or None."""
        pids = self.engine_pids(incognito)
        return pids[0] if pids else None

    def start_again(self, *args):
        """A later start of the browser on the session's profile, as a user would make it;
        returns the process."""
        return subprocess.Popen(["wine", self.exe, *args], env=getattr(self, "env", None),
                                stdin=subprocess.DEVNULL, stdout=self.log,
                                stderr=subprocess.STDOUT)

    def _kill_session_chromium(self):
        for pid in self.session_chromium():
            with contextlib.suppress(OSError):
                os.kill(pid, 9)

    # ---- geometry -------------------------------------------------------------------------

    def probe_lines(self):
        return subprocess.run(["wine", self.probe_exe], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=60).stdout.splitlines()

    def probe(self):
        """What the main window shows, read by the probe program."""
        return dict(line.split("=", 1) for line in self.probe_lines() if "=" in line)

    def tool_windows(self):
        """The browser's open tool windows by title, with their controls, read by the probe."""
        windows = {}
        for line in self.probe_lines():
            kind, _, value = line.partition("=")
            fields = value.split("\t")
            if kind == "tool":
                windows[fields[0]] = ToolWindow(fields[0], rect_of(fields[1]))
            elif kind == "control" and fields[0] in windows:
                windows[fields[0]].controls.append(
                    {"id": int(fields[1]), "class": fields[2], "rect": rect_of(fields[3]),
                     "visible": fields[4] == "1", "text": "\t".join(fields[5:])})
            elif kind == "rows" and fields[0] in windows:
                window = windows[fields[0]]
                window.row_height, window.selected = int(fields[1]), int(fields[2])
                window.rows = fields[3:]
        return windows

    def wait_tool_window(self, title, timeout=20):
        return wait_for(lambda: self.tool_windows().get(title), timeout, f"the {title!r} window")

    def move_tool_window(self, title, x, y):
        """Moves a tool window's frame to (x, y) on the screen, as dragging its caption would."""
        window = wait_for(lambda: [w for w in find_windows(title) if window_name(w) == title],
                          10, f"the X window of {title!r}")[0]
        xdotool("windowmove", "--sync", window, x, y, check=False)
        return wait_for(lambda: (lambda t: t and abs(t.rect[0] - x) < 20 and t)(
            self.tool_windows().get(title)), 10, f"{title!r} at its new place")

    def wait_tool_window_gone(self, title, timeout=20):
        wait_for(lambda: title not in self.tool_windows(), timeout, f"the {title!r} window to go")

    def client_origin(self):
        if not self.origin:
            x, y = self.probe()["client_origin"].split(",")
            self.origin = (int(x), int(y))
        return self.origin

    def client_size(self):
        width, height = self.probe()["client_size"].split(",")
        return int(width), int(height)

    def click(self, cx, cy):
        ox, oy = self.client_origin()
        xdotool("mousemove", ox + cx, oy + cy)
        time.sleep(0.1)
        xdotool("click", 1)

    # ---- clicks on the browser's own windows ----------------------------------------------

    def click_screen(self, x, y, count=1):
        xdotool("mousemove", x, y)
        time.sleep(0.15)
        xdotool("click", "--repeat", count, "--delay", 80, 1)

    def click_control(self, control, count=1):
        x, y, width, height = control["rect"]
        self.click_screen(x + width // 2, y + height // 2, count)

    def click_row(self, window, row, count=1):
        """Clicks a row of the window's list box (double-clicks with count=2)."""
        x, y, width, _ = window.control(cls="ListBox")["rect"]
        self.click_screen(x + width // 3, y + 2 + row * window.row_height + window.row_height // 2,
                          count)

    def choose_in_combo(self, combo, item):
        """Opens a drop-down list box with a click and clicks one of its items."""
        self.click_control(combo)
        dropdown = wait_for(lambda: self.probe().get("dropdown"), 10, "the drop-down list")
        rect, item_height = dropdown.split("\t")
        x, y, width, _ = rect_of(rect)
        self.click_screen(x + width // 2, y + item * int(item_height) + int(item_height) // 2)

    def choose_from_main_menu(self, label):
        """Opens the main menu with a click on its button and clicks the item with that label."""
        width, _ = self.client_size()
        self.activate()
        self.click(width - 44 + 18, 62)
        rect = wait_for(lambda: self.probe().get("popup_menu_rect"), 15, "the main menu")
        time.sleep(0.3)  # painted
        x, y = menu_item_centre(screenshot(f"{self.root}/menu.png"), rect_of(rect), MAIN_MENU,
                                label)
        self.click_screen(x, y)
        wait_for(lambda: self.probe()["popup_menu"] == "0", 15, "the menu to close")

    def activate(self):
        xdotool("windowactivate", "--sync", self.window, check=False)
        xdotool("windowfocus", "--sync", self.window, check=False)

    def type_address(self, text):
        self.click(300, 62)
        time.sleep(0.2)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "20", text)
        xdotool("key", "Return")

    def caption(self):
        return window_name(self.window)

    # ---- data ---------------------------------------------------------------------------

    def history(self):
        path = os.path.join(self.data, "history.txt")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as f:
            return [tuple(line.split("\t", 1)) for line in f.read().splitlines() if line]

    def shared_files(self):
        """The data folder and what the browser keeps in it (the engines' folders included, not
        what they hold, which is the engine's own) that give the group or others any access, as
        (name, mode) pairs."""
        found = []
        for path in [self.data] + [os.path.join(self.data, n) for n in os.listdir(self.data)]:
            mode = os.stat(path).st_mode & 0o777
            if mode & 0o077:
                found.append((os.path.relpath(path, self.local_appdata), oct(mode)))
        return found

    def devtools_port(self, incognito=False):
        path = os.path.join(self.data, "WebView2-Incognito" if incognito else "WebView2",
                            "DevToolsActivePort")
        with contextlib.suppress(OSError, ValueError, IndexError):
            return int(open(path).read().split()[0])
        return None

    def pages(self):
        port = self.devtools_port()
        if not port:
            return []
        with contextlib.suppress(OSError, ValueError):
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as r:
                return [t for t in json.load(r) if t.get("type") == "page"]
        return []

    def evaluate_in_page(self, url_prefix, expression):
        """Evaluates in the first page whose address starts with url_prefix."""
        for page in self.pages():
            if page.get("url", "").startswith(url_prefix):
                tools = DevTools(page["webSocketDebuggerUrl"])
                try:
                    return tools.evaluate(expression)
                finally:
                    tools.close()
        return None

    def crash_page(self, url_prefix):
        """Ends the renderer of the first page whose address starts with url_prefix, as a
        crash would; false when there is no such page."""
        for page in self.pages():
            if page.get("url", "").startswith(url_prefix):
                tools = DevTools(page["webSocketDebuggerUrl"])
                try:
                    # No answer comes: the page's process is gone before it could send one.
                    tools._send(json.dumps({"id": 1, "method": "Page.crash", "params": {}}))
                    time.sleep(0.5)
                finally:
                    tools.close()
                return True
        return False

    def wait_exit(self, timeout):
        with contextlib.suppress(subprocess.TimeoutExpired):
            return self.process.wait(timeout)
        return None


def rect_of(text):
    return tuple(int(v) for v in text.split(","))


class ToolWindow:
    """One of the browser's tool windows as the probe saw it (screen coordinates)."""

    def __init__(self, title, rect):
        self.title = title
        self.rect = rect  # client area
        self.controls = []
        self.rows = []
        self.row_height = 0
        self.selected = -1

    def control(self, text=None, id=None, cls=None, index=0):
        found = [c for c in self.controls
                 if (text is None or c["text"] == text) and (id is None or c["id"] == id)
                 and (cls is None or c["class"] == cls)]
        if len(found) <= index:
            raise AssertionError(f"{self.title!r} has no control {text or id or cls!r}: "
                                 f"{self.controls}")
        return found[index]


# The main menu's items, section by section between its separators.
MAIN_MENU = [
    ["Back", "Forward"],
    ["Bookmark this page", "New tab", "New incognito tab", "Find in page", "Save page as\u2026",
     "Print\u2026"],
    ["Ad Block", "Bookmarks", "History", "Downloads", "Tabs", "Desktop Mode", "Full screen", "Theme",
     "Settings", "Run JavaScript"],
    ["Clear Cache", "Clear History"],
    ["About Quellis Browser", "Donation", "Exit"],
]


def menu_item_centre(shot, rect, sections, label):
    """Where an item of an open popup menu is, found from its picture: the border and the
    separators are the rows that one colour crosses almost whole; the items share the height
    the sections between those lines have in common."""
    x, y, width, height = rect
    pixels = read_region(shot, x, y, width, height)
    background = pixels[height // 2][width - 3]
    lines = []
    for row, line in enumerate(pixels):
        inner = line[3:width - 3]
        colour = max(set(inner), key=inner.count)
        if colour != background and inner.count(colour) >= 0.8 * len(inner):
            if not lines or row > lines[-1] + 1:
                lines.append(row)
    if len(lines) != len(sections) + 1:
        raise AssertionError(f"menu lines at {lines}, expected {len(sections) + 1}")
    counts = [len(s) for s in sections]
    spans = [b - a for a, b in zip(lines, lines[1:])]
    mean_n = sum(counts) / len(counts)
    mean_d = sum(spans) / len(spans)
    item_height = (sum((n - mean_n) * (d - mean_d) for n, d in zip(counts, spans))
                   / sum((n - mean_n) ** 2 for n in counts))
    for k, section in enumerate(sections):
        if label in section:
            top = lines[k] + (spans[k] - counts[k] * item_height) / 2
            return x + width // 2, y + round(top + (section.index(label) + 0.5) * item_height)
    raise AssertionError(f"no menu item {label!r}")


@contextlib.contextmanager
def session(**kwargs):
    if len(sys.argv) < 3:
        skip("usage: <script> QuellisBrowser.exe qb_e2e_probe.exe")
    browser = Browser(sys.argv[1], sys.argv[2], **kwargs)
    try:
        browser.start()
        yield browser
    except AssertionError:
        with contextlib.suppress(Exception):
            shot = screenshot(os.path.join(tempfile.gettempdir(),
                                           f"qb-e2e-failure-{os.getpid()}.png"))
            log(f"screenshot at failure: {shot}")
        raise
    finally:
        browser.close_down()
