"""The reader's window without a Flash control, where the book plays in the
browser: when no browser can be started (the prefix's handler for http names
a program that is not there) the notice says so and gives the address to
open by hand, and the page opened by hand says so once the window is closed;
the page served by a plain web server (a book put on a web site) never says
that; and at a raised DPI setting the notice is drawn in scaled units with
nothing cut off."""
import functools
import http.server
import io
import threading
import time
import zipfile

from harness import screen
from harness.player import Player

from . import flows, scenario, web_flows

LOG_PIXELS_KEY = r"HKCU\Control Panel\Desktop"
RAISED_DPI = 144
INK = 110               # a pixel darker than this (each channel) belongs to text
# s a page from a web server is watched for a second question (the player's
# page asks every 2 s), and for a claim once the server is gone
WATCHED_FOR = 4.5
WATCHED_GONE_FOR = 3


def notice_parts(state):
    """The address box's text, once the notice shows one."""
    edits = web_flows.children(state, "Edit")
    return edits[0]["title"] if edits else None


def start_notice(ctx, check, name, no_browser=False, env=None):
    """The web book without a control, until its notice shows the address;
    no_browser: with the shell's open call for http failing."""
    ctx.set_flash(False)
    book = web_flows.web_book(ctx, check)
    if not book:
        return None, None, None
    log = web_flows.record_browser(ctx, name)
    if no_browser:
        ctx.wine.reg_add(web_flows.HTTP_HANDLER_KEY, None, web_flows.NO_HTTP_HANDLER)
    player = Player(ctx, book.exe_win, ctx.mock_log(name), env=dict(env or {}, QB_BROWSER_LOG=str(log)))
    shown = player.wait_until(lambda: notice_parts(player.state()), flows.PLAY_TIMEOUT)
    if not check.true("the notice shows the address", shown, flows.describe(player)):
        return player, log, None
    flows.settle(player)
    return player, log, notice_parts(player.state())


@scenario("no Flash control, no browser can be started: the notice says so, the address opened by hand plays "
          "and says the book was closed once the window is")
def browser_fails(ctx, check):
    try:
        player, log, address = start_notice(ctx, check, "browser-fails", no_browser=True)
        if not player:
            return
        page = None
        if address:
            check.true("the address: loopback, a 128-bit prefix, the page", web_flows.URL_PATTERN.match(address),
                       address)
            state = player.state()
            buttons = web_flows.check_notice(check, ctx, state, web_flows.notice_lines(web_flows.TITLE, False),
                                             address, web_flows.NOTICE_BUTTONS) or {}
            if "Open it again" in buttons:
                web_flows.click(ctx, buttons["Open it again"]["rect"])
                flows.settle(player)
                web_flows.check_notice(check, ctx, player.state(), web_flows.notice_lines(web_flows.TITLE, False),
                                       address, web_flows.NOTICE_BUTTONS)
            check.eq("the page at the address", web_flows.fetch(address)[0], 200)
            page, error = web_flows.open_page(address)
            check.eq("page load error (opened by hand)", error, "")
        flows.close_and_finish(ctx, check, player)
        if page:
            try:
                web_flows.check_closed_page(check, page, ctx.work / "logs" / "closed-page-by-hand.png")
            finally:
                page.close()
        check.eq("message boxes", [b["text"] for b in player.boxes], [])
        check.eq("addresses handed to a browser", web_flows.urls(log), [])
    finally:
        ctx.wine.reg_add(web_flows.HTTP_HANDLER_KEY, None, web_flows.WINE_HTTP_HANDLER)


class _Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@scenario("the book's page from a plain web server under a sub-path: asked once, never says the book was closed",
          needs_player=False)
