"""A reader with the sample book in the browser: the page served by the
player, loaded in headless Chromium as a reader's browser runs (default
autoplay policy, software graphics, nothing dismissed), and the built-in
movie read as a flipbook is read. Every judgement comes from the
screenshots: where a page stands is found by its paper colour, read from
the published book's own page images."""
import re
import time
from pathlib import Path

from harness import books
from harness.chromium import Chromium
from harness.picture import Picture, near

VIEWPORT = (1280, 720)
PORTRAIT = (720, 900)                # the window made narrow and tall at the end
STAGE_WIDTH = 800                    # of the movie's header
BACKGROUND = (0x3A, 0x6E, 0xA5)
BUTTON = (0xE8, 0xA3, 0x17)          # the arrows and the full-screen button
IMAGE = (400, 300)                   # the sample book's page images
# Points of every page image with nothing but paper, in image pixels.
PAPER_POINTS = [(310, 90), (90, 270), (360, 280)]
LAST_PAGE = 20
PAPER = (0xF4, 0xEF, 0xE1)           # the movie's paper, where a page image leaves its page bare
# Pages 2 and 3 of the sample book replaced by pictures of one colour: one
# wide (a third of the page's height once fitted), one tall (a quarter of its width).
MIXED_PAGES = {2: ((400, 100), (0xC0, 0x30, 0x30)), 3: ((100, 300), (0x30, 0x90, 0x30))}
TURN_TIMEOUT = 20                    # s, guards against a page that never turns
LOAD_TIMEOUT = 60                    # s, guards against a page that never loads

LOADED = ("(() => { const p = document.getElementById('book');"
          " return !!(p && p.ruffle && p.ruffle().readyState === 2 && p.ruffle().metadata); })()")
FULL_SCREEN = "!!document.fullscreenElement && document.fullscreenElement.id === 'book'"


def page_colour(members, n):
    """The paper colour of page n's image, read from the book's files (what
    books.stored_members gives of a published book)."""
    png = members[f"content\\pages\\page{n:02d}.png"][0]
    return Picture(png).at(*PAPER_POINTS[0])


def page_numbers(members):
    """The numbers of the page images the book carries."""
    found = (re.fullmatch(r"content\\pages\\page(\d+)\.png", name) for name in members)
    return sorted(int(m.group(1)) for m in found if m)


class Spread:
    """Where the two pages of the open book stand in the window, learnt
    from the cover: the spine at the cover's left edge, the left page as
    wide again beyond it."""

    def __init__(self, cover_box):
        left, top, right, bottom = cover_box
        # The paper lies inside the page's border, two image pixels wide.
        border = 2 * (right - left) / (IMAGE[0] - 4)
        self.spine, self.top = left - border, top - border
        self.width, self.height = right - left + 2 * border, bottom - top + 2 * border

    def slot(self, side):
        """(left, top, right, bottom) of the left (-1) or right (1) page."""
        left = self.spine - self.width if side < 0 else self.spine
        return left, self.top, left + self.width, self.top + self.height

    def at(self, side, fx, fy):
        """The point a fraction fx across and fy down the page."""
        left, top, _, _ = self.slot(side)
        return left + fx * self.width, top + fy * self.height

    def image_point(self, side, point):
        return self.at(side, point[0] / IMAGE[0], point[1] / IMAGE[1])


class Reader:
    def __init__(self, check, browser, members):
        self.check, self.browser = check, browser
        self.colours = {n: page_colour(members, n) for n in page_numbers(members)}
        self.spread = None
        self.picture = None

    def look(self):
        self.picture = Picture(self.browser.screenshot())
        return self.picture

    def wait(self, condition):
        """Screenshots until condition(picture) holds (a turn takes a few
        frames); the picture, or None when it never came."""
        deadline = time.monotonic() + TURN_TIMEOUT
        while time.monotonic() < deadline:
            if condition(self.look()):
                return self.picture
            time.sleep(0.1)
        return None

    def lies(self, picture, side, page):
        """Page lies flat on that side: every paper point of its image carries its colour."""
        return all(near(picture.at(*self.spread.image_point(side, p)), self.colours[page]) for p in PAPER_POINTS)

    def bare(self, picture, side):
        """No page on that side: the background at three points of its place."""
        return all(near(picture.at(*self.spread.at(side, fx, 0.5)), BACKGROUND) for fx in (0.2, 0.5, 0.8))

    def showing(self, what, left, right):
        """Waits for the spread of pages left and right (None: no page there)."""
        def shown(picture):
            return all(self.lies(picture, side, page) if page else self.bare(picture, side)
                       for side, page in ((-1, left), (1, right)))
        picture = self.wait(shown)
        if picture is None:
            seen = [self.picture.at(*self.spread.image_point(side, PAPER_POINTS[0])) for side in (-1, 1)]
            self.check.fail(f"{what}: paper colours {seen}, want pages {left} and {right} "
                            f"({self.colours.get(left)}, {self.colours.get(right)})")
        return picture


