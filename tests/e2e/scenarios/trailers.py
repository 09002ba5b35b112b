"""The trailer at the end of the executable, one scenario per row: how it
is read, and what an offset that does not fit the file does."""
from harness import books, expect

from . import flows
from . import scenario

FAIL = expect.FAIL_TO_PLAY


def _offset(value):
    return lambda image, length: b"%010d" % value(image, length)


# name, exe name (mixed case: the copy failure shows it in lower case),
# trailer from (image length, whole file length), outcome:
#   "plays"  the book plays
#   ("fail", copy failure?, what offline0.zip holds afterwards: None for
#    "not written", or a function of the file's bytes)
TRAILERS = [
    ("ten zero digits: no copy, one box, nothing written", "TrailerZero",
     lambda image, length: b"0000000000", ("fail", False, None)),
    ("offset past the end: copy failure (code 131), box; empty offline0.zip stays", "Trailer-Past-End",
     _offset(lambda image, length: length + 1000), ("fail", True, lambda exe: b"")),
    ("offset 7 bytes before the end: copy failure (code 131); offline0.zip holds those 7 bytes", "TrailerShortTail",
     _offset(lambda image, length: length - 7), ("fail", True, lambda exe: exe[-7:])),
    ("offset exactly 10 bytes before the end: empty archive, one box; empty offline0.zip stays", "TrailerTenBytes",
     _offset(lambda image, length: length - 10), ("fail", False, lambda exe: b"")),
    ("hexadecimal offset 0x...: plays", "TrailerHex",
     lambda image, length: b"0x%08X" % image, "plays"),
    ("offset padded with a space and NUL bytes: plays", "TrailerPadded",
     lambda image, length: (b" %d" % image).ljust(books.TRAILER, b"\0"), "plays"),
]


def trailer_book(ctx, exe_name, tail_of):
    book = flows.published(ctx, exe_name)
    image, payload, _ = books.split(book.exe.read_bytes())
    length = len(image) + len(payload) + books.TRAILER
    tail = tail_of(len(image), length)
    assert len(tail) == books.TRAILER, tail
    return flows.assembled(ctx, exe_name, payload, tail)


def check_failure(ctx, check, name, book, copy_failed, archive_of):
    before = ctx.temp_listing()
    texts = ([expect.copy_failure(book.exe_win, "I/O error 131")] if copy_failed else []) + [FAIL]
    flows.fail_book(ctx, check, name, book, texts, owned=list(range(len(texts))))
    check.true("no working folder", not ctx.work_folder().exists(), str(ctx.temp_listing()))
    if archive_of is None:
        check.eq("temporary folder afterwards", ctx.temp_listing(), before)
    elif check.true("offline0.zip stays", ctx.archive().exists()):
        check.eq("offline0.zip content", ctx.archive().read_bytes(), archive_of(book.exe.read_bytes()))


def trailer_scenario(label, exe_name, tail_of, outcome):
    @scenario("trailer, " + label)
    def run(ctx, check):
        ctx.set_flash(True)
        book = trailer_book(ctx, exe_name, tail_of)
        if outcome == "plays":
            flows.play_book(ctx, check, exe_name, book)
        else:
            check_failure(ctx, check, exe_name, book, outcome[1], outcome[2])
    return run


for _row in TRAILERS:
    trailer_scenario(*_row)
