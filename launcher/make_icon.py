#!/usr/bin/env python3
"""Draws the player's icon, an open book, and writes it as an .ico file with
two 32-bit images (32x32 and 48x48, BMP-style, alpha channel and AND mask);
with a second name also the same bytes as a C++ array initializer, which the
programs that hand the icon out carry (the book server's favicon, qbpublish).

usage: make_icon.py OUTPUT.ico [OUTPUT.inc]
"""
import struct
import sys

SIZES = (32, 48)
SUPERSAMPLE = 4  # samples per pixel along each axis, for smooth edges

COVER = (0x1F, 0x3A, 0x6B)   # dark blue binding
PAGE = (0xFB, 0xF6, 0xE6)    # cream paper
LINE = (0x9A, 0x93, 0x80)    # printed lines
SPINE = (0x5C, 0x55, 0x48)   # the fold between the pages


def inside(poly, x, y):
    """True when (x, y) lies in the convex polygon (points in order)."""
    sign = 0
    n = len(poly)
    for i in range(n):
        (ax, ay), (bx, by) = poly[i], poly[(i + 1) % n]
        cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
        if cross != 0:
            s = 1 if cross > 0 else -1
            if sign and s != sign:
                return False
            sign = s
    return True


def mirror(poly):
    return [(1.0 - x, y) for x, y in poly]


# The book in the unit square, y downwards: two pages forming a shallow V
# over a slightly larger cover, printed lines on each page, the fold between.
LEFT_COVER = [(0.02, 0.26), (0.50, 0.36), (0.50, 0.90), (0.02, 0.80)]
LEFT_PAGE = [(0.07, 0.18), (0.50, 0.28), (0.50, 0.84), (0.07, 0.74)]
SHAPES = [
    (LEFT_COVER, COVER), (mirror(LEFT_COVER), COVER),
    (LEFT_PAGE, PAGE), (mirror(LEFT_PAGE), PAGE),
]
for i in range(5):
    top = 0.30 + i * 0.09
    line = [(0.13, top), (0.44, top + 0.072), (0.44, top + 0.097), (0.13, top + 0.025)]
    SHAPES.append((line, LINE))
    SHAPES.append((mirror(line), LINE))
SHAPES.append(([(0.485, 0.28), (0.515, 0.28), (0.515, 0.86), (0.485, 0.86)], SPINE))


def sample(x, y):
    """The colour at a point, or None where the icon is transparent."""
    colour = None
    for poly, c in SHAPES:  # later shapes lie on top
        if inside(poly, x, y):
            colour = c
    return colour


def pixel(size, px, py):
    """Averaged colour and coverage of one pixel: (r, g, b, a)."""
    r = g = b = hits = 0
    for sy in range(SUPERSAMPLE):
        for sx in range(SUPERSAMPLE):
            c = sample((px + (sx + 0.5) / SUPERSAMPLE) / size, (py + (sy + 0.5) / SUPERSAMPLE) / size)
            if c:
                r, g, b, hits = r + c[0], g + c[1], b + c[2], hits + 1
    if not hits:
        return (0, 0, 0, 0)
    return (r // hits, g // hits, b // hits, 255 * hits // (SUPERSAMPLE * SUPERSAMPLE))


def image(size):
    """One icon image: BITMAPINFOHEADER, BGRA rows bottom-up, AND mask."""
    pixels = [[pixel(size, x, y) for x in range(size)] for y in range(size)]
    colour = bytearray()
    for y in reversed(range(size)):
        for r, g, b, a in pixels[y]:
            colour += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):
        row = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(pixels[y]):
            if a == 0:  # 1 = transparent for readers that ignore alpha
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def icon():
    images = [image(s) for s in SIZES]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b''.join(images)


def initializer(data):
    """The bytes as hexadecimal numbers, 16 to a line."""
    lines = [", ".join(f"0x{b:02x}" for b in data[i:i + 16]) for i in range(0, len(data), 16)]
    return ",\n".join(lines) + "\n"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip())
    data = icon()
    with open(sys.argv[1], 'wb') as f:
        f.write(data)
    if len(sys.argv) == 3:
        with open(sys.argv[2], 'w') as f:
            f.write(initializer(data))


if __name__ == '__main__':
    main()
