#!/usr/bin/env python3
"""Generates the sample book in samples/book: a small book shaped like a real
one (a movie "main.swf", page images, thumbnails, XML data and a sound).

Everything is computed from fixed numbers and a seeded generator, so a run
rewrites the committed files byte for byte.

    python3 samples/make_book.py            # (re)write samples/book
    python3 samples/make_book.py --check    # compare with samples/book, exit 1 on a difference
    python3 samples/make_book.py --out DIR  # write somewhere else
"""
import argparse
import math
import os
import random
import struct
import sys
import zlib

PAGE_COUNT = 20
STAGE_W, STAGE_H = 800, 600          # pixels
TWIPS = 20                           # twips per pixel
BACKGROUND = (0x3A, 0x6E, 0xA5)      # the movie's stage colour
SEED = 20240611


# --- SWF ------------------------------------------------------------------------

class Bits:
    """Big-endian bit writer for the bit-packed SWF structures."""

    def __init__(self):
        self.bits = []

    def ub(self, value, n):
        assert 0 <= value < (1 << n) or n == 0 and value == 0, (value, n)
        self.bits += [(value >> (n - 1 - i)) & 1 for i in range(n)]

    def sb(self, value, n):
        assert -(1 << (n - 1)) <= value < (1 << (n - 1)), (value, n)
        self.ub(value & ((1 << n) - 1), n)

    def bytes(self):
        padded = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, padded[i:i + 8])), 2) for i in range(0, len(padded), 8))


def signed_bits(*values):
    """Bits that hold every value as a signed number (at least 1)."""
    n = 1
    for v in values:
        while not -(1 << (n - 1)) <= v < (1 << (n - 1)):
            n += 1
    return n


def rect(xmin, xmax, ymin, ymax):
    b = Bits()
    n = signed_bits(xmin, xmax, ymin, ymax)
    b.ub(n, 5)
    for v in (xmin, xmax, ymin, ymax):
        b.sb(v, n)
    return b.bytes()


def matrix(tx, ty):
    b = Bits()
    b.ub(0, 1)  # no scale
    b.ub(0, 1)  # no rotation
    n = signed_bits(tx, ty)
    b.ub(n, 5)
    b.sb(tx, n)
    b.sb(ty, n)
    return b.bytes()


def tag(code, body):
    if len(body) < 0x3F:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def swf_string(text):
    return text.encode("ascii") + b"\0"


def shape_records(moves, edges):
    """A shape with one solid fill (fill style 1 as FillStyle1): a move to the
    start, then edges ('line', dx, dy) or ('curve', cx, cy, ax, ay)."""
    b = Bits()
    x, y = moves
    # Style change: new FillStyle1 and a move.
    b.ub(0, 1)                  # TypeFlag: non-edge
    b.ub(0, 1)                  # StateNewStyles
    b.ub(0, 1)                  # StateLineStyle
    b.ub(1, 1)                  # StateFillStyle1
    b.ub(0, 1)                  # StateFillStyle0
    b.ub(1, 1)                  # StateMoveTo
    n = signed_bits(x, y)
    b.ub(n, 5)
    b.sb(x, n)
    b.sb(y, n)
    b.ub(1, 1)                  # FillStyle1 = 1 (NumFillBits = 1)
    for e in edges:
        b.ub(1, 1)              # TypeFlag: edge
        if e[0] == "line":
            dx, dy = e[1], e[2]
            n = max(signed_bits(dx, dy), 2)
            b.ub(1, 1)          # StraightFlag
            b.ub(n - 2, 4)
            b.ub(1, 1)          # GeneralLineFlag
            b.sb(dx, n)
            b.sb(dy, n)
        else:
            values = e[1:]
            n = max(signed_bits(*values), 2)
            b.ub(0, 1)          # curved
            b.ub(n - 2, 4)
            for v in values:
                b.sb(v, n)
    b.ub(0, 6)                  # EndShapeRecord
    return b.bytes()


def define_shape(shape_id, bounds, colour, start, edges):
    body = struct.pack("<H", shape_id) + rect(*bounds)
    body += bytes([1, 0x00]) + bytes(colour)   # one solid fill style
    body += bytes([0])                          # no line styles
    body += bytes([(1 << 4) | 0])               # NumFillBits 1, NumLineBits 0
    body += shape_records(start, edges)
    return tag(2, body)


