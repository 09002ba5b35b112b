"""The runs the web player scenarios share: the sample book published with
the web player, the test prefix's browser setting (a script that records the
address instead of opening it), the page fetched over HTTP, the movie played
in headless Chromium (reading.py reads the book there), and the notice in
the window."""
import re
import socket
import subprocess
import time
import urllib.error
import urllib.request
from pathlib import Path

from harness import books, screen
from harness.chromium import Chromium
from harness.picture import Picture, near

from . import flows, reading

BROWSER_KEY = r"HKCU\Software\Wine\WineBrowser"
HTTP_HANDLER_KEY = r"HKCR\http\shell\open\command"
WINE_HTTP_HANDLER = r'"C:\windows\system32\winebrowser.exe" "%1"'
NO_HTTP_HANDLER = r'"C:\qbe2e\bin\no-such-browser.exe" "%1"'   # the shell's open call fails
RECORDER = Path(__file__).resolve().parent.parent / "harness" / "record-url"
EMULATOR = Path("web-player") / "node_modules" / "@ruffle-rs" / "ruffle"   # in the build folder
URL_PATTERN = re.compile(r"^http://127\.0\.0\.1:(\d+)/([0-9a-f]{32})/quirebook-web/index\.html$")
TITLE = "Quirebook sample book"
CLOSING_LINE = "Closing this window closes the book."


def notice_lines(title, browser_started=True):
    """What the notice says of the book of this title."""
    if browser_started:
        return [f"{title} is open in your web browser.", CLOSING_LINE]
    return [f"No web browser could be started to open {title}.",
            "To read it, open this address in your web browser by hand.", CLOSING_LINE]


NOTICE_LINES = notice_lines(TITLE)
NOTICE_BUTTONS = ["Copy address", "Open it again"]
NO_PLAYER_LINE = "This book needs the Flash Player, which is not installed on this computer."
EMPTY_HOST = (255, 255, 255)         # the host without a control: the window colour
ES_READONLY = 0x0800

# The stage of a movie without its book (a projector's movie alone), scaled
# to show all: where a stage point lands in the window.
STAGE = (800, 600)
BACKGROUND = reading.BACKGROUND
TURN_TIMEOUT = 20                    # s, guards against a stage that never draws
VIEWPORT = reading.VIEWPORT          # wider than the stage: margins left and right
LOAD_TIMEOUT = reading.LOAD_TIMEOUT
LOADED = reading.LOADED              # the emulator has loaded the movie


# --- the book and the prefix --------------------------------------------------

_published = {}


def web_book(ctx, check, source=None, name="WebSample", found=False):
    """The book folder source (default samples/book) published with the web
    player as name.exe, once per run; None when the emulator is not
    installed. found: qbpublish finds the emulator itself (beside it in a
    bundle) instead of being given the build's."""
    exe = ctx.book(name + ".exe")
    if exe not in _published:
        emulator = ctx.build / EMULATOR
        if not found and not check.true("web emulator installed", (emulator / "ruffle.js").exists(),
                                        f"{emulator} (./dev installs it)"):
            return None
        option = "--web-player" if found else f"--web-player={emulator}"
        r = subprocess.run([str(ctx.qbpublish), option, "--title", TITLE,
                            str(ctx.player), str(source or ctx.root / "samples" / "book"), str(exe)],
                           capture_output=True, timeout=120)
        if not check.eq("qbpublish --web-player exit code", r.returncode, 0):
            check.fail(r.stderr.decode(errors="replace"))
            return None
        _, payload, _ = books.split(exe.read_bytes())
        _published[exe] = flows.Book(exe, ctx.wine.win(exe), payload)
    return _published[exe]


def record_browser(ctx, name):
    """Points the prefix's browser at the recording script (and the system's
    handler for http at Wine's browser, as Wine sets it up); gives the file
    it will write (emptied now)."""
    ctx.wine.reg_add(BROWSER_KEY, "Browsers", str(RECORDER))
    ctx.wine.reg_add(HTTP_HANDLER_KEY, None, WINE_HTTP_HANDLER)
    log = ctx.work / "logs" / f"browser-{name}.log"
    if log.exists():
        log.unlink()
    return log


def urls(log):
    return log.read_text().splitlines() if log.exists() else []


# --- HTTP ---------------------------------------------------------------------

_direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def fetch(url):
    """(status, content type, body); status None when nothing answers."""
    try:
        with _direct.open(url, timeout=10) as r:
            return r.status, r.headers.get("Content-Type"), r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers.get("Content-Type"), e.read()
    except (urllib.error.URLError, ConnectionError, TimeoutError):
        return None, None, b""


