#!/usr/bin/env python3
"""The player's start under Wine: the time from starting the book to the
control's Play call (the stand-in control of the end-to-end tests records
it), for the sample book and a 40 MB book of 120 files, medians of a few
runs. A benchmark: it prints and asserts nothing beyond that each book
plays.

Usage: player_start.py --build build [--runs N]
"""
import argparse
import statistics
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
E2E = HERE.parent / "e2e"
sys.path.insert(0, str(E2E))
sys.dont_write_bytecode = True

from harness import books                  # noqa: E402
from harness.checks import Check           # noqa: E402
from harness.context import Context        # noqa: E402
from harness.player import Player          # noqa: E402
from scenarios import flows                # noqa: E402


def sample_files(root):
    """The sample book as the harness writes books: path -> (data, time)."""
    folder = root / "samples" / "book"
    return {p.relative_to(folder).as_posix(): (p.read_bytes(), (2021, 3, 4, 5, 6, 8))
            for p in sorted(folder.rglob("*")) if p.is_file()}


def time_to_play(ctx, label, book):
    """Seconds from start to Play in one run, or None when it did not play."""
    ctx.clean_temp()
    check = Check()
    player = Player(ctx, book.exe_win, ctx.mock_log(label))
    try:
        if not flows.wait_playing(ctx, check, player):
            return None
        plays = player.log.find("call", "Play")
        flows.close_and_finish(ctx, check, player)
        return player.time_to(plays[0]) if plays else None
    finally:
        Player.end_all()
        ctx.clean_temp()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--runs", type=int, default=5)
    a = p.parse_args()
    root = HERE.parent.parent
    ctx = Context(root, Path(a.build).resolve())
    ctx.start()
    try:
        ctx.set_flash(True)
        cases = [("sample", sample_files(root)),
                 ("40 MB", books.large_book_files(total=40 * 1000 * 1000, count=120, seed=40))]
        print("%-8s %8s %8s %8s %6s" % ("book", "MB", "files", "median s", "runs"))
        for label, files in cases:
            book = flows.published(ctx, "Start" + label.replace(" ", ""), files)
            times = [t for t in (time_to_play(ctx, label, book) for _ in range(a.runs)) if t is not None]
            if not times:
                sys.exit("%s: the book did not play" % label)
            size = sum(len(data) for data, _ in files.values()) / 1e6
            print("%-8s %8.1f %8d %8.2f %6d" % (label, size, len(files), statistics.median(times), len(times)))
    finally:
        ctx.stop()


if __name__ == "__main__":
    main()
