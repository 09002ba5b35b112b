"""The player's fixed names in the shared temporary folder: links that a
local program plants there (Unix links made from the Linux side into the
prefix, which Wine follows), two books open at once, and a payload full of
members the reader refuses."""
import contextlib
import io
import os
import struct
import zipfile

from harness import books, expect
from harness.player import Player

from . import flows
from . import scenario

FAIL = expect.FAIL_TO_PLAY
SECRET = b"a file of someone else's"


def outside(ctx, name):
    """A folder outside the temporary folder with one file that must stay."""
    folder = ctx.scratch(name)
    (folder / "precious.txt").write_bytes(SECRET)
    return folder


def untouched(check, folder):
    check.eq(f"contents of {folder.name}", sorted(p.name for p in folder.iterdir()), ["precious.txt"])
    check.true(f"{folder.name}/precious.txt unchanged", (folder / "precious.txt").read_bytes() == SECRET)


def plant(kind, target, at):
    if kind == "hard link":
        os.link(target, at)
    else:
        os.symlink(target, at)


@scenario("a link or hard link at offline0.zip: the book plays, the link's target is untouched")
def link_at_archive(ctx, check):
    ctx.set_flash(True)
    book = flows.published(ctx, "LinkAtArchive")
    for kind in ("link", "hard link", "dangling link"):
        ctx.clean_temp()
        folder = outside(ctx, "archive-target")
        target = folder / ("gone.zip" if kind == "dangling link" else "precious.txt")
        plant(kind, target, ctx.archive())
        flows.play_book(ctx, check, "link-at-archive", book)
        untouched(check, folder)


@scenario("offline3 a link to a folder: refused with the folder message, nothing written into the target")
def link_as_work_folder(ctx, check):
    ctx.set_flash(True)
    book = flows.published(ctx, "LinkAsWorkFolder")
    folder = outside(ctx, "folder-target")
    os.symlink(folder, ctx.work_folder())
    message = 'Fail to create directory: \r\n\r\n"' + ctx.temp_win + 'offline3\\"'
    flows.fail_book(ctx, check, "link-as-work-folder", book, [FAIL, message], owned=[0])
    untouched(check, folder)


@scenario("file links inside a leftover offline3 are removed, their targets untouched")
def file_links_in_work_folder(ctx, check):
    ctx.set_flash(True)
    book = flows.published(ctx, "FileLinksInWorkFolder")
    files = outside(ctx, "file-targets")
    root = ctx.work_folder()
    root.mkdir()
    os.symlink(files / "precious.txt", root / "main.swf")
    os.symlink(files / "precious.txt", root / "other.txt")
    flows.play_book(ctx, check, "file-links-in-work-folder", book)
    untouched(check, files)


@scenario("a link Wine can only follow (to a folder) or does not show (dangling) in offline3: not played over")
def stuck_links_in_work_folder(ctx, check):
    ctx.set_flash(True)
    book = flows.published(ctx, "StuckLinkInWorkFolder")
    message = 'Fail to empty directory: \r\n\r\n"' + ctx.temp_win + 'offline3\\"'
    for name, kind in (("pages", "folder link"), ("main.swf", "dangling link")):
        ctx.clean_temp()
        folder = outside(ctx, "stuck-target")
        root = ctx.work_folder()
        root.mkdir()
        os.symlink(folder if kind == "folder link" else folder / "planted.swf", root / name)
        flows.fail_book(ctx, check, "stuck-link-in-work-folder", book, [FAIL, message], owned=[0])
        untouched(check, folder)
        check.true(f"the {kind} is left as it was", (root / name).is_symlink())


@scenario("two books at once: the second gets offline3-2 and offline0-2.zip, each cleans only its own")
def two_books(ctx, check):
    both_books(ctx, check, None)


@scenario("two books, the second given the temporary folder by a drive alias: it still gets offline3-2")
def two_books_by_alias(ctx, check):
    alias = ctx.wine.prefix / "dosdevices" / "q:"
    if os.path.lexists(alias):
        alias.unlink()
    alias.symlink_to(ctx.temp)
    try:
        both_books(ctx, check, "Q:\\")
    finally:
        alias.unlink()


