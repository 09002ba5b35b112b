"""Expectations shared by the scenarios, each adding failures to a Check."""
from . import books, screen

CAPTION = "Quirebook"
FAIL_TO_PLAY = "Fail to play!"

# The settings the player passes to the control, in stored order, as the
# stand-in logs them after converting each to its type.
SETTINGS = [
    ("FrameNum", "-1"), ("Playing", "False"), ("Quality", "1"), ("ScaleMode", "0"),
    ("AlignMode", "0"), ("BackgroundColor", "-1"), ("Loop", "True"), ("WMode", "Window"),
    ("Menu", "True"), ("Scale", "ShowAll"), ("DeviceFont", "False"), ("EmbedMovie", "False"),
    ("Quality2", "High"), ("AllowFullscreen", "False"),
]
PLAYING_COLOUR = (192, 0, 192)   # tests/e2e/mockflash/MockWindow.h
MOCK_CLASS = "QbMockFlashWindow"
ATTR_MASK = 0x07                 # read-only, hidden, system: what Wine keeps of a file's attributes


def boxes(check, player, texts, owned=None):
    """The boxes, in order, by exact text; each captioned "Quirebook" with the
    error icon and one OK button. owned: indexes of the boxes the launcher
    shows itself, which belong to the main window and disable it."""
    got = [b["text"] for b in player.boxes]
    if not check.eq("message boxes", got, texts):
        return
    for i, box in enumerate(player.boxes):
        check.eq(f"box {i + 1} caption", box["caption"], CAPTION)
        check.eq(f"box {i + 1} buttons", box["buttons"], ["OK"])
        check.eq(f"box {i + 1} icon", box.get("icon_name"), "hand")
    for i in owned or []:
        check.true(f"box {i + 1} is owned by the main window", player.boxes[i]["owner_is_main"],
                   f"owner {player.boxes[i]['owner']} {player.boxes[i]['owner_title']!r}")
        check.true(f"the main window is disabled while box {i + 1} is up",
                   not player.boxes[i]["main_enabled"])


def copy_failure(exe_win, message):
    return 'Fail to generate file "' + lower_ascii(exe_win) + '"' + message


def lower_ascii(text):
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in text)


def exit_code(check, code):
    check.eq("exit code", code, 0)


def settings(check, log):
    """Every setting once, with its value, in stored order, before Movie."""
    records = log.records()
    names = [r.fields[0] for r in records if r.event == "put"]
    puts = [(r.fields[0], r.fields[2]) for r in records if r.event == "put" and r.fields[0] != "Movie"]
    check.eq("settings passed to the control", puts, SETTINGS)
    for bad in ("put-refused", "put-malformed", "unknown-name", "unknown-id"):
        check.eq(f"'{bad}' calls", [repr(r) for r in records if r.event == bad], [])
    if "Movie" in names:
        check.true("every setting comes before Movie", names.index("Movie") == len(names) - 1, str(names))


def version_read(check, log):
    check.true("FlashVersion read", log.find("get", "FlashVersion"), "no FlashVersion query in the log")


def movie_and_play(check, log, movie_win):
    """Movie set once to movie_win, then Play once, with the control filling
    the main window's client area and that window maximised at that time."""
    movies = [r.fields[2] for r in log.find("put", "Movie")]
    check.eq("Movie", movies, [movie_win])
    plays = log.find("call", "Play")
    check.eq("Play calls", len(plays), 1)
    movie_records = log.find("put", "Movie")
    if plays and movie_records:
        check.true("Play after Movie", plays[0].t >= movie_records[0].t)
    geometry = log.find("geometry", "movie")
    if check.true("control window exists when Movie is set", geometry and geometry[0].fields[1] != "none"):
        _, own, client, zoomed, visible = geometry[0].fields[:5]
        check.eq("control rectangle when Movie is set (vs the client area)", own, client)
        check.eq("main window state when Movie is set", zoomed, "zoomed")


def files_around_play(check, log):
    """The movie is unpacked before Movie is set, and the temporary archive
    is deleted only after Play: both exist at Movie and at Play."""
    for when in ("movie", "play"):
        seen = {r.fields[1].rpartition("\\")[2]: r.fields[2] for r in log.find("probe", when)}
        check.eq(f"files when {when} is called", seen, {"offline0.zip": "exists", "main.swf": "exists"})


def not_played(check, log):
    check.eq("Movie puts", [r.fields[2] for r in log.find("put", "Movie")], [])
    check.true("no Play call", not log.played())


def main_window(check, state, zoomed=True):
    main = state and state.get("main")
    if not check.true("main window present", main):
        return None
    check.true("main window visible", main["visible"])
    check.eq("main window maximised", main["zoomed"], zoomed)
    return main


def control_fills(check, ctx, state, playing=True):
    """The stand-in's window covers the main window's client area and, once
    playing, shows its colour on the screen."""
    main = state and state.get("main")
    mocks = [c for c in (state or {}).get("children", []) if c["class"] == MOCK_CLASS]
    if not check.eq("control windows in the main window", len(mocks), 1) or not main:
        return
    check.true("control window visible", mocks[0]["visible"])
    check.eq("control rectangle (vs the client area)", mocks[0]["rect"], main["client"])
    if playing:
        l, t, r, b = mocks[0]["rect"]
        colour = screen.colour_at(ctx.wine.display.name, (l + r) // 2, (t + b) // 2)
        check.eq("colour at the centre of the control", colour, PLAYING_COLOUR)


def no_control_window(check, state):
    mocks = [c for c in (state or {}).get("children", []) if c["class"] == MOCK_CLASS and c["visible"]]
    check.eq("visible control windows", len(mocks), 0)


def unpacked(check, ctx, snapshot, payload, extra=()):
    """The working folder holds exactly the payload's members (and extra
    paths), with contents, stored times and attributes."""
    members = books.stored_members(payload)
    entries = {e["path"]: e for e in (snapshot or {}).get("entries", [])}
    prefix = "offline3\\"
    inside = {p[len(prefix):]: e for p, e in entries.items() if p.startswith(prefix)}
    check.eq("working folder contents", sorted(inside), sorted(set(members) | set(extra)))
    for path, (data, when, attr) in members.items():
        entry = inside.get(path)
        if entry is None or data is None:
            continue
        unix = ctx.work_folder().joinpath(*path.split("\\"))
        check.true(f"content of {path}", unix.read_bytes() == data)
        want_time = "%04d-%02d-%02d %02d:%02d:%02d" % when
        check.eq(f"time of {path}", entry["mtime"], want_time)
        check.eq(f"attributes of {path}", entry["attr"] & ATTR_MASK, attr & ATTR_MASK)


def entry_names(snapshot):
    return sorted(e["path"] for e in (snapshot or {}).get("entries", []))
