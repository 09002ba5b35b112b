#!/usr/bin/env python3
"""Builds the extraction benchmark's archives, reproducibly.

Every byte comes from a seeded generator and every member carries the same
time stamp, so a rebuild on the same zlib gives the same archive. Archives are
cached: a file that exists is reused. Changing what an archive holds means
raising VERSION, which renames every file and so drops the old cache.

Usage: make_archives.py [CACHE_DIR]   (default build/bench)
"""
import os
import random
import sys
import zipfile

VERSION = 2
STAMP = (2021, 6, 15, 12, 0, 0)
LEVEL = 6
KB = 1024
MB = 1024 * 1024


class Content:
    """The three kinds of data: text/XML, incompressible, half-compressible."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.pool = self._text_pool(4 * MB)
        # Bytes drawn from a skewed alphabet: like program or font data,
        # deflate gets roughly half of them.
        table = bytes(min(255, int((i / 256.0) ** 3 * 64)) for i in range(256))
        self.skew = table

    def _words(self, count):
        letters = "etaoinshrdlcumwfgypbvkjxqz"
        weights = [26 - i for i in range(26)]
        words = set()
        while len(words) < count:
            n = self.rng.randint(2, 11)
            words.add("".join(self.rng.choices(letters, weights, k=n)))
        return sorted(words)

    def _text_pool(self, size):
        vocabulary = self._words(6000)
        ranks = [1.0 / (r + 1) for r in range(len(vocabulary))]
        words = self.rng.choices(vocabulary, ranks, k=size // 6)
        parts, at = [], 0
        while at < len(words):
            n = self.rng.randint(40, 160)
            parts.append('<p class="body">' + " ".join(words[at:at + n]).capitalize() + ".</p>\n")
            at += n
        return "".join(parts).encode("ascii")

    def text(self, size):
        """XHTML of about size bytes: a slice of the pool in a document frame."""
        head = b'<?xml version="1.0" encoding="utf-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml">\n<body>\n'
        tail = b"</body>\n</html>\n"
        body = max(0, size - len(head) - len(tail))
        out = bytearray()
        while len(out) < body:
            start = self.rng.randrange(len(self.pool) - 1)
            out += self.pool[start:start + body - len(out)]
        return head + bytes(out) + tail

    def random(self, size):
        return self.rng.randbytes(size)

    def binary(self, size):
        return self.rng.randbytes(size).translate(self.skew)


def write_archive(path, members):
    """members: (name, bytes, stored) in order; written to a temporary name
    first so that an interrupted run leaves no half archive in the cache."""
    temporary = path + ".part"
    with zipfile.ZipFile(temporary, "w") as z:
        for name, data, stored in members:
            info = zipfile.ZipInfo(name, STAMP)
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=None if stored else LEVEL)
    os.replace(temporary, path)


def split(total, count, rng, low=0.4, high=1.6):
    """count sizes around total/count that add up to total."""
    shares = [rng.uniform(low, high) for _ in range(count)]
    scale = total / sum(shares)
    return [max(1, int(s * scale)) for s in shares]


def book_members():
    """A 55-member book: 70% of its bytes incompressible (images, a font),
    30% text and XML; about 17 MB as an archive."""
    c = Content(1001)
    yield "mimetype", b"application/epub+zip", True
    yield "META-INF/container.xml", c.text(600), False
    yield "OEBPS/content.opf", c.text(24 * KB), False
    yield "OEBPS/toc.ncx", c.text(16 * KB), False
    yield "OEBPS/Styles/style.css", c.text(9 * KB), False
    for i, size in enumerate(split(6400 * KB, 36, c.rng)):
        yield "OEBPS/Text/chapter%02d.xhtml" % (i + 1), c.text(size), False
    images = split(13 * MB, 12, c.rng, 0.2, 1.8)
    for i, size in enumerate(images):
        yield "OEBPS/Images/image%02d.jpg" % (i + 1), c.random(size), False
    yield "OEBPS/Fonts/serif.ttf", c.random(1200 * KB), False
    yield "OEBPS/Fonts/sans.ttf", c.random(900 * KB), False


def mixed_size(rng):
    """Mostly small files, some medium, a few large ones."""
    roll = rng.random()
    if roll < 0.80:
        return int(rng.uniform(1, 32) * KB)
    if roll < 0.985:
        return int(rng.uniform(32, 512) * KB)
    return int(rng.uniform(1, 8) * MB)


def mixed_members():
    """A few thousand members of all three kinds until the archive is about
    300 MB, in a tree of folders."""
    c = Content(2002)
    ratio = {"text": 0.33, "random": 1.0, "binary": 0.7}   # rough deflate output
    extension = {"text": "xml", "random": "bin", "binary": "dat"}
    expected, i = 0, 0
    while expected < 300 * MB:
        kind = c.rng.choices(["text", "random", "binary"], [4, 3, 3])[0]
        size = mixed_size(c.rng)
        name = "data/d%02d/e%02d/f%05d.%s" % (i % 17, i % 13, i, extension[kind])
        yield name, getattr(c, kind)(size), False
        expected += int(size * ratio[kind])
        i += 1


def small_members():
    """20000 members of 1 to 4 KB in 400 folders: the per-file cost."""
    c = Content(3003)
    for i in range(20000):
        size = c.rng.randint(1 * KB, 4 * KB)
        if c.rng.random() < 0.75:
            yield "small/g%03d/n%05d.xml" % (i % 400, i), c.text(size), False
        else:
            yield "small/g%03d/n%05d.dat" % (i % 400, i), c.binary(size), False


ARCHIVES = [("book", book_members), ("mixed", mixed_members), ("small", small_members)]


def ensure_archives(cache):
    """Returns [(label, path)], building what is missing."""
    os.makedirs(cache, exist_ok=True)
    result = []
    for label, members in ARCHIVES:
        path = os.path.join(cache, "%s-v%d.zip" % (label, VERSION))
        if not os.path.exists(path):
            print("building %s ..." % os.path.basename(path), file=sys.stderr, flush=True)
            write_archive(path, members())
        result.append((label, path))
    return result


if __name__ == "__main__":
    for label, path in ensure_archives(sys.argv[1] if len(sys.argv) > 1 else "build/bench"):
        with zipfile.ZipFile(path) as z:
            infos = z.infolist()
        print("%-6s %7.1f MiB  %6d members  %7.1f MiB unpacked  %s" % (
            label, os.path.getsize(path) / MB, len(infos),
            sum(i.file_size for i in infos) / MB, path))