def both_books(ctx, check, second_temp):
    """Book A plays; book B starts beside it, given the same temporary folder
    by another name when second_temp is set (the variables TMP and TEMP, as
    Wine takes them from the registry at start): B gets the second slot, and
    neither empties or removes the other's folder."""
    ctx.set_flash(True)
    first = flows.published(ctx, "FirstBook")
    other_files = books.small_book_files()
    other_files["main.swf"] = (b"FWS\x0a the second book", (2021, 3, 4, 5, 6, 8))
    other_files["second.xml"] = (b"<second/>", (2021, 3, 4, 5, 6, 8))
    second = flows.published(ctx, "SecondBook", other_files)
    second_folder = ctx.temp / "offline3-2"

    log_a, log_b = ctx.mock_log("first-book"), ctx.mock_log("second-book")
    a = Player(ctx, first.exe_win, log_a)
    if not flows.wait_playing(ctx, check, a):
        flows.close_and_finish(ctx, check, a)
        return
    with temp_variables(ctx, second_temp):
        b = Player(ctx, second.exe_win, log_b)
        check.true("the second book plays", b.wait_until(lambda: log_b.played(), flows.PLAY_TIMEOUT),
                   flows.describe(b))
    check.true("offline0-2.zip deleted after unpacking",
               b.wait_until(lambda: not (ctx.temp / "offline0-2.zip").exists(), 15))
    expect.boxes(check, b, [])
    check.eq("second Movie", [r.fields[2] for r in log_b.find("put", "Movie")],
             [(second_temp or ctx.temp_win) + "offline3-2\\main.swf"])
    check.eq("second book's folder", folder_files(second_folder), payload_files(second.payload))
    check.eq("first book's folder while both play", folder_files(ctx.work_folder()), payload_files(first.payload))

    flows.close_and_finish(ctx, check, b)
    check.true("offline3-2 removed on the second's close", not second_folder.exists())
    check.eq("first book's folder after the second closed", folder_files(ctx.work_folder()),
             payload_files(first.payload))
    flows.close_and_finish(ctx, check, a)
    expect.boxes(check, a, [])
    check.eq("left after both closed", ctx.temp_listing(), [])


@contextlib.contextmanager
def temp_variables(ctx, folder):
    """TMP and TEMP of the user's environment set to folder for the programs
    started meanwhile; nothing changes for None."""
    if folder is None:
        yield
        return
    key = "HKCU\\Environment"
    for name in ("TMP", "TEMP"):
        ctx.wine.reg_add(key, name, folder)
    try:
        yield
    finally:
        for name in ("TMP", "TEMP"):
            ctx.wine.reg_add(key, name, ctx.temp_win.rstrip("\\"))


def payload_files(payload):
    with zipfile.ZipFile(io.BytesIO(payload)) as z:
        return {i.filename.replace("/", "\\"): z.read(i) for i in z.infolist() if not i.is_dir()}


def folder_files(root):
    if not root.is_dir():
        return {}
    return {str(p.relative_to(root)).replace("/", "\\"): p.read_bytes() for p in root.rglob("*") if p.is_file()}


def with_unknown_methods(payload, names):
    """The payload with the method of the named members set to 99, in the
    local and the central headers."""
    data = bytearray(payload)
    with zipfile.ZipFile(io.BytesIO(payload)) as z:
        offsets = [i.header_offset for i in z.infolist() if i.filename in names]
    for offset in offsets:
        struct.pack_into("<H", data, offset + 8, 99)
    at = data.find(b"PK\x01\x02")
    while at != -1:
        name_length = struct.unpack_from("<H", data, at + 28)[0]
        if bytes(data[at + 46:at + 46 + name_length]).decode() in names:
            struct.pack_into("<H", data, at + 10, 99)
        at = data.find(b"PK\x01\x02", at + 46)
    return bytes(data)


@scenario("members of an unknown method: one box for the first, the rest skipped, the book plays")
def unknown_methods(ctx, check):
    ctx.set_flash(True)
    members = [books.Member("main.swf", b"FWS\x0a movie")]
    odd = [f"odd{i}.bin" for i in range(6)]
    members += [books.Member(name, b"?" * 40) for name in odd]
    book = flows.assembled(ctx, "UnknownMethods", with_unknown_methods(books.zip_payload(members), odd))
    log = ctx.mock_log("unknown-methods")
    player = Player(ctx, book.exe_win, log)
    flows.wait_playing(ctx, check, player)
    flows.close_and_finish(ctx, check, player)
    check.eq("boxes", [(b["caption"], b["text"]) for b in player.boxes],
             [("Zip Error", "Unknown Compression Method")])
    expect.movie_and_play(check, log, flows.movie_win(ctx))
