"""Without a usable Flash control the player shows no message box: the
window stays open and maximised with one line in it that says why nothing
plays, the book is unpacked all the same, and closing removes it. These run last: the first of them removes the
control's registration from the prefix."""
from harness import expect
from harness.player import Player

from . import flows, web_flows
from . import scenario


def unpacked_without_playing(ctx, check, name, book, env=None):
    log = ctx.mock_log(name)
    player = Player(ctx, book.exe_win, log, env=env)
    ready = player.wait_until(lambda: not ctx.archive().exists() and (ctx.work_folder() / "main.swf").exists(),
                              flows.PLAY_TIMEOUT)
    if check.true("book unpacked and offline0.zip deleted", ready, flows.describe(player)):
        flows.settle(player)
        state = player.state()
        expect.main_window(check, state)
        expect.no_control_window(check, state)
        web_flows.check_notice(check, ctx, state, [web_flows.NO_PLAYER_LINE])
        expect.unpacked(check, ctx, player.snapshot(ctx.temp_win), book.payload)
    flows.close_and_finish(ctx, check, player)
    expect.boxes(check, player, [])
    expect.not_played(check, log)
    check.true("working folder removed on close", not ctx.work_folder().exists(), str(ctx.temp_listing()))
    return log


@scenario("control reports version 2: treated as missing, no box, the line, window stays open until closed")
def old_version(ctx, check):
    ctx.set_flash(True)
    book = flows.published(ctx, "OldFlash")
    log = unpacked_without_playing(ctx, check, "old-version", book, env={"QB_MOCKFLASH_VERSION": "0x00020000"})
    expect.version_read(check, log)


@scenario("no Flash control registered: no box, the line, window stays open and maximised until closed")
def not_registered(ctx, check):
    ctx.set_flash(False)
    book = flows.published(ctx, "NoFlash")
    log = unpacked_without_playing(ctx, check, "no-flash", book)
    check.eq("calls to a control", [repr(r) for r in log.records()], [])
