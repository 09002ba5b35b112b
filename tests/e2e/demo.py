#!/usr/bin/env python3
"""The demo: unpacks the Linux release bundle (./dev dist) into
build/demo/bundle and uses its programs from there: publishes samples/book
into the bundle's player, runs it under Wine with
the stand-in Flash control, saves a screenshot while it plays, closes it
and tells what happened. Then the same book published with the web player
runs without any control: the player serves it on 127.0.0.1 and hands the
page to the browser setting of the demo's prefix, which records it; headless
Chromium (default autoplay policy, software graphics) plays that page and
reads the book as a reader does; the window with its notice (notice.png),
the cover, a spread, a page half turned and a zoomed page are saved beside
the first screenshot. Last, a new book made by the bundle's qbpublish
--pages from the sample's page images is read the same way: its first
spread is saved as web-pages-book.png.

    tests/e2e/demo.py [--build DIR]      (./dev demo runs it after building)
"""
import argparse
import shutil
import sys
from collections import defaultdict
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.dont_write_bytecode = True

from harness import books, bundles, expect, screen   # noqa: E402
from harness.context import Context, remove  # noqa: E402
from harness.chromium import Chromium, executable  # noqa: E402
from harness.checks import Check             # noqa: E402
from harness.player import Player            # noqa: E402
from scenarios import bundles as bundle_scenarios, flows, reading, web_flows  # noqa: E402


def say(text=""):
    print(text, flush=True)


def folder_summary(snapshot):
    """One line per folder of the working folder: files and bytes."""
    folders = defaultdict(lambda: [0, 0])
    for e in snapshot["entries"]:
        if e["path"].startswith("offline3\\") and not e["dir"]:
            folder = e["path"].rpartition("\\")[0]
            folders[folder][0] += 1
            folders[folder][1] += e["size"]
    return [f"    {folder + chr(92):32} {n:3} files {size:10,} bytes" for folder, (n, size) in sorted(folders.items())]


def report_playing(ctx, player, snapshot, shot):
    log = player.log
    play = log.find("call", "Play")[0]
    say(f"playing {player.time_to(play):.2f} s after the start")
    say(f"  working folder: {ctx.temp_win}offline3\\   (on this machine: {ctx.work_folder()})")
    for line in folder_summary(snapshot):
        say(line)
    say(f"  offline0.zip in the temporary folder: {'still there' if ctx.archive().exists() else 'deleted'}")
    settings = ", ".join(f"{n}={v}" for n, v in log.puts() if n != "Movie")
    say(f"  settings passed to the control: {settings}")
    say(f"  Movie = {log.find('put', 'Movie')[0].fields[2]}; Play called")
    say(f"  screenshot: {shot}")


def run(ctx, shot):
    ctx.set_flash(True)
    ctx.clean_temp()
    exe = ctx.book("SampleBook.exe")
    books.publish(ctx.qbpublish, ctx.player, ctx.root / "samples" / "book", exe)
    say(f"published samples/book with {ctx.qbpublish} into {ctx.wine.win(exe)} ({exe.stat().st_size:,} bytes)")
    player = Player(ctx, ctx.wine.win(exe), ctx.mock_log("demo"))
    say(f"started under Wine: {ctx.wine.win(exe)}")
    if not player.wait_until(player.log.played, flows.PLAY_TIMEOUT):
        say(f"did not start playing: {flows.describe(player)}")
        player.finish()
        return False
    flows.settle(player)
    snapshot = player.snapshot(ctx.temp_win)
    state = player.state()
    shot.parent.mkdir(parents=True, exist_ok=True)
    screen.screenshot(ctx.wine.display.name, shot)
    report_playing(ctx, player, snapshot, shot)
    main = state["main"]
    say(f"  main window: \"{main['title']}\", {'maximised' if main['zoomed'] else 'not maximised'}, "
        f"rectangle {main['rect']}")
    player.command("close", "closed")
    code = player.finish()
    gone = not ctx.work_folder().exists()
    say(f"closed the window: exit code {code}; the working folder is {'gone' if gone else 'still there'}")
    if player.boxes:
        say("message boxes: " + ", ".join(repr(b["text"]) for b in player.boxes))
    return code == 0 and gone and not player.boxes


