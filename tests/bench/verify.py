"""Checks an extracted folder against the archive's catalogue, so that a tool
that writes too little (or the wrong bytes) cannot win the benchmark."""
import os
import zlib


def crc_of(path):
    crc = 0
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                return crc
            crc = zlib.crc32(block, crc)


def check(folder, infos, deep):
    """infos: the archive's file members. Every one must exist with its size
    (and, when deep, its CRC), and nothing else may be there. Returns the
    first problem as text, or None."""
    expected = {i.filename: i for i in infos}
    found = 0
    for root, _, files in os.walk(folder):
        for f in files:
            path = os.path.join(root, f)
            name = os.path.relpath(path, folder)
            info = expected.get(name)
            if info is None:
                return "unexpected file " + name
            if os.path.getsize(path) != info.file_size:
                return "wrong size of " + name
            if deep and crc_of(path) != info.CRC:
                return "wrong content of " + name
            found += 1
    if found != len(expected):
        return "%d of %d files written" % (found, len(expected))
    return None
