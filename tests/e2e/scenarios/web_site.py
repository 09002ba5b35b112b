"""Books as web sites: qbpublish --site writes a folder that a plain static
server (Python's http.server, serving a folder above it) serves under a
sub-path with a space in it. Headless Chromium reads it as a reader's
browser does: the book draws, its pages turn, and no request leaves that
server's origin. The sites are of a book made from page images (whose
natural order the pages must keep) and of an old book executable brought
back with --from; a folder that already holds files is refused."""
import os
import socket
import struct
import subprocess
import sys
import time
import urllib.parse
import zlib
from pathlib import Path

from harness import books

from . import reading, scenario, web_flows

SUB_PATH = ("shelf", "new books")   # under the served folder
SERVER_TIMEOUT = 20                 # s, until the server answers


def solid_png(width, height, colour):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\0" + bytes(colour) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class StaticServer:
    """python3 -m http.server on 127.0.0.1, serving root."""

    def __init__(self, root: Path):
        self.port = free_port()
        self.origin = f"http://127.0.0.1:{self.port}/"
        self.process = subprocess.Popen([sys.executable, "-m", "http.server", str(self.port), "--bind",
                                         "127.0.0.1", "--directory", str(root)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + SERVER_TIMEOUT
        while web_flows.fetch(self.origin)[0] is None and time.monotonic() < deadline:
            time.sleep(0.1)

    def url(self, *parts):
        return self.origin + "/".join(urllib.parse.quote(p) for p in parts) + "/"

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def site_members(site: Path):
    """The site's files as stored_members gives a payload's: {path with '\\': (bytes, None, None)}."""
    return {str(p.relative_to(site)).replace(os.sep, "\\"): (p.read_bytes(), None, None)
            for p in site.rglob("*") if p.is_file()}


def write_site(ctx, check, name, *source):
    """qbpublish --site into the served folder's sub-path; gives (served root, site) or None."""
    emulator = ctx.build / web_flows.EMULATOR
    if not check.true("web emulator installed", (emulator / "ruffle.js").exists(), f"{emulator}"):
        return None
    root = ctx.scratch(name)
    site = root.joinpath(*SUB_PATH, "site")
    site.parent.mkdir(parents=True)
    r = subprocess.run([str(ctx.qbpublish), "--site", str(site), f"--web-player={emulator}",
                        "--title", web_flows.TITLE, *map(str, source)], capture_output=True, timeout=120)
    if not check.eq("qbpublish --site exit code", r.returncode, 0):
        check.fail(r.stderr.decode(errors="replace"))
        return None
    check.true("index.html at the site's root", (site / "index.html").is_file())
    return root, site


def reads_in_chromium(ctx, check, root, site, shot_name):
    with StaticServer(root) as server:
        url = server.url(*SUB_PATH, "site")
        check.eq("the server gives the site's page", web_flows.fetch(url)[2], (site / "index.html").read_bytes())
        reading.glance_in_chromium(check, url, site_members(site), url, server.origin,
                                   ctx.work / "logs" / f"{shot_name}.png")


@scenario("a web site of page images: served by a plain static server under a sub-path, read in Chromium",
          needs_player=False)
def site_of_pages(ctx, check):
    pages = ctx.scratch("site-pages-source")
    # Named so that a plain sort would put page10 third: the natural order reads it last.
    # Saturated, so that no page's colour is that of the movie's paper or of the
    # anti-aliased edges of its white-on-orange arrows.
    colours = {"page1.png": (200, 80, 80), "page2.png": (80, 170, 90), "page3.png": (90, 90, 200),
               "page10.png": (190, 150, 60)}
    for name, colour in colours.items():
        (pages / name).write_bytes(solid_png(400, 300, colour))
    made = write_site(ctx, check, "site-pages", "--pages", pages)
    if not made:
        return
    root, site = made
    order = [site_members(site)[f"content\\pages\\page{n:02d}.png"][0] for n in range(1, 5)]
    check.true("the pages in natural order, copied as they are",
               order == [(pages / n).read_bytes() for n in ("page1.png", "page2.png", "page3.png", "page10.png")])
    reads_in_chromium(ctx, check, root, site, "site-of-pages")


@scenario("a web site of an old book executable (--site --from): its members, read in Chromium")
def site_of_old_book(ctx, check):
    old = ctx.book("OldSiteSample.exe")
    books.publish(ctx.qbpublish, ctx.player, ctx.root / "samples" / "book", old)
    made = write_site(ctx, check, "site-old-book", "--from", old)
    if not made:
        return
    root, site = made
    _, payload, _ = books.split(old.read_bytes())
    stored = {n: m[0] for n, m in books.stored_members(payload).items() if m[0] is not None}
    got = {n: m[0] for n, m in site_members(site).items()
           if n != "index.html" and not n.startswith("quirebook-web\\")}
    check.true("the old book's files, unpacked as they were", got == stored, f"{sorted(set(got) ^ set(stored))}")
    reads_in_chromium(ctx, check, root, site, "site-of-old-book")


@scenario("a web site of a book folder: its files; a folder that holds files is refused, nothing written",
          needs_player=False)
def site_of_book_folder(ctx, check):
    book = ctx.root / "samples" / "book"
    made = write_site(ctx, check, "site-book-folder", book)
    if not made:
        return
    _, site = made
    want = {str(p.relative_to(book)).replace(os.sep, "\\"): p.read_bytes() for p in book.rglob("*") if p.is_file()}
    got = {n: m[0] for n, m in site_members(site).items()
           if n != "index.html" and not n.startswith("quirebook-web\\")}
    check.true("the book folder's files", got == want, f"{sorted(set(got) ^ set(want))}")
    before = sorted(site.parent.rglob("*"))
    r = subprocess.run([str(ctx.qbpublish), "--site", str(site), f"--web-player={ctx.build / web_flows.EMULATOR}",
                        str(book)], capture_output=True, timeout=120)
    check.eq("a second --site into it: exit code", r.returncode, 2)
    check.true("the refusal says why", b"already holds files" in r.stderr, r.stderr.decode(errors="replace"))
    check.eq("nothing written beside or into it", sorted(site.parent.rglob("*")), before)