def run_web(ctx, window_shot, page_shots):
    """The fallback: no control, the page in headless Chromium. page_shots:
    the step of the reading (reading.read_in_chromium) -> its screenshot."""
    say()
    say("The same book published with the web player (qbpublish --web-player), without any Flash control:")
    if not executable():
        say("  chromium is not installed (./dev demo installs it)")
        return False
    check = Check()
    ctx.set_flash(False)
    ctx.clean_temp()
    book = web_flows.web_book(ctx, check, found=True)
    if not book:
        say("  " + "; ".join(check.failures))
        return False
    say(f"  published into {book.exe_win} ({book.exe.stat().st_size:,} bytes, the emulator in quirebook-web\\)")
    log = web_flows.record_browser(ctx, "demo")
    player = Player(ctx, book.exe_win, ctx.mock_log("demo-web"), env={"QB_BROWSER_LOG": str(log)})
    if not player.wait_until(lambda: web_flows.urls(log), flows.PLAY_TIMEOUT):
        say(f"  no page was handed to the browser: {flows.describe(player)}")
        player.finish()
        return False
    url = web_flows.urls(log)[0]
    flows.settle(player)
    screen.screenshot(ctx.wine.display.name, window_shot)
    say(f"  the player serves its working folder and opened {url}")
    state = player.state()
    address = [c["title"] for c in web_flows.children(state, "Edit")]
    say(f"  its window (the notice): {' / '.join(web_flows.NOTICE_LINES)}")
    say(f"    the address to select or copy: {address[0] if address else '(none shown)'}; buttons: "
        f"{', '.join(web_flows.NOTICE_BUTTONS)}")
    say(f"    picture: {window_shot}")
    done = reading.read_in_chromium(check, url, book.payload, page_shots)
    say(f"  headless Chromium read the book: {', '.join(step.replace('_', ' ') for step in done) or 'nothing'}")
    for step, shot in page_shots.items():
        if step in done:
            say(f"  {step}: {shot}")
    for note in check.notes:
        say("  " + note)
    for failure in check.failures:
        say("    - " + failure)
    player.command("close", "closed")
    code = player.finish()
    stopped = web_flows.fetch(url)[0] is None
    gone = not ctx.work_folder().exists()
    say(f"  closed the window: exit code {code}; the server {'stopped' if stopped else 'still answers'}; "
        f"the working folder is {'gone' if gone else 'still there'}")
    return check.passed and code == 0 and stopped and gone and not player.boxes


def run_pages(ctx, top, shot):
    """A new book from page images: the sample's pages as scan1.png ...
    scan20.png, published by the bundle's qbpublish with --pages
    --web-player, played without a control, read in headless Chromium; its
    first spread is saved in shot."""
    say()
    say("A new book from page images (qbpublish --pages --web-player), without any Flash control:")
    check = Check()
    ctx.set_flash(False)
    ctx.clean_temp()
    scans = ctx.scratch("demo-scans")
    for n in range(1, bundle_scenarios.SCANS + 1):
        shutil.copyfile(ctx.root / "samples" / "book" / "content" / "pages" / f"page{n:02d}.png",
                        scans / f"scan{n}.png")
    book = bundle_scenarios.publish_from_bundle(ctx, check, "linux", top, ("pages", scans),
                                                ctx.book("PagesSample.exe"))
    if not book:
        say("  " + "; ".join(check.failures))
        return False
    say(f"  {bundle_scenarios.SCANS} page images published into {book.exe_win} "
        f"({book.exe.stat().st_size:,} bytes, the built-in movie and thumbnails made at publish time)")
    log = web_flows.record_browser(ctx, "demo-pages")
    player = Player(ctx, book.exe_win, ctx.mock_log("demo-pages"), env={"QB_BROWSER_LOG": str(log)})
    if player.wait_until(lambda: web_flows.urls(log), flows.PLAY_TIMEOUT):
        with Chromium() as browser:
            reader = reading.open_book(check, browser, web_flows.urls(log)[0], book.payload)
            picture = reader and reading.cover(reader) and reading.edge_click(reader)
            if picture is not None:
                shot.parent.mkdir(parents=True, exist_ok=True)
                shot.write_bytes(picture.png)
                say(f"  headless Chromium shows its cover, then pages 2 and 3: {shot}")
    else:
        check.fail(f"no page was handed to the browser: {flows.describe(player)}")
    for failure in check.failures:
        say("    - " + failure)
    flows.close_and_finish(ctx, check, player)
    return check.passed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(HERE.parent.parent / "build"))
    args = parser.parse_args()
    build = Path(args.build).resolve()
    ctx = Context(HERE.parent.parent, build, prefix=build / "demo" / "prefix")
    bundle = bundles.archive(build, ctx.root, "linux")
    if not bundle.is_file():
        say(f"no release bundle {bundle} (./dev dist makes it)")
        return 1
    unpacked = build / "demo" / "bundle"
    remove(unpacked)
    bundles.unpack(bundle, unpacked)
    top = unpacked / f"quirebook-{bundles.version(ctx.root)}"
    ctx.qbpublish = top / "qbpublish"
    ctx.player = top / "quirebook.exe"
    say(f"The release bundle {bundle.name} is unpacked into {unpacked}; its programs publish the books.")
    say()
    say("The Shockwave Flash control is not installed here. A stand-in (tests/e2e/mockflash, a test double")
    say("that records what it is told and paints its window magenta once playing) is registered under")
    say(f"its class id in the demo's own Wine prefix, {ctx.wine.prefix}.")
    say()
    try:
        ctx.start()
        ok = run(ctx, build / "demo" / "window.png")
        ok = run_web(ctx, build / "demo" / "notice.png",
                     {step: build / "demo" / name for step, name in
                      (("cover", "web-cover.png"), ("edge_click", "web-spread.png"),
                       ("drag_half_way", "web-turning.png"), ("zoom", "web-zoom.png"))}) and ok
        ok = run_pages(ctx, top, build / "demo" / "web-pages-book.png") and ok
    finally:
        ctx.clean_temp()
        ctx.stop()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
