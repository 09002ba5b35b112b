"""Pixels of a PNG picture (a browser's screenshot), read with ImageMagick's
convert: its size, the colour at a point, and where the pixels of a colour
lie (sampled on a grid)."""
import struct
import subprocess


class Picture:
    def __init__(self, png: bytes):
        if png[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG picture")
        self.png = png
        self.width, self.height = struct.unpack(">II", png[16:24])   # IHDR comes first
        r = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=png,
                           capture_output=True, timeout=60)
        if r.returncode != 0 or len(r.stdout) != self.width * self.height * 3:
            raise ValueError(f"convert could not read the picture: {r.stderr.decode(errors='replace')}")
        self.rgb = r.stdout

    def at(self, x, y):
        i = (int(y) * self.width + int(x)) * 3
        return tuple(self.rgb[i:i + 3])

    def count(self, left, top, right, bottom, test):
        """How many pixels of the rectangle pass test(rgb)."""
        return sum(1 for y in range(int(top), int(bottom)) for x in range(int(left), int(right))
                   if test(self.at(x, y)))

    def samples(self, area=None, step=4):
        """The points (x, y) of a grid over area (left, top, right, bottom;
        default the whole picture), every step pixels."""
        left, top, right, bottom = (int(v) for v in (area or (0, 0, self.width, self.height)))
        left, top = max(left, 0), max(top, 0)
        right, bottom = min(right, self.width), min(bottom, self.height)
        return ((x, y) for y in range(top, bottom, step) for x in range(left, right, step))

    def share(self, colour, area=None, step=4):
        """The part of the grid's points over area that carry colour (0..1)."""
        points = list(self.samples(area, step))
        return sum(1 for x, y in points if near(self.at(x, y), colour)) / max(len(points), 1)

    def box(self, colour, area=None, step=3):
        """(left, top, right, bottom) around the grid's points that carry
        colour; None when none does."""
        found = [(x, y) for x, y in self.samples(area, step) if near(self.at(x, y), colour)]
        if not found:
            return None
        xs, ys = [x for x, _ in found], [y for _, y in found]
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def near(a, b, tolerance=6):
    return a is not None and all(abs(x - y) <= tolerance for x, y in zip(a, b))
