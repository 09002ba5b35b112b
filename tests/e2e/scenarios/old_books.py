"""Old books brought back: a Flash projector made here (a small program
image, the sample book's movie compressed as projectors carry it, the
eight-byte footer) and a book executable published without the web player
become books of today's player with qbpublish --from --web-player. Without
a Flash control each is served on 127.0.0.1 and plays in headless Chromium,
judged by its screenshot as the web player scenarios judge theirs."""
import struct
import subprocess
import zlib

from harness import books
from harness.player import Player

from . import flows, reading, scenario, web_flows

FOOTER_SIGNATURE = b"\x56\x34\x12\xfa"


def program_image():
    """An MS-DOS header whose e_lfanew leads to "PE\\0\\0": what qbpublish
    takes for a Windows program, as a projector's player is one."""
    image = bytearray(b"projector player image " * 40)
    image[0:2] = b"MZ"
    image[0x3C:0x40] = struct.pack("<I", 0x80)
    image[0x80:0x84] = b"PE\0\0"
    return bytes(image)


def compressed(movie):
    """The movie as CWS (zlib after the eight-byte header), as projectors
    usually carry it; one that is compressed already stays as it is."""
    if movie[:3] != b"FWS":
        return movie
    return b"CWS" + movie[3:8] + zlib.compress(movie[8:], 9)


def republish(ctx, check, old, name):
    """qbpublish --from OLD --web-player; gives the new book, or None."""
    emulator = ctx.build / web_flows.EMULATOR
    if not check.true("web emulator installed", (emulator / "ruffle.js").exists(),
                      f"{emulator} (./dev installs it)"):
        return None
    exe = ctx.book(name + ".exe")
    r = subprocess.run([str(ctx.qbpublish), "--from", str(old), f"--web-player={emulator}",
                        "--title", web_flows.TITLE, str(ctx.player), str(exe)],
                       capture_output=True, timeout=120)
    if not check.true("qbpublish --from converted it", r.returncode == 0,
                      f"exit code {r.returncode}: {r.stderr.decode(errors='replace')}"):
        return None
    _, payload, _ = books.split(exe.read_bytes())
    return flows.Book(exe, ctx.wine.win(exe), payload)


def plays_in_chromium(ctx, check, book, name, read_pages):
    """Played without a control: the address handed to the browser is
    loaded in Chromium. A book with its pages is read as the sample book is
    (reading.py); a projector's movie alone has no
    pages to load, so only its stage is judged."""
    log = web_flows.record_browser(ctx, name)
    player = Player(ctx, book.exe_win, ctx.mock_log(name), env={"QB_BROWSER_LOG": str(log)})
    if check.true("an address handed to the browser",
                  player.wait_until(lambda: web_flows.urls(log), flows.PLAY_TIMEOUT), flows.describe(player)):
        url = web_flows.urls(log)[0]
        if check.true("the address: loopback, a 128-bit prefix, the page", web_flows.URL_PATTERN.match(url), url):
            shot = ctx.work / "logs" / f"{name}.png"
            if read_pages:
                reading.read_in_chromium(check, url, book.payload, shots={"cover": shot})
            else:
                web_flows.movie_shows(check, url, shot)
    flows.close_and_finish(ctx, check, player)


@scenario("no Flash control, a projector republished with --from: its movie is main.swf, Chromium plays it")
def projector_republished(ctx, check):
    ctx.set_flash(False)
    movie = compressed((ctx.root / "samples" / "book" / "main.swf").read_bytes())
    old = ctx.scratch("projector") / "OldProjector.exe"
    old.write_bytes(program_image() + movie + FOOTER_SIGNATURE + struct.pack("<I", len(movie)))
    before = old.read_bytes()
    book = republish(ctx, check, old, "FromProjector")
    check.true("the projector is left as it was", old.read_bytes() == before)
    if not book:
        return
    members = books.stored_members(book.payload)
    check.true("main.swf is the projector's movie", members.get("main.swf", (None,))[0] == movie)
    check.true("the web player's page is in the book", "quirebook-web\\index.html" in members)
    plays_in_chromium(ctx, check, book, "from-projector", read_pages=False)


@scenario("no Flash control, a book executable without the web player republished with --from: "
          "members kept, Chromium plays it")
def book_republished(ctx, check):
    ctx.set_flash(False)
    old = ctx.book("OldSample.exe")
    books.publish(ctx.qbpublish, ctx.player, ctx.root / "samples" / "book", old)
    _, old_payload, _ = books.split(old.read_bytes())
    book = republish(ctx, check, old, "FromOldBook")
    if not book:
        return
    members = books.stored_members(book.payload)
    old_members = books.stored_members(old_payload)
    kept = {n: m for n, m in members.items() if not n.startswith("quirebook-web")}
    check.true("the old book's members, bytes, times and attributes", kept == old_members,
               f"{sorted(set(kept) ^ set(old_members))}")
    check.true("the web player's page is in the book", "quirebook-web\\index.html" in members)
    plays_in_chromium(ctx, check, book, "from-old-book", read_pages=True)
