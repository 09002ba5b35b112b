"""The harness checked against the reference container (qbrefhost), so
that a failing player scenario is not a fault of the stand-in or the
driver."""
from harness import expect
from harness.player import Player

from . import flows
from . import scenario


@scenario("harness: reference container embeds the stand-in control", needs_player=False)
def reference_container(ctx, check):
    ctx.set_flash(True)
    log = ctx.mock_log("harness-container")
    movie = "C:\\qbe2e\\some folder\\main.swf"
    player = Player(ctx, ctx.bin_win("qbrefhost.exe"), log, args=[movie])
    if check.true("Play reached", player.wait_until(log.played, 60), flows.describe(player)):
        state = player.state()
        expect.main_window(check, state)
        expect.control_fills(check, ctx, state)
    flows.close_and_finish(ctx, check, player)
    expect.boxes(check, player, [])
    expect.version_read(check, log)
    expect.settings(check, log)
    expect.movie_and_play(check, log, movie)
    check.true("control released", log.find("destroy"))


@scenario("harness: driver reads a message box exactly", needs_player=False)
def reference_box(ctx, check):
    log = ctx.mock_log("harness-box")
    text = 'Fail to create directory: \r\n\r\n"C:\\x\\offline3\\"'
    encoded = text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n").replace('"', "\\q")
    player = Player(ctx, ctx.bin_win("qbrefhost.exe"), log, args=["--box", encoded])
    expect.exit_code(check, player.finish(60))
    expect.boxes(check, player, [text], owned=[0])


@scenario("harness: driver tells a warning icon from the error icon", needs_player=False)
def reference_warning(ctx, check):
    log = ctx.mock_log("harness-warning")
    player = Player(ctx, ctx.bin_win("qbrefhost.exe"), log, args=["--box", "careful", "warning"])
    expect.exit_code(check, player.finish(60))
    check.eq("icons seen", [b.get("icon_name") for b in player.boxes], ["exclamation"])
