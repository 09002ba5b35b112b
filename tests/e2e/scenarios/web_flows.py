"""The runs the web player scenarios share: the sample book published with
the web player, the test prefix's browser setting (a script that records the
address instead of opening it), the page fetched over HTTP, the movie played
in headless Chromium and judged by its pixels, and the notice in the window."""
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

from . import flows

BROWSER_KEY = r"HKCU\Software\Wine\WineBrowser"
RECORDER = Path(__file__).resolve().parent.parent / "harness" / "record-url"
EMULATOR = Path("web-player") / "node_modules" / "@ruffle-rs" / "ruffle"   # in the build folder
URL_PATTERN = re.compile(r"^http://127\.0\.0\.1:(\d+)/([0-9a-f]{32})/quirebook-web/index\.html$")
NOTICE_LINE = "This book is open in your web browser."
NOTICE_BUTTON = "Open it again"
NO_PLAYER_LINE = "This book needs the Flash Player, which is not installed on this computer."
EMPTY_HOST = (255, 255, 255)         # the host without a control: the window colour
TITLE = "Quirebook sample book"

# The sample book's movie (samples/movie) on its 800 x 600 stage: where
# things stand, in stage pixels.
STAGE = (800, 600)
BACKGROUND = (0x3A, 0x6E, 0xA5)
BUTTON = (0xE8, 0xA3, 0x17)
STAGE_POINTS = [
    ((20, 20), BACKGROUND, "background"),
    ((80, 244), BUTTON, "previous button"),
    ((720, 244), BUTTON, "next button"),
]
NEXT = (720, 268)                    # the next button's centre
PAGE = (200, 110, 400, 300)          # left, top, width and height of the page on show
PAPER = (310, 90)                    # a point of every page image with nothing but paper
PAPER_LEFT = (90, 270)               # another, in the left half: a turn folds from the right
PAGE_CORNER = (590, 400)             # the lower right corner of the page, where a drag starts
DRAG_TO = (250, 400)
TITLE_BAND = (100, 24, 700, 58)      # where the book's title stands
TURN_TIMEOUT = 20                    # s, guards against a page that never turns
VIEWPORT = (1280, 720)               # wider than the stage: margins left and right
LOAD_TIMEOUT = 60                    # s, guards against a page that never loads


# --- the book and the prefix --------------------------------------------------

_published = {}


def web_book(ctx, check, found=False):
    """samples/book published with the web player, once per run; None when
    the emulator is not installed. found: qbpublish finds the emulator
    itself (beside it in a bundle) instead of being given the build's."""
    exe = ctx.book("WebSample.exe")
    if exe not in _published:
        emulator = ctx.build / EMULATOR
        if not found and not check.true("web emulator installed", (emulator / "ruffle.js").exists(),
                                        f"{emulator} (./dev installs it)"):
            return None
        option = "--web-player" if found else f"--web-player={emulator}"
        r = subprocess.run([str(ctx.qbpublish), option, "--title", TITLE,
                            str(ctx.player), str(ctx.root / "samples" / "book"), str(exe)],
                           capture_output=True, timeout=120)
        if not check.eq("qbpublish --web-player exit code", r.returncode, 0):
            check.fail(r.stderr.decode(errors="replace"))
            return None
        _, payload, _ = books.split(exe.read_bytes())
        _published[exe] = flows.Book(exe, ctx.wine.win(exe), payload)
    return _published[exe]


def record_browser(ctx, name):
    """Points the prefix's browser at the recording script; gives the file
    it will write (emptied now)."""
    ctx.wine.reg_add(BROWSER_KEY, "Browsers", str(RECORDER))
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

LOADED = ("(() => { const p = document.getElementById('book');"
          " return !!(p && p.ruffle && p.ruffle().readyState === 2 && p.ruffle().metadata); })()")


def stage_to_page(point):
    """Where a stage point lands when the stage is scaled to fit the
    viewport with its proportions kept and centred."""
    scale = min(VIEWPORT[0] / STAGE[0], VIEWPORT[1] / STAGE[1])
    left = (VIEWPORT[0] - STAGE[0] * scale) / 2
    top = (VIEWPORT[1] - STAGE[1] * scale) / 2
    return left + point[0] * scale, top + point[1] * scale


