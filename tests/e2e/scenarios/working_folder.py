"""The working folder offline3 in the temporary folder: a file in its way,
leftovers of an earlier run, and read-only files that outlive the close."""
from harness import books, expect
from harness.player import Player

from . import flows
from . import scenario

FAIL = expect.FAIL_TO_PLAY


@scenario("a file named like the working folder: box, then the folder message unchanged; offline0.zip stays")
def folder_name_taken(ctx, check):
    ctx.set_flash(True)
    book = flows.published(ctx, "FolderNameTaken")
    ctx.work_folder().write_bytes(b"in the way")
    message = 'Fail to create directory: \r\n\r\n"' + ctx.temp_win + 'offline3\\"'
    flows.fail_book(ctx, check, "folder-name-taken", book, [FAIL, message], owned=[0])
    check.true("offline0.zip stays with the payload",
               ctx.archive().exists() and ctx.archive().read_bytes() == book.payload)
    check.true("the file is still there", ctx.work_folder().is_file()
               and ctx.work_folder().read_bytes() == b"in the way")


def leave_leftovers(ctx):
    """An earlier run's working folder: files, a tree, and a read-only file
    in a folder of its own."""
    root = ctx.work_folder()
    books.write_tree(root, {"old.txt": (b"old", (2015, 1, 1, 0, 0, 0)),
                            "old/deep/file.bin": (b"\0" * 100, (2015, 1, 1, 0, 0, 0)),
                            "keep/ro.txt": (b"read-only", (2015, 1, 1, 0, 0, 0))})
    (root / "keep" / "ro.txt").chmod(0o444)   # Wine shows a file without write permission as read-only


def survivors(ctx):
    return [p.replace("/", "\\") for p in ctx.temp_listing()]


@scenario("a leftover working folder is emptied before unpacking; its read-only file survives")
def leftovers(ctx, check):
    ctx.set_flash(True)
    book = flows.published(ctx, "Leftovers")
    leave_leftovers(ctx)

    def while_playing(player):
        snapshot = player.snapshot(ctx.temp_win)
        expect.unpacked(check, ctx, snapshot, book.payload, extra=("keep", "keep\\ro.txt"))
        ro = [e for e in snapshot["entries"] if e["path"] == "offline3\\keep\\ro.txt"]
        check.true("leftover read-only file is read-only", ro and ro[0]["attr"] & 1, str(ro))
    play_keeping(ctx, check, "leftovers", book, while_playing)
    check.eq("left after closing", survivors(ctx), ["offline3", "offline3\\keep", "offline3\\keep\\ro.txt"])


def read_only_book():
    return [books.Member("main.swf", b"FWS\x0a movie"), books.Member("config.xml", b"<book/>"),
            books.Member("pages/locked.xml", b"<locked/>", attr=0x21),
            books.Member("pages/page1.jpg", b"\xff\xd8 picture")]


@scenario("a read-only member keeps its attribute and outlives the close, with its folder")
def read_only_member(ctx, check):
    ctx.set_flash(True)
    book = flows.assembled(ctx, "ReadOnlyMember", books.zip_payload(read_only_book()))
    play_keeping(ctx, check, "read-only-member", book,
                 lambda player: expect.unpacked(check, ctx, player.snapshot(ctx.temp_win), book.payload))
    check.eq("left after closing", survivors(ctx), ["offline3", "offline3\\pages", "offline3\\pages\\locked.xml"])


def play_keeping(ctx, check, name, book, while_playing):
    """Like a normal book, for runs after which files stay behind."""
    log = ctx.mock_log(name)
    player = Player(ctx, book.exe_win, log)
    if flows.wait_playing(ctx, check, player):
        while_playing(player)
    flows.close_and_finish(ctx, check, player)
    expect.boxes(check, player, [])
    expect.movie_and_play(check, log, flows.movie_win(ctx))
    expect.files_around_play(check, log)
    check.true("offline0.zip gone", not ctx.archive().exists())
    return player
