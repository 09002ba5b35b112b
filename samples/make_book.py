#!/usr/bin/env python3
"""Generates the sample book's data in samples/book: page images,
thumbnails, the page list and the sounds. The movie main.swf is built from
samples/movie by ./dev build and is not written here.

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
MOVIE = "main.swf"                   # built from samples/movie, not generated here
BACKGROUND = (0x3A, 0x6E, 0xA5)      # the movie's stage colour
SEED = 20240611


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
    files = {"config.xml": config_xml(), "content/book.xml": book_xml()}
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
    problems = sorted(existing_files(root) - set(files) - {MOVIE})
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
