"""The show command the player is started with: it ends up maximised from a
normal or maximised start, restores to the form's own bounds, and waits
for the user to restore it from a minimised start before doing anything."""
from harness import expect
from harness.player import Player

from . import flows
from . import scenario

FORM_BOUNDS = [194, 168, 194 + 696, 168 + 480]
SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE = 1, 3, 7


def restored_bounds(ctx, check):
    def at_ready(player):
        player.command("restore-main", "restored-main")
        state = {}

        def restored():
            state.update(player.state() or {})
            return state.get("main") and not state["main"]["zoomed"]
        if check.true("main window restored", player.wait_until(restored, 10), str(state.get("main"))):
            check.eq("restored window rectangle", state["main"]["rect"], FORM_BOUNDS)
            expect.control_fills(check, ctx, state)
    return at_ready


def show_scenario(show, label):
    @scenario(f"started {label} (show command {show}): maximised before the book is prepared, "
              f"restores to the form's bounds")
    def run(ctx, check):
        ctx.set_flash(True)
        book = flows.published(ctx, f"Show{show}")
        flows.play_book(ctx, check, f"show-{show}", book, show=show, at_ready=restored_bounds(ctx, check))
    return run


for _show, _label in ((SW_SHOWNORMAL, "normal"), (SW_SHOWMAXIMIZED, "maximised")):
    show_scenario(_show, _label)


def nothing_shown(state):
    """The player has windows, and each is hidden or minimised."""
    windows = flows.player_windows(state)
    return windows and all(not w["visible"] or w["iconic"] or w["rect"][0] == w["rect"][2] for w in windows)


@scenario("started minimised (show command 7): nothing happens until restored, then plays maximised")
def minimised(ctx, check):
    ctx.set_flash(True)
    book = flows.published(ctx, "Minimised")
    log = ctx.mock_log("show-7")
    player = Player(ctx, book.exe_win, log, show=SW_SHOWMINNOACTIVE)
    flows.settle(player)
    state = player.state()
    check.true("no window shown while minimised", nothing_shown(state),
               str([(w["class"], w["visible"], w["iconic"], w["rect"]) for w in state["windows"]]))
    expect.not_played(check, log)
    check.true("no offline0.zip before restoring", not ctx.archive().exists())
    check.true("no working folder before restoring", not ctx.work_folder().exists())
    restored = player.command("restore", "restored")
    if check.true("a minimised window to restore", restored and restored["event"] == "restored", str(restored)):
        if flows.wait_playing(ctx, check, player):
            expect.main_window(check, player.state())
    flows.close_and_finish(ctx, check, player)
    expect.boxes(check, player, [])
    expect.movie_and_play(check, log, flows.movie_win(ctx))
    expect.files_around_play(check, log)
    check.true("working folder removed on close", not ctx.work_folder().exists())
