"""Pixels of a PNG picture (a browser's screenshot), read with ImageMagick's
convert: its size and the colour at a point."""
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


def near(a, b, tolerance=6):
    return a is not None and all(abs(x - y) <= tolerance for x, y in zip(a, b))