def page_colour(payload, n, members=None):
    """The paper colour of page n's image, read from the published book (or
    from members, what stored_members gives)."""
    members = books.stored_members(payload) if members is None else members
    png = members[f"content\\pages\\page{n:02d}.png"][0]
    return Picture(png).at(*PAPER)


def play_in_chromium(check, url, payload, shots=(), members=None, book=None, origin="http://127.0.0.1:"):
    """Loads the page in a browser as a reader's runs (default autoplay
    policy, software graphics, nothing dismissed) and reads the book: page 1
    shows, the first click on "next" turns to page 2, the Right key to page
    3, a drag of the page's corner to page 4. Saves the screenshots of pages
    1, 2, ... in the files shots names. Gives the pictures of the pages seen.
    A book that is no payload gives its files as members, the address of its
    folder as book and the origin no request may leave."""
    colours = [page_colour(payload, n, members) for n in range(1, 5)]
    check.true("the pages' colours tell them apart",
               all(not near(a, b) for i, a in enumerate(colours) for b in colours[i + 1:]), str(colours))
    seen = []
    with Chromium() as browser:
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": VIEWPORT[0], "height": VIEWPORT[1], "deviceScaleFactor": 1, "mobile": False})
        error = browser.navigate(url)
        if not check.eq("page load error", error, ""):
            return seen
        if not check.true("movie loaded in the emulator", browser.wait_for(LOADED, LOAD_TIMEOUT),
                          "console: " + " | ".join(browser.console[-5:])):
            return seen
        check.eq("page title in the browser", browser.evaluate("document.title"), TITLE)
        metadata = browser.evaluate("document.getElementById('book').ruffle().metadata")
        check.eq("stage the emulator read", (metadata or {}).get("width"), STAGE[0])
        steps = [("page 1 at the start", None),
                 ("page 2 after the first click on next", lambda: browser.click(*stage_to_page(NEXT))),
                 ("page 3 after the Right key", lambda: browser.key("ArrowRight", 39)),
                 ("page 4 after a drag of the page corner",
                  lambda: browser.drag(stage_to_page(PAGE_CORNER), stage_to_page(DRAG_TO)))]
        for (what, act), colour in zip(steps, colours):
            if act:
                act()
            picture = showing(browser, colour)
            if not check.true(what, picture is not None,
                              f"paper colour {page_paper(last_picture(browser))}, want {colour}"):
                break
            seen.append(picture)
            if len(seen) <= len(shots):
                Path(shots[len(seen) - 1]).parent.mkdir(parents=True, exist_ok=True)
                Path(shots[len(seen) - 1]).write_bytes(picture.png)
        browser.pump()
        requests = list(browser.requests)
    if seen:
        check_drawing(check, seen[0])
    check_requests(check, url, requests, book, origin)
    return seen


