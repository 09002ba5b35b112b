"""Publishing by drag and drop: the Explorer starts qbpublish.exe with the
dropped item as its one argument and a console of its own (it has none to
share). qbpublish.exe stands with quirebook.exe, the web emulator and the
page-turning movie as a release lays them out; each drop is published beside
the item with the web player and told in a message box, whose text is read
here. Typed in a console, the same command line keeps its usage error."""
import shutil
import struct
import subprocess
import zlib

from harness import books
from harness.player import Player

from . import scenario, web_flows

CAPTION = "qbpublish"


class Tools:
    """C:\\qbe2e\\drop\\tools: qbpublish.exe, quirebook.exe and movie\\main.swf;
    the emulator in ..\\web-player\\node_modules\\@ruffle-rs\\ruffle, where
    qbpublish looks for it from a tools folder as from the build tree."""

    def __init__(self, ctx, check):
        self.ctx = ctx
        self.root = ctx.work / "drop"
        self.items = self.root / "items"
        self.ok = False
        emulator = ctx.build / web_flows.EMULATOR
        movie = ctx.root / "samples" / "book" / "main.swf"
        if not check.true("web emulator and movie built", (emulator / "ruffle.js").exists() and movie.exists(),
                          f"{emulator}, {movie} (./dev build makes them)"):
            return
        tools = self.root / "tools"
        if not (tools / "qbpublish.exe").exists():
            (tools / "movie").mkdir(parents=True, exist_ok=True)
            for name in ("qbpublish.exe", "quirebook.exe"):
                shutil.copy2(ctx.build / "win32" / name, tools / name)
            shutil.copy2(movie, tools / "movie" / "main.swf")
            shutil.copytree(emulator, self.root / "web-player" / "node_modules" / "@ruffle-rs" / "ruffle")
        else:  # a build since the last run: the programs are fresh
            for name in ("qbpublish.exe", "quirebook.exe"):
                shutil.copy2(ctx.build / "win32" / name, tools / name)
        self.qbpublish_win = ctx.wine.win(tools / "qbpublish.exe")
        shutil.rmtree(self.items, ignore_errors=True)
        self.items.mkdir(parents=True)
        self.ok = True

    def item_win(self, name):
        return self.ctx.wine.win(self.items / name)

    def drop(self, name, args=None):
        """qbpublish.exe started as the Explorer starts it; gives (boxes, exit code)."""
        args = [self.item_win(name)] if args is None else args
        player = Player(self.ctx, self.qbpublish_win, self.ctx.mock_log("drop"), args=args, new_console=True)
        code = player.finish(timeout=120)
        return player.boxes, code