def page_on_a_web_server(ctx, check):
    book = web_flows.web_book(ctx, check)
    if not book:
        return
    site = ctx.scratch("site")
    with zipfile.ZipFile(io.BytesIO(book.payload)) as z:
        z.extractall(site / "books" / "sample")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(_Quiet, directory=str(site)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_port}/books/sample/quirebook-web/index.html"
    stopped = False
    try:
        page, error = web_flows.open_page(url)
        try:
            check.eq("page load error", error, "")
            time.sleep(WATCHED_FOR)
            check.eq("questions to the web server", web_flows.questions(page, url), 1)
            server.shutdown()
            server.server_close()
            stopped = True
            time.sleep(WATCHED_GONE_FOR)
            check.eq("questions once the server is gone", web_flows.questions(page, url), 1)
            check.eq("what the page says over the book", page.evaluate(web_flows.CLOSED_TEXT), None)
        finally:
            page.close()
    finally:
        if not stopped:
            server.shutdown()
            server.server_close()


def ink(display, rect, inset):
    """The box around the text's pixels inside rect less inset on each side,
    in that inner area's coordinates, with the area's size:
    (left, top, right, bottom, width, height); None without any."""
    left, top, right, bottom = rect[0] + inset, rect[1] + inset, rect[2] - inset, rect[3] - inset
    width, height = right - left, bottom - top
    if width <= 0 or height <= 0:
        return None
    data = screen.grab(display, left, top, width, height)
    dark = [i // 3 for i in range(0, len(data) - 2, 3) if max(data[i:i + 3]) < INK]
    if not dark:
        return None
    xs, ys = [p % width for p in dark], [p // width for p in dark]
    return min(xs), min(ys), max(xs), max(ys), width, height


def check_uncut(check, display, item, inset):
    """The text of a window drawn whole: its pixels keep clear of every edge
    of the area inside the window's border."""
    box = ink(display, item["rect"], inset)
    what = item["title"][:40]
    if not check.true(f"{what!r} drawn", box is not None, str(item["rect"])):
        return None
    left, top, right, bottom, width, height = box
    check.true(f"{what!r} whole, clear of every edge", left >= 1 and top >= 1 and right <= width - 2 and
               bottom <= height - 2, f"text pixels {left},{top}..{right},{bottom} in {width} x {height}")
    return box


@scenario(f"no Flash control at {RAISED_DPI} DPI: the notice in scaled units, every text drawn whole")
def raised_dpi(ctx, check):
    before = ctx.wine.reg_value(LOG_PIXELS_KEY, "LogPixels")
    ctx.wine.reg_add(LOG_PIXELS_KEY, "LogPixels", RAISED_DPI, "REG_DWORD")
    try:
        player, log, address = start_notice(ctx, check, "raised-dpi")
        if not player:
            return
        if address:
            state = player.state()
            shot = ctx.work / "logs" / f"notice-{RAISED_DPI}dpi.png"
            screen.screenshot(ctx.wine.display.name, shot)
            check.note(f"screenshot: {shot}")
            web_flows.check_notice(check, ctx, state, web_flows.NOTICE_LINES, address, web_flows.NOTICE_BUTTONS)
            display = ctx.wine.display.name
            lines = web_flows.children(state, "Static")
            for line in lines:
                check_uncut(check, display, line, 0)
            for button in web_flows.children(state, "Button"):
                check_uncut(check, display, button, 5)   # inside the border and the focus mark
                height = button["rect"][3] - button["rect"][1]
                check.true(f"{button['title']!r} as tall as {RAISED_DPI} DPI asks", height >= 25 * RAISED_DPI // 96,
                           f"{height} pixels")
            for edit in web_flows.children(state, "Edit"):
                check_uncut(check, display, edit, 2)     # inside the sunken edge
            first = ink(display, lines[0]["rect"], 0) if lines else None
            # A line of the message font is about 0.09 inch tall from its
            # ascenders to its descenders: 8 pixels at 96 DPI, 13 at 144.
            check.true("the text drawn in the raised DPI's font",
                       first is not None and first[3] - first[1] + 1 >= 13, str(first))
        flows.close_and_finish(ctx, check, player)
        check.eq("message boxes", [b["text"] for b in player.boxes], [])
    finally:
        if before is None:
            ctx.wine.reg_delete(LOG_PIXELS_KEY, "LogPixels")
        else:
            ctx.wine.reg_add(LOG_PIXELS_KEY, "LogPixels", int(before, 0), "REG_DWORD")
