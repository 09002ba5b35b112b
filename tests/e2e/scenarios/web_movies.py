"""Books whose movies ask more of the web player than the sample book does,
built here from the test movies of tests/e2e/movies with Haxe and played
without a Flash control in Chromium as a reader's browser runs it (default
autoplay policy, software graphics, nothing dismissed): a movie whose whole
picture is made by BitmapData.draw with a filter must be drawn, and the
reader's first click must reach it; a movie that loads a text-layout
runtime library must get the copy the book carries beside it, and no
request may leave 127.0.0.1. The player's icon answers for the favicon."""
import shutil
import subprocess
import time

from harness import books
from harness.chromium import Chromium
from harness.picture import Picture, near
from harness.player import Player

from . import flows, scenario, web_flows

MOVIES = "tests/e2e/movies"          # under the source tree
STAGE = (800, 600)                   # every test movie's stage, in the sample book's blue
BACKGROUND = (0x3A, 0x6E, 0xA5)
DRAW_TIMEOUT = 20                    # s, guards against a picture that never comes

# Drawn.hx: a 200 x 200 square at the stage's centre, red, then green after
# the first click; its glow reaches about 24 pixels beyond its edges.
SQUARE = (400, 300)
SQUARE_COLOURS = [(0xD0, 0x30, 0x20), (0x20, 0xA0, 0x40)]
GLOW_POINT = (288, 300)              # 12 pixels left of the square
GLOW = (0xFF, 0xE0, 0x00)
CORNER = (20, 20)                    # background, far from the square

# LibraryUser.hx: a panel that takes the colour the library's class holds
# (Library.hx) once the library is loaded and run.
LIBRARY = "textLayout_2.0.0.232.swz"
PANEL = (400, 300)
LIBRARY_COLOUR = (0x30, 0xB0, 0x50)

HINT = "document.getElementById('book').shadowRoot.getElementById('hardware-acceleration-modal')"


def to_page(point):
    """Where a stage point lands in the viewport: scaled to fit, proportions
    kept, centred."""
    scale = min(web_flows.VIEWPORT[0] / STAGE[0], web_flows.VIEWPORT[1] / STAGE[1])
    left = (web_flows.VIEWPORT[0] - STAGE[0] * scale) / 2
    top = (web_flows.VIEWPORT[1] - STAGE[1] * scale) / 2
    return left + point[0] * scale, top + point[1] * scale


def compile_movie(ctx, check, source, out):
    """Builds tests/e2e/movies/SOURCE.hx into out as the books' movies are
    built: SWF version 10 on an 800 x 600 stage in the book's blue."""
    haxe = shutil.which("haxe")
    if not check.true("haxe installed", haxe is not None, "./dev build installs it"):
        return False
    r = subprocess.run([haxe, "--cwd", str(ctx.root / MOVIES), "-main", source, "-swf", str(out),
                        "-swf-version", "10", "-swf-header", "800:600:24:3A6EA5"],
                       capture_output=True, timeout=120)
    return check.true(f"haxe built {source}", r.returncode == 0,
                      f"exit code {r.returncode}: {r.stderr.decode(errors='replace')}")


def web_book(ctx, check, name, movie, libraries=()):
    """A book of the movie (and the libraries beside it, each (source,
    file name)), published with the web player; None when it cannot be."""
    book_dir = ctx.scratch(name)
    if not compile_movie(ctx, check, movie, book_dir / "main.swf"):
        return None
    for source, file_name in libraries:
        if not compile_movie(ctx, check, source, book_dir / file_name):
            return None
    emulator = ctx.build / web_flows.EMULATOR
    if not check.true("web emulator installed", (emulator / "ruffle.js").exists(),
                      f"{emulator} (./dev installs it)"):
        return None
    exe = ctx.book(name + ".exe")
    r = subprocess.run([str(ctx.qbpublish), f"--web-player={emulator}", "--title", name,
                        str(ctx.player), str(book_dir), str(exe)], capture_output=True, timeout=120)
    if not check.true("qbpublish --web-player published it", r.returncode == 0,
                      f"exit code {r.returncode}: {r.stderr.decode(errors='replace')}"):
        return None
    _, payload, _ = books.split(exe.read_bytes())
    return flows.Book(exe, ctx.wine.win(exe), payload)


def read_in_browser(ctx, check, book, name, read):
    """Plays the book without a control: the address the player hands to
    the browser is loaded in Chromium, read(browser) judges the movie; then
    the requests the page made and the favicon are judged."""
    log = web_flows.record_browser(ctx, name)
    player = Player(ctx, book.exe_win, ctx.mock_log(name), env={"QB_BROWSER_LOG": str(log)})
    if check.true("an address handed to the browser",
                  player.wait_until(lambda: web_flows.urls(log), flows.PLAY_TIMEOUT), flows.describe(player)):
        url = web_flows.urls(log)[0]
        if check.true("the address: loopback, a 128-bit prefix, the page", web_flows.URL_PATTERN.match(url), url):
            with Chromium() as browser:
                browser.call("Emulation.setDeviceMetricsOverride",
                             {"width": web_flows.VIEWPORT[0], "height": web_flows.VIEWPORT[1],
                              "deviceScaleFactor": 1, "mobile": False})
                if (check.eq("page load error", browser.navigate(url), "") and
                        check.true("movie loaded in the emulator",
                                   browser.wait_for(web_flows.LOADED, web_flows.LOAD_TIMEOUT),
                                   "console: " + " | ".join(browser.console[-5:]))):
                    read(browser, url)
                browser.pump()
                check_traffic(check, url, browser, book.payload)
    flows.close_and_finish(ctx, check, player)


