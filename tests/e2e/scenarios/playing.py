"""Books that play."""
from harness import books

from . import flows
from . import scenario


@scenario("normal book: unpacked with times and attributes, played, removed on close")
def normal_book(ctx, check):
    ctx.set_flash(True)
    book = flows.published(ctx, "NormalBook")
    flows.play_book(ctx, check, "normal-book", book)


@scenario("large book (17 MB, 55 files): plays; time from start to Play")
def large_book(ctx, check):
    ctx.set_flash(True)
    files = books.large_book_files()
    book = flows.published(ctx, "LargeBook", files)
    player = flows.play_book(ctx, check, "large-book", book)
    plays = player.log.find("call", "Play")
    size = sum(len(data) for data, _ in files.values())
    if plays:
        check.note(f"large book: {size / 1e6:.1f} MB in {len(files)} files, "
                   f"start to Play {player.time_to(plays[0]):.2f} s")