def open_book(check, browser, url, payload, members=None):
    """Loads the page; the reader, or None when the movie did not load. The
    book's files are the published payload's, or members."""
    browser.resize(*VIEWPORT)
    if not check.eq("page load error", browser.navigate(url), ""):
        return None
    if not check.true("movie loaded in the emulator", browser.wait_for(LOADED, LOAD_TIMEOUT),
                      "console: " + " | ".join(browser.console[-5:])):
        return None
    metadata = browser.evaluate("document.getElementById('book').ruffle().metadata")
    check.eq("stage the emulator read", (metadata or {}).get("width"), STAGE_WIDTH)
    return Reader(check, browser, members if members is not None else books.stored_members(payload))


def fitted_in_chromium(check, url, payload):
    """The book of MIXED_PAGES: past the cover, the wide picture lies
    across the middle of the left page with paper above and below it, the
    tall one down the middle of the right page with paper either side."""
    with Chromium() as browser:
        reader = open_book(check, browser, url, payload)
        if not reader or not cover(reader):
            return
        (_, wide), (_, tall) = MIXED_PAGES[2], MIXED_PAGES[3]
        reader.browser.click(*reader.spread.at(1, 0.96, 0.5))
        at = reader.spread.at
        expected = [(at(-1, 0.5, 0.5), wide), (at(-1, 0.1, 0.5), wide), (at(-1, 0.9, 0.5), wide),
                    (at(-1, 0.5, 0.2), PAPER), (at(-1, 0.5, 0.8), PAPER),
                    (at(1, 0.5, 0.5), tall), (at(1, 0.5, 0.1), tall), (at(1, 0.5, 0.9), tall),
                    (at(1, 0.3, 0.5), PAPER), (at(1, 0.7, 0.5), PAPER)]
        picture = reader.wait(lambda p: all(near(p.at(*point), colour) for point, colour in expected))
        got = [(tuple(int(v) for v in point), reader.picture.at(*point), colour) for point, colour in expected]
        check.true("each picture fitted into its page, its proportions kept", picture is not None,
                   "; ".join(f"{point}: {seen}, want {colour}" for point, seen, colour in got
                             if not near(seen, colour)))


def read_in_chromium(check, url, payload, shots=None):
    """Reads the sample book as a reader does: the cover, a click on its
    right edge, the Right key, a corner dragged half-way and held, then let
    go, the End key, a double click and the - key, a thumbnail, the arrows,
    the other keys, a reload, the full-screen button, a narrow window. Saves the screenshots that shots names (the
    step's name, such as "cover", "edge_click", "drag_half_way" or "zoom":
    path). Gives the names of the steps that showed what they should."""
    shots = shots or {}
    done = []
    with Chromium() as browser:
        reader = open_book(check, browser, url, payload)
        if not reader:
            return done
        colours = [reader.colours[n] for n in range(1, 12)]   # the pages seen together
        check.true("the pages' colours tell them apart",
                   all(not near(a, b) for i, a in enumerate(colours) for b in colours[i + 1:]), str(colours))
        for step in (cover, edge_click, right_key, drag_half_way, end_key, zoom, thumbnail, arrows, keys, reload,
                     full_screen, narrow):
            before = len(check.failures)
            picture = step(reader)
            if len(check.failures) > before:
                break
            done.append(step.__name__)
            if step.__name__ in shots and picture is not None:
                Path(shots[step.__name__]).parent.mkdir(parents=True, exist_ok=True)
                Path(shots[step.__name__]).write_bytes(picture.png)
        browser.pump()
        requests = list(browser.requests)
    check_requests(check, url, requests)
    return done


# --- the steps ----------------------------------------------------------------------
# Each gives the picture that shows its result (None when there is none to keep).