def check_traffic(check, url, browser, payload):
    """Nothing left 127.0.0.1; the favicon the browser asked for was found,
    and the server's root answers with the icon the book carries."""
    outside = [r for r in browser.requests
               if not r.startswith("http://127.0.0.1:") and not r.startswith(("data:", "blob:"))]
    check.eq("requests that left 127.0.0.1", outside, [])
    icons = [(u, status) for u, status in browser.responses if u.endswith("/favicon.ico")]
    check.true("the browser fetched a favicon", icons, f"{len(browser.responses)} answers")
    check.eq("favicon answers that were not 200", [i for i in icons if i[1] != 200], [])
    root = web_flows.URL_PATTERN.sub(r"http://127.0.0.1:\1/favicon.ico", url)
    status, kind, body = web_flows.fetch(root)
    check.eq("the server's /favicon.ico", (status, kind), (200, "image/x-icon"))
    check.true("it is the icon the book carries",
               body == books.stored_members(payload)["quirebook-web\\favicon.ico"][0], f"{len(body)} bytes")


def picture_when(browser, test):
    """The first screenshot that passes test (the last one when none does)."""
    deadline = time.monotonic() + DRAW_TIMEOUT
    while True:
        picture = Picture(browser.screenshot())
        if test(picture) or time.monotonic() > deadline:
            return picture
        time.sleep(0.1)


@scenario("no Flash control, a movie drawn by BitmapData.draw with a filter: drawn on software graphics, "
          "the first click reaches it, no dialog over the book")
def drawn_movie(ctx, check):
    ctx.set_flash(False)
    book = web_book(ctx, check, "DrawnMovie", "Drawn")
    if not book:
        return

    def read(browser, url):
        def square_is(colour):
            return lambda picture: near(picture.at(*to_page(SQUARE)), colour)
        picture = picture_when(browser, square_is(SQUARE_COLOURS[0]))
        (ctx.work / "logs" / "drawn-movie.png").write_bytes(picture.png)
        check.true("the square drawn into the bitmap", square_is(SQUARE_COLOURS[0])(picture),
                   f"got {picture.at(*to_page(SQUARE))}; console: " + " | ".join(browser.console[-3:]))
        check.true("its glow filter drawn", near(picture.at(*to_page(GLOW_POINT)), GLOW, 24),
                   f"got {picture.at(*to_page(GLOW_POINT))}")
        check.true("the background around it", near(picture.at(*to_page(CORNER)), BACKGROUND),
                   f"got {picture.at(*to_page(CORNER))}")
        # The reader's first click, the pointer coming in from outside the stage.
        browser.click(*to_page(SQUARE))
        picture = picture_when(browser, square_is(SQUARE_COLOURS[1]))
        check.true("the first click reached the movie (the square drawn again in green)",
                   square_is(SQUARE_COLOURS[1])(picture), f"got {picture.at(*to_page(SQUARE))}")
        check.true("nothing over the book after the click", near(picture.at(*to_page(CORNER)), BACKGROUND),
                   f"got {picture.at(*to_page(CORNER))}")
        # The emulator's hint dialog is kept from opening, not hidden: opened
        # as the emulator opens it, it shows.
        shown = browser.evaluate("(() => { const m = " + HINT + "; m.classList.remove('hidden');"
                                 " return getComputedStyle(m).display !== 'none' &&"
                                 " m.getBoundingClientRect().width > 0; })()")
        check.true("the emulator's dialog shows when the emulator opens it", shown)

    read_in_browser(ctx, check, book, "drawn-movie", read)


@scenario("no Flash control, a movie that loads a text-layout runtime library: the copy beside the movie "
          "is used, nothing leaves 127.0.0.1, the favicon is found")
def library_movie(ctx, check):
    ctx.set_flash(False)
    book = web_book(ctx, check, "LibraryMovie", "LibraryUser", [("Library", LIBRARY)])
    if not book:
        return

    def read(browser, url):
        picture = picture_when(browser, lambda p: near(p.at(*to_page(PANEL)), LIBRARY_COLOUR))
        check.true("the library loaded and run (the panel in its colour)",
                   near(picture.at(*to_page(PANEL)), LIBRARY_COLOUR), f"got {picture.at(*to_page(PANEL))}")
        browser.pump()
        beside = url.replace("quirebook-web/index.html", LIBRARY)
        check.eq("fetches of the library beside the movie", browser.requests.count(beside), 1)

    read_in_browser(ctx, check, book, "library-movie", read)
