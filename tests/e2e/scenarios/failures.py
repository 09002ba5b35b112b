"""Books that cannot play: each ends in "Fail to play!" (and, for an error
on its way, the default box after it), and the window closes."""
import random

from harness import books, expect

from . import flows
from . import scenario

FAIL = expect.FAIL_TO_PLAY


def listing_unchanged(ctx, check, before):
    check.eq("temporary folder afterwards", ctx.temp_listing(), before)


@scenario("no payload: one box, window closes, nothing written to the temporary folder")
def no_payload(ctx, check):
    ctx.set_flash(True)
    exe = ctx.book("NoPayload.exe")
    exe.write_bytes(ctx.player.read_bytes())
    before = ctx.temp_listing()
    flows.fail_book(ctx, check, "no-payload", flows.Book(exe, ctx.wine.win(exe), b""), [FAIL], owned=[0])
    listing_unchanged(ctx, check, before)


def members_without_main_swf():
    return [books.Member("index.swf", b"FWS\x0a movie"), books.Member("pages/main.swf", b"FWS\x0a not at the root"),
            books.Member("data/config.xml", b"<book/>")]


@scenario("payload without main.swf at its root: box, offline0.zip deleted, unpacked files removed")
def no_main_swf(ctx, check):
    ctx.set_flash(True)
    book = flows.assembled(ctx, "NoMainSwf", books.zip_payload(members_without_main_swf()))
    flows.fail_book(ctx, check, "no-main-swf", book, [FAIL], owned=[0])
    check.true("offline0.zip deleted", not ctx.archive().exists())
    check.true("working folder removed", not ctx.work_folder().exists(), str(ctx.temp_listing()))


@scenario("payload whose members the pattern *.* does not choose: box, offline0.zip deleted, folder removed")
def nothing_written(ctx, check):
    ctx.set_flash(True)
    payload = books.zip_payload([books.Member("readme", b"no full stop"), books.Member("pages/page1", b"none here")])
    book = flows.assembled(ctx, "NothingWritten", payload)
    flows.fail_book(ctx, check, "nothing-written", book, [FAIL], owned=[0])
    check.true("offline0.zip deleted", not ctx.archive().exists())
    check.true("working folder removed", not ctx.work_folder().exists(), str(ctx.temp_listing()))


@scenario("payload that is not an archive: box, then the reader's error; offline0.zip stays")
def not_an_archive(ctx, check):
    ctx.set_flash(True)
    data = random.Random(5).randbytes(4096).replace(b"PK", b"pk")   # no end record anywhere
    book = flows.assembled(ctx, "NotAnArchive", data)
    flows.fail_book(ctx, check, "not-an-archive", book, [FAIL, "Incomplete Zip File."], owned=[0])
    check.true("offline0.zip stays with the payload",
               ctx.archive().exists() and ctx.archive().read_bytes() == data)
    check.true("working folder removed", not ctx.work_folder().exists(), str(ctx.temp_listing()))


@scenario("Play fails in the control: box, then the control's message with a full stop; offline0.zip stays")
def play_fails(ctx, check):
    ctx.set_flash(True)
    book = flows.published(ctx, "PlayFails")
    message = "Movie could not start"
    player = flows.fail_book(ctx, check, "play-fails", book, [FAIL, message + "."], owned=[0],
                             env={"QB_MOCKFLASH_PLAY_FAIL": message}, plays=True)
    check.eq("failed Play calls", len(player.log.find("call-failed", "Play")), 1)
    check.true("offline0.zip stays with the payload",
               ctx.archive().exists() and ctx.archive().read_bytes() == book.payload)
    check.true("working folder removed", not ctx.work_folder().exists(), str(ctx.temp_listing()))