def rectangle_shape(shape_id, w, h, colour):
    """A w x h rectangle (twips) with its top left corner at the origin,
    drawn clockwise on screen so that FillStyle1 is the inside."""
    edges = [("line", w, 0), ("line", 0, h), ("line", -w, 0), ("line", 0, -h)]
    return define_shape(shape_id, (0, w, 0, h), colour, (0, 0), edges)


def circle_shape(shape_id, r, colour):
    """A circle of radius r (twips) around the origin from eight quadratic
    curves; deltas come from rounded absolute points, so the path closes exactly."""
    points = []
    k = r / math.cos(math.pi / 8)
    for i in range(8):
        a0, am = i * math.pi / 4, (i + 0.5) * math.pi / 4
        points.append(((round(k * math.cos(am)), round(k * math.sin(am))),
                       (round(r * math.cos(a0 + math.pi / 4)), round(r * math.sin(a0 + math.pi / 4)))))
    x, y = r, 0
    edges = []
    for (cx, cy), (ax, ay) in points:
        edges.append(("curve", cx - x, cy - y, ax - cx, ay - cy))
        x, y = ax, ay
    return define_shape(shape_id, (-r, r, -r, r), colour, (r, 0), edges)


def place(depth, char_id, x, y):
    return tag(26, bytes([0x06]) + struct.pack("<HH", depth, char_id) + matrix(x, y))


def device_font(font_id, name):
    """DefineFont2 without glyphs: text in it is drawn with the system's font."""
    body = struct.pack("<H", font_id)
    body += bytes([0x04])                    # FontFlagsWideCodes (required from version 6)
    body += bytes([1])                       # language: Latin
    body += bytes([len(name)]) + name.encode("ascii")
    body += struct.pack("<H", 0)             # no glyphs
    body += struct.pack("<H", 2)             # CodeTableOffset: just past itself
    return tag(48, body)


def edit_text(char_id, bounds, font_id, height, colour, text):
    body = struct.pack("<H", char_id) + rect(*bounds)
    body += bytes([0x80 | 0x08 | 0x04 | 0x01])   # HasText ReadOnly HasTextColor HasFont
    body += bytes([0x20 | 0x10])                  # HasLayout NoSelect (device font)
    body += struct.pack("<HH", font_id, height)
    body += bytes(colour) + bytes([0xFF])         # RGBA
    body += bytes([2]) + struct.pack("<HHHh", 0, 0, 0, 40)  # centred
    body += swf_string("")                        # no variable
    body += swf_string(text)
    return tag(37, body)


def make_swf():
    t = TWIPS
    tags = [
        tag(69, struct.pack("<I", 0)),            # FileAttributes: no AS3, local file access
        tag(9, bytes(BACKGROUND)),                # SetBackgroundColor
        rectangle_shape(1, 640 * t, 440 * t, (0xF4, 0xEF, 0xE1)),   # the open book
        rectangle_shape(2, 4 * t, 440 * t, (0x8A, 0x6D, 0x3B)),     # its spine
        circle_shape(3, 24 * t, (0xE8, 0xA3, 0x17)),                # the page-turn buttons
        device_font(4, "_sans"),
        edit_text(5, (0, 600 * t, 0, 48 * t), 4, 28 * t, (0xFF, 0xFF, 0xFF),
                  "Quirebook sample book"),
        place(1, 1, 80 * t, 100 * t),
        place(2, 2, 398 * t, 100 * t),
        place(3, 3, 40 * t, 320 * t),
        place(4, 3, 760 * t, 320 * t),
        place(5, 5, 100 * t, 30 * t),
        tag(1, b""),                              # ShowFrame
        tag(0, b""),                              # End
    ]
    body = rect(0, STAGE_W * t, 0, STAGE_H * t)
    body += struct.pack("<HH", 24 << 8, 1)        # 24.0 frames per second, one frame
    body += b"".join(tags)
    header_length = 8
    return b"FWS" + bytes([8]) + struct.pack("<I", header_length + len(body)) + body


# --- PNG ------------------------------------------------------------------------

DIGITS = {  # 3x5 glyphs, one string per row
    "0": ["###", "#.#", "#.#", "#.#", "###"], "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"], "3": ["###", "..#", "###", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"], "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"], "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"], "9": ["###", "#.#", "###", "..#", "###"],
}