def above_strip(width, height):
    """The window without its lowest rows, where the thumbnails are."""
    return 0, 0, width, height * 0.88


def cover(reader):
    """The cover alone on the right of the spine, in the middle of the
    window, in its image's proportions, under the book's title."""
    check = reader.check
    area = above_strip(*VIEWPORT)
    picture = reader.wait(lambda p: (p.box(reader.colours[1], area) or (0, 0, 0, 0))[2] > VIEWPORT[0] / 2)
    if not check.true("the cover shows", picture is not None, "no paper of page 1's colour"):
        return None
    reader.spread = spread = Spread(picture.box(reader.colours[1], area))
    check.true("the spine in the middle of the window", abs(spread.spine - VIEWPORT[0] / 2) <= 6,
               f"spine at x={spread.spine:.0f}")
    check.true("the page in its image's proportions", abs(spread.width / spread.height - IMAGE[0] / IMAGE[1]) < 0.03,
               f"{spread.width:.0f} x {spread.height:.0f}")
    check.true("the spread fills most of the window's width", 2 * spread.width >= 0.7 * VIEWPORT[0],
               f"page width {spread.width:.0f}")
    check.true("nothing left of the spine", reader.bare(picture, -1))
    white = picture.count(0, 0, VIEWPORT[0], spread.top, lambda c: min(c) >= 200)
    check.true("the title from content/book.xml is drawn above the book", white >= 150, f"{white} white pixels")
    for x, y in ((2, 2), (VIEWPORT[0] - 3, VIEWPORT[1] // 2), (2, VIEWPORT[1] // 2)):
        check.true(f"the movie's background at ({x}, {y})", near(picture.at(x, y), BACKGROUND), str(picture.at(x, y)))
    return picture


def edge_click(reader):
    reader.browser.click(*reader.spread.at(1, 0.96, 0.5))
    return reader.showing("pages 2 and 3 after a click on the cover's right edge", 2, 3)


def right_key(reader):
    reader.browser.key("ArrowRight", 39)
    return reader.showing("pages 4 and 5 after the Right key", 4, 5)


def drag_half_way(reader):
    """The lower right corner of page 5 dragged half-way to the spine and
    held: the page is half turned, its front still partly there, its back
    (page 6) folded over it, page 7 uncovered beneath; let go, the turn
    completes."""
    spread, browser, check = reader.spread, reader.browser, reader.check
    hold = spread.at(1, 0.4, 0.85)
    browser.hold_and_move(spread.at(1, 0.99, 0.99), hold)
    right = spread.slot(1)
    shares = {}

    def half_turned(picture):
        shares.update({n: picture.share(reader.colours[n], right) for n in (5, 6, 7)})
        return all(s > 0.05 for s in shares.values())
    picture = reader.wait(half_turned)
    check.true("a held drag shows the half-turned page: pages 5, 6 and 7 on the right",
               picture is not None, ", ".join(f"page {n} {s:.0%}" for n, s in shares.items()))
    if picture is not None:
        check.true("page 4 stays on the left during the drag", reader.lies(picture, -1, 4))
    browser.release(hold)
    if reader.showing("pages 6 and 7 once the drag is let go", 6, 7) is None:
        return None
    return picture


def end_key(reader):
    reader.browser.key("End", 35)
    return reader.showing("the back cover alone after the End key", LAST_PAGE, None)


def zoom(reader):
    """A double click on the back cover zooms in, so its paper covers more
    of the window; the - key zooms back out."""
    spread, browser, check = reader.spread, reader.browser, reader.check
    colour = reader.colours[LAST_PAGE]
    before = reader.look().share(colour)
    browser.double_click(*spread.at(-1, 0.5, 0.5))
    shares = [before]
    picture = reader.wait(lambda p: shares.append(p.share(colour)) or shares[-1] >= 1.8 * before)
    check.true("a double click enlarges the page", picture is not None,
               f"its paper covered {before:.1%} of the window, then {shares[-1]:.1%}")
    browser.key("-", 189, "Minus")
    reader.showing("the back cover as before after the - key", LAST_PAGE, None)
    return picture


def thumbnail(reader):
    """A click on page 9's thumbnail (a colour no other page of the book
    comes near), in the row under the book."""
    picture = reader.look()
    width, height = VIEWPORT
    box = picture.box(reader.colours[9], (0, above_strip(width, height)[3], width, height))
    if not reader.check.true("page 9's thumbnail under the book", box is not None):
        return None
    reader.browser.click((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
    return reader.showing("pages 8 and 9 after a click on page 9's thumbnail", 8, 9)


def arrows(reader):
    """The round buttons beside the book: next, then previous."""
    _, top, right, bottom = reader.spread.slot(1)
    left = reader.spread.slot(-1)[0]
    for what, area, pages in (("next", (right, top, VIEWPORT[0], bottom), (10, 11)),
                              ("previous", (0, top, left, bottom), (8, 9))):
        box = reader.look().box(BUTTON, area)
        if not reader.check.true(f"the {what} button beside the book", box is not None):
            return None
        reader.browser.click((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
        if not reader.showing(f"pages {pages[0]} and {pages[1]} after a click on {what}", *pages):
            return None
    return reader.picture


# The keys of the book besides Right and End, in turn from pages 8 and 9.
KEYS = [("Home", 36, None, 1), ("PageDown", 34, 2, 3), ("PageDown", 34, 4, 5), ("ArrowLeft", 37, 2, 3),
        ("PageUp", 33, None, 1), ("End", 35, LAST_PAGE, None)]


def keys(reader):
    for name, code, left, right in KEYS:
        reader.browser.key(name, code)
        if not reader.showing(f"pages {left} and {right} after the {name} key", left, right):
            return None
    return reader.picture


def reload(reader):
    if not reader.check.true("the page loads again", reader.browser.reload(LOADED, LOAD_TIMEOUT)):
        return None
    return reader.showing("the back cover again after a reload", LAST_PAGE, None)


def full_screen(reader):
    """The button in the top right corner takes the book to full screen on
    the reader's click."""
    picture = reader.look()
    box = picture.box(BUTTON, (VIEWPORT[0] * 3 // 4, 0, VIEWPORT[0], reader.spread.top))
    if not reader.check.true("a full-screen button above the book on the right", box is not None):
        return None
    reader.browser.click((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
    reader.check.true("full screen after a click on its button", reader.browser.wait_for(FULL_SCREEN, TURN_TIMEOUT))
    return None


def narrow(reader):
    """A narrow, tall window: the book is laid out again, the back cover
    whole inside it, left of the middle."""
    reader.browser.resize(*PORTRAIT)
    colour = reader.colours[LAST_PAGE]

    def laid_out(picture):
        box = picture.box(colour, above_strip(*PORTRAIT))
        return box and picture.width == PORTRAIT[0] and box[2] <= PORTRAIT[0] / 2 + 4 and box[0] > 0
    picture = reader.wait(laid_out)
    reader.check.true("the back cover fits a narrow window, left of its middle", picture is not None,
                      f"paper at {reader.picture.box(colour, above_strip(*PORTRAIT))} in {reader.picture.width} x {reader.picture.height}")
    return picture


def glance_in_chromium(check, url, members, book, origin, shot=None):
    """Opens a book that is no payload (a web site: its files as members, the
    address of its folder as book): the cover, then pages 2 and 3 after a
    click on its edge, and no request left origin. Saves the spread in shot."""
    with Chromium() as browser:
        reader = open_book(check, browser, url, None, members)
        picture = reader and cover(reader) and edge_click(reader)
        if shot and picture is not None:
            Path(shot).parent.mkdir(parents=True, exist_ok=True)
            Path(shot).write_bytes(picture.png)
        browser.pump()
        requests = list(browser.requests)
    check_requests(check, url, requests, book, origin)


def check_requests(check, url, requests, book=None, origin="http://127.0.0.1:"):
    """The movie fetched its page list, pages and thumbnails from the book's
    folder (by default the player's), and nothing left 127.0.0.1 (or the origin given)."""
    book = book or url.replace("quirebook-web/index.html", "")
    wanted = ["content/book.xml", "content/pages/page01.png", "content/pages/page02.png",
              "content/pages/page03.png", "content/thumbs/thumb01.png"]
    for name in wanted:
        check.true(f"the movie fetched {name}", book + name in requests, f"{len(requests)} requests")
    outside = [r for r in requests if not r.startswith(origin) and not r.startswith(("data:", "blob:"))]
    check.eq(f"requests that left {origin}", outside, [])
    counts = {name: requests.count(book + name) for name in wanted[:2]}
    check.note("fetches: " + ", ".join(f"{n} x{c}" for n, c in counts.items()) + f"; {len(requests)} requests in all")
