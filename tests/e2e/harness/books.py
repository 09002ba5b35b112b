"""Books for the scenarios, made at test time: folders of files published
with qbpublish, and payloads assembled here when a scenario needs one that
qbpublish would refuse (no main.swf, a read-only member, damaged data)."""
import calendar
import io
import os
import random
import subprocess
import zipfile
from pathlib import Path

TRAILER = 10


class Member:
    """One payload member as stored: name, bytes, MS-DOS time, attributes."""

    def __init__(self, name, data, date_time=(2020, 5, 17, 9, 30, 12), attr=0x20):
        self.name = name
        self.data = data
        self.date_time = date_time
        self.attr = attr


def write_tree(root: Path, files):
    """files: {relative path with '/': (bytes, (y, m, d, H, M, S))}."""
    for rel, (data, when) in files.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        stamp = _utc_seconds(when)
        os.utime(path, (stamp, stamp))


def _utc_seconds(when):
    return calendar.timegm(tuple(when) + (0, 0, 0))


def zip_payload(members):
    """A standalone deflated archive; its offsets count from its first byte."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for m in members:
            info = zipfile.ZipInfo(m.name, m.date_time)
            info.create_system = 0          # MS-DOS: the low byte holds the attributes
            info.external_attr = m.attr
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, m.data)
    return out.getvalue()


def trailer(offset):
    return b"%010d" % offset


def assemble(image: bytes, payload: bytes, tail: bytes = None):
    """The player's image, a payload and a trailer (by default the offset)."""
    return image + payload + (tail if tail is not None else trailer(len(image)))


def publish(qbpublish, player, book_dir, out):
    r = subprocess.run([str(qbpublish), str(player), str(book_dir), str(out)],
                       capture_output=True, env=dict(os.environ, TZ="UTC"), timeout=120)
    if r.returncode != 0:
        raise RuntimeError(f"qbpublish failed: {r.stderr.decode(errors='replace').strip()}")


def split(exe: bytes):
    """(image, payload, trailer) of a published book."""
    offset = int(exe[-TRAILER:])
    return exe[:offset], exe[offset:-TRAILER], exe[-TRAILER:]


def stored_members(payload: bytes):
    """What unpacking must produce: {path with '\\': (bytes, date_time, attr)},
    folders included with data None."""
    out = {}
    with zipfile.ZipFile(io.BytesIO(payload)) as z:
        for info in z.infolist():
            path = info.filename.replace("/", "\\").rstrip("\\")
            parts = path.split("\\")
            for i in range(1, len(parts)):
                out.setdefault("\\".join(parts[:i]), (None, None, 0x10))
            if info.is_dir():
                out[path] = (None, info.date_time, info.external_attr & 0xFF)
            else:
                out[path] = (z.read(info), info.date_time, info.external_attr & 0xFF)
    return out


def small_book_files():
    """A book shaped like a real one, with folders and several time stamps."""
    rnd = random.Random(1)
    return {
        "main.swf": (b"FWS\x0a" + bytes(rnd.getrandbits(8) for _ in range(3000)), (2021, 3, 4, 5, 6, 8)),
        "config.xml": (b'<?xml version="1.0"?>\r\n<book pages="2"/>\r\n', (2022, 12, 31, 23, 59, 58)),
        "pages/page01.jpg": (bytes(rnd.getrandbits(8) for _ in range(20000)), (2019, 1, 2, 3, 4, 6)),
        "pages/page02.jpg": (bytes(rnd.getrandbits(8) for _ in range(15000)), (2019, 1, 2, 3, 4, 10)),
        "pages/thumbs/t01.jpg": (b"\xff\xd8" + b"thumb" * 300, (2020, 7, 8, 9, 10, 12)),
        "sounds/flip.mp3": (b"ID3" + bytes(rnd.getrandbits(8) for _ in range(5000)), (2018, 6, 15, 12, 0, 0)),
    }


def large_book_files(total=17 * 1000 * 1000, count=55, seed=17):
    """count files, about total bytes: 70% random bytes (pictures, sounds),
    30% text (XML data), in a few folders."""
    rnd = random.Random(seed)
    words = [b"page", b"book", b"chapter", b"<item>", b"</item>", b"title", b"flip", b"image"]
    files = {"main.swf": (b"FWS\x0a" + rnd.randbytes(400_000), (2021, 3, 4, 5, 6, 8))}
    binary_budget = int(total * 0.7) - 400_000
    text_budget = total - int(total * 0.7)
    binary_count, text_count = 38, count - 1 - 38
    for i in range(binary_count):
        size = binary_budget // binary_count
        files[f"pages/page{i:02d}.jpg"] = (rnd.randbytes(size), (2020, 1, 1 + i % 28, 10, 0, 2 * (i % 30)))
    for i in range(text_count):
        size = text_budget // text_count
        text = b" ".join(rnd.choice(words) for _ in range(size // 5))[:size]
        files[f"data/part{i:02d}.xml"] = (text, (2020, 2, 1 + i % 28, 11, 30, 0))
    return files