def png(width, height, pixel_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(row) for row in pixel_rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def page_colour(n):
    hue = (n * 0.61803) % 1.0
    r, g, b = (0.5 + 0.5 * math.cos(2 * math.pi * (hue + s)) for s in (0, 1 / 3, 2 / 3))
    return tuple(int(215 + 40 * v) for v in (r, g, b))


def page_image(n, width, height, rng):
    paper = page_colour(n)
    ink = (0x33, 0x33, 0x33)
    canvas = [[paper for _ in range(width)] for _ in range(height)]

    def fill(x0, y0, w, h, colour):
        for y in range(max(y0, 0), min(y0 + h, height)):
            for x in range(max(x0, 0), min(x0 + w, width)):
                canvas[y][x] = colour

    margin = width // 12
    fill(0, 0, width, 2, ink)
    fill(0, height - 2, width, 2, ink)
    fill(0, 0, 2, height, ink)
    fill(width - 2, 0, 2, height, ink)
    scale = max(width // 40, 1)
    for i, digit in enumerate("%02d" % n):
        for row, pattern in enumerate(DIGITS[digit]):
            for col, cell in enumerate(pattern):
                if cell == "#":
                    fill(margin + (i * 4 + col) * scale * 2, margin + row * scale * 2,
                         scale * 2, scale * 2, ink)
    line_y = margin + 12 * scale
    while line_y + scale < height - margin:
        length = int((width - 2 * margin) * rng.uniform(0.45, 1.0))
        fill(margin, line_y, length, scale, (0x88, 0x88, 0x88))
        line_y += scale * 3
    return png(width, height, ([c for px in row for c in px] for row in canvas))


# --- WAV ------------------------------------------------------------------------

def wav(samples, rate):
    data = b"".join(struct.pack("<h", s) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def flip_sound(rng, rate=22050, seconds=0.25):
    """A page turn: filtered noise under a quick swell and decay."""
    out, smooth = [], 0.0
    count = int(rate * seconds)
    for i in range(count):
        t = i / count
        envelope = math.sin(math.pi * min(t * 4, 1) / 2) * (1 - t) ** 2
        smooth = 0.7 * smooth + 0.3 * rng.uniform(-1, 1)
        out.append(int(max(-1.0, min(1.0, smooth * envelope * 1.6)) * 20000))
    return wav(out, rate)


def chime_sound(rate=22050, seconds=0.4):
    count = int(rate * seconds)
    return wav([int(12000 * math.exp(-6 * i / count) *
                    (math.sin(2 * math.pi * 880 * i / rate) + 0.5 * math.sin(2 * math.pi * 1320 * i / rate)) / 1.5)
                for i in range(count)], rate)


# --- XML ------------------------------------------------------------------------

def book_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<book title="Quirebook sample book" pages="%d" width="400" height="300">' % PAGE_COUNT]
    for n in range(1, PAGE_COUNT + 1):
        lines.append('  <page number="%d" image="pages/page%02d.png" thumb="thumbs/thumb%02d.png"'
                     ' title="Page %d"/>' % (n, n, n, n))
    lines.append("</book>")
    return ("\n".join(lines) + "\n").encode("ascii")


def config_xml():
    return ("\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<config>",
        '  <book file="content/book.xml"/>',
        '  <stage width="%d" height="%d" background="#%02X%02X%02X"/>' % ((STAGE_W, STAGE_H) + BACKGROUND),
        '  <sound flip="content/sounds/flip.wav" open="content/sounds/open.wav" volume="80"/>',
        '  <navigation thumbnails="true" keyboard="true" startPage="1"/>',
        "</config>",
    ]) + "\n").encode("ascii")


# --- the book -------------------------------------------------------------------

def book_files():
    rng = random.Random(SEED)
    files = {"main.swf": make_swf(), "config.xml": config_xml(), "content/book.xml": book_xml()}
    for n in range(1, PAGE_COUNT + 1):
        files["content/pages/page%02d.png" % n] = page_image(n, 400, 300, rng)
        files["content/thumbs/thumb%02d.png" % n] = page_image(n, 80, 60, rng)
    files["content/sounds/flip.wav"] = flip_sound(rng)
    files["content/sounds/open.wav"] = chime_sound()
    return files


def existing_files(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def check(root, files):
    problems = sorted(existing_files(root) - set(files))
    problems = ["not generated: " + p for p in problems]
    for name, data in sorted(files.items()):
        path = os.path.join(root, name)
        if not os.path.isfile(path):
            problems.append("missing: " + name)
        elif open(path, "rb").read() != data:
            problems.append("differs: " + name)
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


def write(root, files):
    for name, data in sorted(files.items()):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    print("%d files, %d bytes in %s" % (len(files), sum(map(len, files.values())), root))
    return 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "book"))
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    files = book_files()
    return check(args.out, files) if args.check else write(args.out, files)


if __name__ == "__main__":
    sys.exit(main())
