"""The runs the scenarios share: a book that must play, a book that must
fail, and the building of books."""
import time

from harness import books, expect
from harness.player import Player

PLAY_TIMEOUT = 90   # s, guards against a player that hangs


class Book:
    def __init__(self, exe, exe_win, payload):
        self.exe = exe              # Unix path
        self.exe_win = exe_win
        self.payload = payload      # the archive that the player must unpack


def published(ctx, name, files=None):
    """Publishes files (default: the small book) with qbpublish as name.exe."""
    book_dir = ctx.scratch(name)
    books.write_tree(book_dir, files or books.small_book_files())
    exe = ctx.book(name + ".exe")
    books.publish(ctx.qbpublish, ctx.player, book_dir, exe)
    _, payload, _ = books.split(exe.read_bytes())
    return Book(exe, ctx.wine.win(exe), payload)


def assembled(ctx, name, payload, tail=None):
    """The player with payload and tail (default: the offset) appended."""
    exe = ctx.book(name + ".exe")
    exe.write_bytes(books.assemble(ctx.player.read_bytes(), payload, tail))
    return Book(exe, ctx.wine.win(exe), payload)


def movie_win(ctx):
    return ctx.temp_win + "offline3\\main.swf"


def describe(player):
    """What the player did, for a failure message."""
    boxes = [b["text"] for b in player.boxes]
    calls = [repr(r) for r in player.log.records() if r.event in ("put", "call", "call-failed")][-3:]
    return f"boxes {boxes}, last control calls {calls}, ended {player.session.exit_code!r}"


def wait_playing(ctx, check, player):
    """Until Play was called and the temporary archive is gone."""
    ok = player.wait_until(lambda: player.log.played(), PLAY_TIMEOUT)
    if not check.true("playback started", ok, describe(player)):
        return False
    return check.true("offline0.zip deleted after unpacking",
                      player.wait_until(lambda: not ctx.archive().exists(), 15), describe(player))


def close_and_finish(ctx, check, player):
    closed = player.command("close", "closed")
    check.true("main window found for closing", closed and closed["event"] == "closed", str(closed))
    expect.exit_code(check, player.finish())


def play_book(ctx, check, name, book, show=None, env=None, at_ready=None):
    """A book that must play: no box, the settings, Movie and Play, the
    unpacked book while it plays, nothing left after closing."""
    log = ctx.mock_log(name)
    player = Player(ctx, book.exe_win, log, show=show, env=env)
    if wait_playing(ctx, check, player):
        state = player.state()
        expect.main_window(check, state)
        expect.control_fills(check, ctx, state)
        expect.unpacked(check, ctx, player.snapshot(ctx.temp_win), book.payload)
        if at_ready:
            at_ready(player)
    close_and_finish(ctx, check, player)
    expect.boxes(check, player, [])
    expect.version_read(check, log)
    expect.settings(check, log)
    expect.movie_and_play(check, log, movie_win(ctx))
    expect.files_around_play(check, log)
    check.true("control released before the end", log.find("destroy"))
    check.true("offline0.zip gone", not ctx.archive().exists())
    check.true("working folder removed on close", not ctx.work_folder().exists(),
               str(ctx.temp_listing()))
    return player


def fail_book(ctx, check, name, book, texts, owned, env=None, plays=False):
    """A book that must fail: the boxes in order, then the window closes.
    plays: whether Play is reached (and fails) on the way."""
    log = ctx.mock_log(name)
    player = Player(ctx, book.exe_win, log, env=env)
    expect.exit_code(check, player.finish(PLAY_TIMEOUT))
    expect.boxes(check, player, texts, owned)
    if not plays:
        expect.not_played(check, log)
    return player


def player_windows(state):
    return [w for w in (state or {}).get("windows", []) if w["title"] == expect.CAPTION]


def settle(player):
    """Lets the program create its windows and run until it waits for
    input, twice, so that an action it should not take would have had its
    chance. (Waiting for input idle alone may return before the program
    has a window.)"""
    player.wait_until(lambda: player_windows(player.state()), 30)
    player.wait_idle()
    time.sleep(0.2)
    player.wait_idle()