def png(width, height, rgb):
    """A plain PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def members(ctx, exe):
    """The member names of a book ('\\' separators), read by the native qbpublish --list."""
    r = subprocess.run([str(ctx.qbpublish), "--list", str(exe)], capture_output=True, timeout=60)
    lines = r.stdout.decode(errors="replace").splitlines()[2:-1]
    return {line.split()[-1].replace("/", "\\") for line in lines}


def one_box(check, boxes, icon, text_start):
    """One box, captioned qbpublish, with the icon, one OK button and a text
    that starts with text_start; gives its text."""
    if not check.eq("message boxes", len(boxes), 1):
        check.note(f"boxes: {[b['text'] for b in boxes]}")
        return ""
    box = boxes[0]
    check.eq("box caption", box["caption"], CAPTION)
    check.eq("box buttons", box["buttons"], ["OK"])
    check.eq("box icon", box.get("icon_name"), icon)
    check.true("box text", box["text"].startswith(text_start), f"{box['text']!r} should start with {text_start!r}")
    return box["text"]


@scenario("drag and drop onto qbpublish.exe: a book folder, a folder of page images, an old book, "
          "a second drop of the same folder; each beside the item, with the web player, told in a box")
def drops_publish(ctx, check):
    tools = Tools(ctx, check)
    if not tools.ok:
        return
    books.write_tree(tools.items / "My Book", books.small_book_files())
    pages = tools.items / "Holiday pages"
    pages.mkdir()
    for i, colour in enumerate([(200, 30, 30), (30, 200, 30), (30, 30, 200)], 1):
        (pages / f"page{i}.png").write_bytes(png(60, 80, colour))
    old = tools.items / "Old Book.exe"
    books.publish(ctx.qbpublish, ctx.player, tools.items / "My Book", old)
    old_bytes = old.read_bytes()
    book_names = {n for n, (data, _, _) in books.stored_members(books.split(old_bytes)[1]).items() if data is not None}

    cases = [
        # item dropped, the book written, from what, members the book must hold
        ("My Book", "My Book.exe", "the book folder " + tools.item_win("My Book"), {"main.swf", "pages\\page01.jpg"}),
        ("My Book", "My Book (2).exe", "the book folder " + tools.item_win("My Book"), {"main.swf"}),
        ("Holiday pages", "Holiday pages.exe", "the page images in " + tools.item_win("Holiday pages"),
         {"main.swf", "content\\book.xml", "content\\pages\\page03.png"}),
        ("Old Book.exe", "Old Book (new).exe", "the old executable " + tools.item_win("Old Book.exe"), book_names),
    ]
    first = None
    for item, written, source, wanted in cases:
        boxes, code = tools.drop(item)
        out = tools.items / written
        text = one_box(check, boxes, "asterisk",
                       f"Written: {tools.item_win(written)}\nfrom {source}, with the web player.\n")
        check.eq(f"{item}: exit code", code, 0)
        if not check.true(f"{written} written", out.exists(), text):
            continue
        check.true(f"{written}: the box gives qbpublish's summary", f"{tools.item_win(written)}: " in text, text)
        names = members(ctx, out)
        missing = (wanted | {"quirebook-web\\index.html"}) - names
        check.true(f"{written}: the book's and the web player's members", not missing, f"missing {sorted(missing)}")
        if first is None:
            first = out.read_bytes()
    check.true("the second drop left the first book as it was",
               first is not None and (tools.items / "My Book.exe").read_bytes() == first)
    check.true("the old book is left as it was", old.read_bytes() == old_bytes)


@scenario("drag and drop onto qbpublish.exe: what cannot be published is said in a box and nothing is written")
def drops_refused(ctx, check):
    tools = Tools(ctx, check)
    if not tools.ok:
        return
    (tools.items / "notes.txt").write_bytes(b"just some notes\r\n")
    (tools.items / "Empty folder").mkdir()
    cases = [
        ("notes.txt", "is neither a book executable"),
        ("Empty folder", "is neither a book folder (main.swf at its root) nor a folder of page images"),
        ("Missing.exe", "does not exist"),
    ]
    for item, reason in cases:
        before = sorted(p.name for p in tools.items.iterdir())
        boxes, code = tools.drop(item)
        text = one_box(check, boxes, "hand", f"Nothing was written for {tools.item_win(item)}:\n\n")
        check.true(f"{item}: the reason", reason in text, text)
        check.eq(f"{item}: exit code", code, 2)
        check.eq(f"{item}: nothing written", sorted(p.name for p in tools.items.iterdir()), before)


@scenario("qbpublish.exe opened from the Explorer without an item explains itself in a box; "
          "typed in a console, one path keeps the usage error")
def drops_usage(ctx, check):
    tools = Tools(ctx, check)
    if not tools.ok:
        return
    boxes, code = tools.drop(None, args=[])
    text = one_box(check, boxes, "asterisk", "qbpublish makes a book")
    check.true("the usage box names the drops", "Drop one of these onto qbpublish.exe" in text, text)
    check.eq("exit code", code, 0)

    books.write_tree(tools.items / "Typed", books.small_book_files())
    # cmd shares its console with qbpublish.exe, as when the line is typed in a prompt.
    player = Player(ctx, "C:\\windows\\system32\\cmd.exe", ctx.mock_log("drop-typed"),
                    args=["/c", tools.qbpublish_win, tools.item_win("Typed")], new_console=True)
    code = player.finish(timeout=60)
    check.eq("typed in a console: no box", [b["text"] for b in player.boxes], [])
    check.eq("typed in a console: the usage error's exit code", code, 2)
    check.true("typed in a console: nothing written", not (tools.items / "Typed.exe").exists())
    r = ctx.wine.run([tools.qbpublish_win, tools.item_win("Typed")])
    check.eq("without a console: the usage error's exit code", r.returncode, 2)
    check.true("without a console: the usage error on standard error",
               b"publishing takes PLAYER BOOKDIR OUTPUT" in r.stderr, r.stderr.decode(errors="replace"))
    check.true("without a console: nothing written", not (tools.items / "Typed.exe").exists())