class StalledDownload:
    """A download of the book's largest web player file that reads its first
    bytes and then stops reading: the server is left sending, with the file
    open, until it is stopped. Windows deletes no open file, so the working
    folder goes on closing only when the server has stopped before."""

    def __init__(self, url, payload):
        members = books.stored_members(payload)
        name, (data, _, _) = max(((n, m) for n, m in members.items()
                                  if n.startswith("quirebook-web\\") and m[0]), key=lambda item: len(item[1][0]))
        self.size = len(data)
        port = int(URL_PATTERN.match(url).group(1))
        path = url.split(f":{port}", 1)[1].replace("index.html", name.rpartition("\\")[2])
        self.socket = socket.socket()
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)   # before connecting: a small window
        self.socket.settimeout(10)
        self.socket.connect(("127.0.0.1", port))
        self.socket.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        self.received = self.socket.recv(4096)

    def started(self):
        return self.received.startswith(b"HTTP/1.1 200")

    def finish(self):
        """Reads what is left until the server ends the connection; gives the
        body's length, short of the file's when the server cut it off."""
        data = self.received
        try:
            while len(data) < self.size + 4096:
                chunk = self.socket.recv(1 << 16)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        finally:
            self.socket.close()
        return len(data.partition(b"\r\n\r\n")[2])


def check_served(check, url, payload):
    """The page, the movie and a guessed address, as the server answers them."""
    members = books.stored_members(payload)
    status, kind, body = fetch(url)
    check.eq("page status", status, 200)
    check.eq("page type", kind, "text/html; charset=utf-8")
    check.true("page is the published index.html", body == members["quirebook-web\\index.html"][0])
    check.true("page title", f"<title>{TITLE}</title>".encode() in body, body[:300])
    movie = url.replace("quirebook-web/index.html", "main.swf")
    status, kind, body = fetch(movie)
    check.eq("movie status", status, 200)
    check.true("movie is the book's main.swf", body == members["main.swf"][0])
    port, prefix = URL_PATTERN.match(url).groups()
    status, _, _ = fetch(url.replace(prefix, "0" * 32))
    check.eq("status under another prefix", status, 404)


# --- the browser ----------------------------------------------------------------

def stage_to_page(point):
    """Where a stage point lands when the stage is scaled to fit the
    viewport with its proportions kept and centred."""
    scale = min(VIEWPORT[0] / STAGE[0], VIEWPORT[1] / STAGE[1])
    left = (VIEWPORT[0] - STAGE[0] * scale) / 2
    top = (VIEWPORT[1] - STAGE[1] * scale) / 2
    return left + point[0] * scale, top + point[1] * scale


