"""Pixels from the X display: which icon a message box shows, what colour a
window has, and whole screenshots. Wine's screen coordinates are the X
root window's, since the virtual desktop sits at the root's origin."""
import subprocess
import time

# How far a cut-out icon may be from a reference (mean per channel, 0..255)
# and still count as that icon: the same drawing code paints both, so a
# match is nearly exact, while the other standard icons differ by far more.
ICON_MATCH = 12


def grab(display, left, top, width, height):
    """RGB bytes of a screen rectangle, rows top down."""
    r = subprocess.run(["import", "-display", display, "-window", "root", "-crop",
                        f"{width}x{height}+{left}+{top}", "-depth", "8", "rgb:-"],
                       capture_output=True, timeout=30)
    if r.returncode != 0:
        raise RuntimeError(f"import failed: {r.stderr.decode(errors='replace').strip()}")
    return r.stdout


def screenshot(display, path):
    subprocess.run(["import", "-display", display, "-window", "root", str(path)],
                   check=True, capture_output=True, timeout=30)


def colour_at(display, x, y):
    data = grab(display, x, y, 1, 1)
    return tuple(data[:3]) if len(data) >= 3 else None


def _distance(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / max(len(a), 1)


def _painted(display, rect):
    """The icon area once something is drawn in it (a box may still be
    painting when it is first seen)."""
    left, top, right, bottom = rect
    data = b""
    for _ in range(20):
        data = grab(display, left, top, right - left, bottom - top)
        if len(set(data[i:i + 3] for i in range(0, len(data), 3))) > 4:
            break
        time.sleep(0.1)
    return data


def classify_icon(display, rect, references):
    """Name of the standard icon shown in rect ("hand", "exclamation", ...).

    references(background_hex) gives the driver's drawings of the standard
    icons over that background (the "icons" event)."""
    data = _painted(display, rect)
    if not data:
        return "none"
    icons = references(data[:3].hex())
    if not icons or icons.get("event") != "icons":
        return "unknown (no reference drawings)"
    scores = {}
    for name in ("hand", "exclamation", "asterisk", "question"):
        ref = bytes.fromhex(icons[name])
        if len(ref) == len(data):
            scores[name] = _distance(ref, data)
    if not scores:
        return f"unknown (icon area {rect} is not {icons['size']} pixels square)"
    best = min(scores, key=scores.get)
    if scores[best] <= ICON_MATCH:
        return best
    return f"unknown (closest {best}, {scores[best]:.1f} apart)"