def movie_shows(check, url, shot):
    """Loads the page and judges the stage of a movie that loads nothing
    (no pages, no title): the emulator read it, and its background fills the
    stage and, scaled to show all, the margins beside it."""
    with Chromium() as browser:
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": VIEWPORT[0], "height": VIEWPORT[1], "deviceScaleFactor": 1, "mobile": False})
        if not check.eq("page load error", browser.navigate(url), ""):
            return
        if not check.true("movie loaded in the emulator", browser.wait_for(LOADED, LOAD_TIMEOUT),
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


def page_paper(picture, point=PAPER):
    x, y = stage_to_page((PAGE[0] + point[0], PAGE[1] + point[1]))
    return picture.at(x, y)


def last_picture(browser):
    return Picture(browser.screenshot())


def showing(browser, colour):
    """A screenshot once the page of this paper colour is on show (a turn
    takes a few frames); None when it never comes."""
    deadline = time.monotonic() + TURN_TIMEOUT
    while time.monotonic() < deadline:
        picture = Picture(browser.screenshot())
        # Both halves: the page is on show once its turn is over.
        if near(page_paper(picture), colour) and near(page_paper(picture, PAPER_LEFT), colour):
            return picture
        time.sleep(0.1)
    return None


def check_drawing(check, picture):
    check.eq("screenshot size", (picture.width, picture.height), VIEWPORT)
    for point, colour, what in STAGE_POINTS:
        x, y = stage_to_page(point)
        got = picture.at(x, y)
        check.true(f"{what} at stage {point}", near(got, colour), f"got {got}, want {colour}")
    # ShowAll: the margins beside the stage carry the movie's background.
    for x in (2, VIEWPORT[0] - 3):
        got = picture.at(x, VIEWPORT[1] // 2)
        check.true(f"margin at x={x}", near(got, BACKGROUND), f"got {got}")
    left, top = stage_to_page(TITLE_BAND[:2])
    right, bottom = stage_to_page(TITLE_BAND[2:])
    white = picture.count(left, top, right, bottom, lambda c: min(c) >= 200)
    check.true("the title from content/book.xml is drawn (white pixels in its band)", white >= 150,
               f"{white} white pixels")


def check_requests(check, url, requests, book=None, origin="http://127.0.0.1:"):
    """The movie fetched its page list, pages and thumbnails from the book's
    folder, and nothing left 127.0.0.1 (or the origin given)."""
    book = book or url.replace("quirebook-web/index.html", "")
    wanted = ["content/book.xml", "content/pages/page01.png", "content/pages/page02.png",
              "content/pages/page03.png", "content/thumbs/thumb01.png"]
    for name in wanted:
        check.true(f"the movie fetched {name}", book + name in requests, f"{len(requests)} requests")
    outside = [r for r in requests if not r.startswith(origin) and not r.startswith(("data:", "blob:"))]
    check.eq(f"requests that left {origin}", outside, [])
    counts = {name: requests.count(book + name) for name in wanted[:2]}
    check.note("fetches: " + ", ".join(f"{n} x{c}" for n, c in counts.items()) + f"; {len(requests)} requests in all")


# --- the window -----------------------------------------------------------------

def children(state, cls):
    return [c for c in (state or {}).get("children", []) if c["class"].lower() == cls.lower()]


def centre(rect):
    return (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2


def check_notice(check, ctx, state, line=NOTICE_LINE, button=NOTICE_BUTTON):
    """The line (and the button, when one is wanted), visible and centred
    in the panel, drawn over the empty player area. Gives the button."""
    panels = children(state, "TPanel")
    notices = children(state, "TNotice")
    lines = [c for c in children(state, "Static") if c["title"] == line]
    buttons = [c for c in children(state, "Button") if c["title"] == button]
    if not (check.eq("panels", len(panels), 1) and check.eq("notices", len(notices), 1) and
            check.eq(f"lines {line!r}", len(lines), 1) and
            check.eq(f"buttons {button!r}", len(buttons), 1 if button else 0)):
        return None
    panel = panels[0]["rect"]
    check.eq("notice fills the panel", notices[0]["rect"], panel)
    items = [("line", lines[0])] + ([("button", buttons[0])] if button else [])
    for what, item in items:
        check.true(f"{what} visible", item["visible"])
        check.true(f"{what} centred across the panel",
                   abs(centre(item["rect"])[0] - centre(panel)[0]) <= 1, f"{item['rect']} in {panel}")
    top, bottom = lines[0]["rect"][1], items[-1][1]["rect"][3]
    if button:
        check.true("line above the button", lines[0]["rect"][3] <= buttons[0]["rect"][1])
    check.true("centred down the panel",
               abs((top + bottom) / 2 - centre(panel)[1]) <= 1, f"{top}..{bottom} in {panel}")
    corner = screen.colour_at(ctx.wine.display.name, panel[0] + 5, panel[1] + 5)
    check.true("the notice covers the empty player area", corner != EMPTY_HOST, f"colour {corner}")
    return buttons[0] if button else None


def click(ctx, rect):
    x, y = centre(rect)
    subprocess.run(["xdotool", "mousemove", str(int(x)), str(int(y)), "click", "1"],
                   env=dict(ctx.wine.env), check=True, timeout=30)


def no_notice(check, state):
    check.eq("notice windows", len(children(state, "TNotice")), 0)
    texts = [c["title"] for c in children(state, "Static") + children(state, "Button")]
    check.eq("text and button windows", texts, [])