def movie_shows(check, url, shot):
    """Loads the page and judges the stage of a movie that loads nothing
    (no pages, no title): the emulator read it, and its background fills the
    window (the stage, and the margins beside a stage scaled to show all)."""
    with Chromium() as browser:
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": VIEWPORT[0], "height": VIEWPORT[1], "deviceScaleFactor": 1, "mobile": False})
        if not check.eq("page load error", browser.navigate(url), ""):
            return
        if not check.true("movie loaded in the emulator", browser.wait_for(reading.LOADED, LOAD_TIMEOUT),
                          "console: " + " | ".join(browser.console[-5:])):
            return
        metadata = browser.evaluate("document.getElementById('book').ruffle().metadata")
        check.eq("stage the emulator read", (metadata or {}).get("width"), STAGE[0])
        deadline = time.monotonic() + TURN_TIMEOUT
        picture = last_picture(browser)
        while not near(picture.at(*stage_to_page((20, 20))), BACKGROUND) and time.monotonic() < deadline:
            time.sleep(0.1)
            picture = last_picture(browser)
    Path(shot).parent.mkdir(parents=True, exist_ok=True)
    Path(shot).write_bytes(picture.png)
    for x, y in (stage_to_page((20, 20)), (2, VIEWPORT[1] // 2), (VIEWPORT[0] - 3, VIEWPORT[1] // 2)):
        got = picture.at(x, y)
        check.true(f"the movie's background at ({x}, {y})", near(got, BACKGROUND), f"got {got}")


def last_picture(browser):
    return Picture(browser.screenshot())


# --- the page once the window is closed -------------------------------------------

CLOSED_TEXT = ("(() => { const b = document.getElementById('quirebook-closed');"
               " return b ? b.innerText : null; })()")
CLOSED_COVERS = ("(() => { const r = document.getElementById('quirebook-closed').getBoundingClientRect();"
                 " return [r.left, r.top, r.width, r.height]; })()")
CLOSED_WORDS = ["This book was closed.", "start the book's .exe file again"]
WATCH_TIMEOUT = 20      # s, guards against a page that never asks its server
CLOSED_TIMEOUT = 20     # s, guards against a page that never notices


def questions(browser, url):
    """How often the page asked its server whether it still serves it."""
    browser.pump()
    return sum(1 for method, address in browser.sent if method == "HEAD" and address == url)


def open_page(url):
    """A browser on the page, once its script has asked the server the first
    time; the caller closes it."""
    browser = Chromium()
    try:
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": VIEWPORT[0], "height": VIEWPORT[1], "deviceScaleFactor": 1, "mobile": False})
        error = browser.navigate(url)
        deadline = time.monotonic() + WATCH_TIMEOUT
        while not error and not questions(browser, url) and time.monotonic() < deadline:
            time.sleep(0.1)
        return browser, error
    except Exception:
        browser.close()
        raise


def check_closed_page(check, browser, shot):
    """The page says over the book that it was closed and how to open it again."""
    shown = browser.wait_for(CLOSED_TEXT + " !== null", CLOSED_TIMEOUT)
    if not check.true("the open page says that the book was closed", shown,
                      "console: " + " | ".join(browser.console[-5:])):
        return
    text = browser.evaluate(CLOSED_TEXT) or ""
    for words in CLOSED_WORDS:
        check.true(f"it says {words!r}", words in text, text)
    check.eq("it covers the page", browser.evaluate(CLOSED_COVERS), [0, 0, VIEWPORT[0], VIEWPORT[1]])
    Path(shot).parent.mkdir(parents=True, exist_ok=True)
    Path(shot).write_bytes(browser.screenshot())


# --- the window -----------------------------------------------------------------

def children(state, cls):
    return [c for c in (state or {}).get("children", []) if c["class"].lower() == cls.lower()]


def centre(rect):
    return (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2


def check_notice(check, ctx, state, lines, address=None, buttons=()):
    """The lines one below the other, then the address (in a read-only edit
    box) and the buttons, all visible inside the panel, centred across it
    (the row of the address and the buttons as a whole) and, together, down
    it, drawn over the empty player area. Gives the buttons by their text."""
    panels = children(state, "TPanel")
    notices = children(state, "TNotice")
    statics = sorted(children(state, "Static"), key=lambda c: c["rect"][1])
    edits = children(state, "Edit")
    pushes = sorted(children(state, "Button"), key=lambda c: (c["rect"][1], c["rect"][0]))
    if not (check.eq("panels", len(panels), 1) and check.eq("notices", len(notices), 1) and
            check.eq("lines of the notice", [c["title"] for c in statics], list(lines)) and
            check.eq("address box", [c["title"] for c in edits], [address] if address else []) and
            check.eq("buttons", [c["title"] for c in pushes], list(buttons))):
        return None
    panel = panels[0]["rect"]
    check.eq("notice fills the panel", notices[0]["rect"], panel)
    if edits:
        check.true("the address box is read-only", edits[0]["style"] & ES_READONLY, hex(edits[0]["style"]))
    row = edits + pushes
    for item in statics + row:
        what = item["title"]
        rect = item["rect"]
        check.true(f"{what!r} visible", item["visible"])
        check.true(f"{what!r} inside the panel", panel[0] <= rect[0] and rect[2] <= panel[2] and
                   panel[1] <= rect[1] and rect[3] <= panel[3], f"{rect} in {panel}")
    for item in statics:
        check.true(f"{item['title']!r} centred across the panel",
                   abs(centre(item["rect"])[0] - centre(panel)[0]) <= 1, f"{item['rect']} in {panel}")
    for above, below in zip(statics, statics[1:] + row[:1]):
        check.true(f"{above['title']!r} above {below['title']!r}", above["rect"][3] <= below["rect"][1])
    if row:
        left, right = min(c["rect"][0] for c in row), max(c["rect"][2] for c in row)
        check.true("the address and the buttons centred across the panel",
                   abs((left + right) / 2 - centre(panel)[0]) <= 1, f"{left}..{right} in {panel}")
    items = statics + row
    top, bottom = min(c["rect"][1] for c in items), max(c["rect"][3] for c in items)
    check.true("centred down the panel",
               abs((top + bottom) / 2 - centre(panel)[1]) <= 1, f"{top}..{bottom} in {panel}")
    corner = screen.colour_at(ctx.wine.display.name, panel[0] + 5, panel[1] + 5)
    check.true("the notice covers the empty player area", corner != EMPTY_HOST, f"colour {corner}")
    return {c["title"]: c for c in pushes}


def click(ctx, rect):
    x, y = centre(rect)
    subprocess.run(["xdotool", "mousemove", str(int(x)), str(int(y)), "click", "1"],
                   env=dict(ctx.wine.env), check=True, timeout=30)


def no_notice(check, state):
    check.eq("notice windows", len(children(state, "TNotice")), 0)
    texts = [c["title"] for c in children(state, "Static") + children(state, "Button") + children(state, "Edit")]
    check.eq("text and button windows", texts, [])
