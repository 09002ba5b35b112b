"""The working folder offline3 in the temporary folder: a file in its way,
leftovers of an earlier run, and read-only files, which go with the rest."""
from harness import books, expect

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
    in a read-only folder of its own, as a crashed run of a book published
    from a CD leaves it."""
    root = ctx.work_folder()
    books.write_tree(root, {"old.txt": (b"old", (2015, 1, 1, 0, 0, 0)),
                            "old/deep/file.bin": (b"\0" * 100, (2015, 1, 1, 0, 0, 0)),
                            "keep/ro.txt": (b"read-only", (2015, 1, 1, 0, 0, 0))})
    (root / "keep" / "ro.txt").chmod(0o444)   # Wine shows a file without write permission as read-only
    (root / "keep").chmod(0o555)


@scenario("a leftover working folder is emptied before unpacking, read-only files and folders too")
def leftovers(ctx, check):
    ctx.set_flash(True)
    book = flows.published(ctx, "Leftovers")
    leave_leftovers(ctx)
    flows.play_book(ctx, check, "leftovers", book)


def read_only_book():
    return [books.Member("main.swf", b"FWS\x0a movie", attr=0x21), books.Member("config.xml", b"<book/>"),
            books.Member("pages/locked.xml", b"<locked/>", attr=0x21),
            books.Member("pages/page1.jpg", b"\xff\xd8 picture")]


@scenario("a read-only member keeps its attribute while the book plays and goes at the close")
def read_only_member(ctx, check):
    ctx.set_flash(True)
    book = flows.assembled(ctx, "ReadOnlyMember", books.zip_payload(read_only_book()))
    flows.play_book(ctx, check, "read-only-member", book)


@scenario("book A with a read-only main.swf, then book B: B plays its own movie, no question asked")
def read_only_then_other_book(ctx, check):
    ctx.set_flash(True)
    first = flows.assembled(ctx, "ReadOnlyMovie", books.zip_payload(read_only_book()))
    flows.play_book(ctx, check, "read-only-movie", first)
    second = flows.published(ctx, "AfterReadOnly")
    flows.play_book(ctx, check, "after-read-only", second)
