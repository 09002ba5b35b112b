"""The web player: a book published with qbpublish --web-player plays in the
Flash control where there is one; without one the player serves its working
folder on 127.0.0.1 and hands the page to the browser, which the prefix's
browser setting turns into a line in a file. Headless Chromium then loads
that address and the emulator plays the sample book, read as a reader reads
it (reading.py).
A book without the web player shows the line that says why nothing plays. The first scenario still has the
control; the others remove its registration, as no_flash does after them."""
import shutil
import struct
import time
import zlib

from harness import expect
from harness.player import Player

from . import flows, reading, scenario, web_flows


STALLED_FOR = 4   # s a download waits on the reader before the window closes


@scenario("web player book with a Flash control: plays in the control, no browser, no notice")
def web_book_with_control(ctx, check):
    ctx.set_flash(True)
    book = web_flows.web_book(ctx, check)
    if not book:
        return
    log = web_flows.record_browser(ctx, "with-control")

    def while_playing(player):
        flows.settle(player)
        web_flows.no_notice(check, player.state())
    flows.play_book(ctx, check, "web-with-control", book, env={"QB_BROWSER_LOG": str(log)},
                    at_ready=while_playing)
    check.eq("addresses handed to a browser", web_flows.urls(log), [])


@scenario("no Flash control, web player book: served on 127.0.0.1, browser opened, the notice names it, "
          "Chromium plays it, closing stops the server and the open page says the book was closed")
def web_fallback(ctx, check):
    ctx.set_flash(False)
    book = web_flows.web_book(ctx, check)
    if not book:
        return
    log = web_flows.record_browser(ctx, "fallback")
    mock = ctx.mock_log("web-fallback")
    player = Player(ctx, book.exe_win, mock, env={"QB_BROWSER_LOG": str(log)})
    url = None
    if check.true("an address handed to the browser",
                  player.wait_until(lambda: web_flows.urls(log), flows.PLAY_TIMEOUT), flows.describe(player)):
        url = web_flows.urls(log)[0]
        check.true("the address: loopback, a 128-bit prefix, the page", web_flows.URL_PATTERN.match(url), url)
        flows.settle(player)
        check.eq("addresses once the window is ready", web_flows.urls(log), [url])
        state = player.state()
        expect.main_window(check, state)
        expect.no_control_window(check, state)
        expect.unpacked(check, ctx, player.snapshot(ctx.temp_win), book.payload)
        buttons = web_flows.check_notice(check, ctx, state, web_flows.NOTICE_LINES, url, web_flows.NOTICE_BUTTONS)
        button = (buttons or {}).get("Open it again")
        if web_flows.URL_PATTERN.match(url):
            web_flows.check_served(check, url, book.payload)
            reading.read_in_chromium(check, url, book.payload)
        if button:
            web_flows.click(ctx, button["rect"])
            again = player.wait_until(lambda: len(web_flows.urls(log)) >= 2, 30)
            check.true("the button hands the page over again", again, str(web_flows.urls(log)))
            check.eq("addresses after the click", web_flows.urls(log), [url, url])
    download = page = None
    if url and web_flows.URL_PATTERN.match(url):
        download = web_flows.StalledDownload(url, book.payload)
        check.true("a download under way while the window closes", download.started(), repr(download.received[:60]))
        page, error = web_flows.open_page(url)
        # A send that has waited on its peer for some seconds is one the
        # system no longer ends by closing its socket alone.
        time.sleep(STALLED_FOR)
        check.eq("page load error (the page left open)", error, "")
        check.true("the open page asks the player whether it still serves it",
                   web_flows.questions(page, url), str(page.sent[:5]))
    flows.close_and_finish(ctx, check, player)
    if page:
        try:
            web_flows.check_closed_page(check, page, ctx.work / "logs" / "closed-page.png")
        finally:
            page.close()
    expect.boxes(check, player, [])
    check.eq("calls to a control", [repr(r) for r in mock.records()], [])
    if download:
        body = download.finish()
        check.true("closing cut the download off", body < download.size, f"{body} of {download.size} bytes")
    if url:
        check.eq("answer to the page after closing", web_flows.fetch(url)[0], None)
    check.true("working folder removed on close", not ctx.work_folder().exists(), str(ctx.temp_listing()))


def plain_png(width, height, colour):
    """A PNG picture of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = (b"\0" + bytes(colour) * width) * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


@scenario("no Flash control, a book whose pages differ in size: each image fitted into its page, proportions kept")
def mixed_page_sizes(ctx, check):
    ctx.set_flash(False)
    source = ctx.scratch("mixed-pages") / "book"
    shutil.copytree(ctx.root / "samples" / "book", source)
    for n, (size, colour) in reading.MIXED_PAGES.items():
        (source / "content" / "pages" / f"page{n:02d}.png").write_bytes(plain_png(*size, colour))
    book = web_flows.web_book(ctx, check, source, "MixedPages")
    if not book:
        return
    log = web_flows.record_browser(ctx, "mixed-pages")
    player = Player(ctx, book.exe_win, ctx.mock_log("mixed-pages"), env={"QB_BROWSER_LOG": str(log)})
    if check.true("an address handed to the browser",
                  player.wait_until(lambda: web_flows.urls(log), flows.PLAY_TIMEOUT), flows.describe(player)):
        reading.fitted_in_chromium(check, web_flows.urls(log)[0], book.payload)
    flows.close_and_finish(ctx, check, player)


@scenario("no Flash control, book without the web player: no browser, the line that says why")
def no_web_player(ctx, check):
    ctx.set_flash(False)
    log = web_flows.record_browser(ctx, "without")
    book = flows.published(ctx, "NoWebPlayer")
    mock = ctx.mock_log("no-web-player")
    player = Player(ctx, book.exe_win, mock, env={"QB_BROWSER_LOG": str(log)})
    ready = player.wait_until(lambda: not ctx.archive().exists() and (ctx.work_folder() / "main.swf").exists(),
                              flows.PLAY_TIMEOUT)
    if check.true("book unpacked", ready, flows.describe(player)):
        flows.settle(player)
        state = player.state()
        expect.main_window(check, state)
        expect.no_control_window(check, state)
        web_flows.check_notice(check, ctx, state, [web_flows.NO_PLAYER_LINE])
    flows.close_and_finish(ctx, check, player)
    expect.boxes(check, player, [])
    check.eq("addresses handed to a browser", web_flows.urls(log), [])
    check.true("working folder removed on close", not ctx.work_folder().exists(), str(ctx.temp_listing()))
