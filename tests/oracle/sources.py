"""The file trees the archives are made from, written at test time with fixed
contents, modification times (even and odd seconds) and one read-only file."""
import os
import random
import stat
import threading
import time
from pathlib import Path

MANY = 20000  # members of the big listing archives


def local_time(y, mo, d, h, mi, s):
    return time.mktime((y, mo, d, h, mi, s, 0, 0, -1))


def text_lines(count):
    return "".join(f"line {i}: the quick brown fox jumps over the lazy dog\n"
                   for i in range(count)).encode()


# relative path -> (contents, modification time, read-only)
def main_tree_files():
    rnd = random.Random(1234)
    return {
        "readme.txt": (text_lines(800), local_time(2019, 5, 6, 7, 8, 10), False),
        "odd second.txt": (b"odd\n", local_time(2020, 1, 2, 3, 4, 5), False),
        "empty.dat": (b"", local_time(2021, 2, 3, 4, 5, 6), False),
        "readonly.txt": (b"do not touch\n", local_time(2018, 11, 12, 13, 14, 16), True),
        "100% & more.txt": (b"percent\n", local_time(2022, 3, 4, 5, 6, 7), False),
        "data/random.bin": (rnd.randbytes(100000), local_time(2017, 8, 9, 10, 11, 12), False),
        "data/zeros.bin": (bytes(300000), local_time(2016, 6, 7, 8, 9, 10), False),
        "data/chunk65536.bin": (rnd.randbytes(65536), local_time(2015, 4, 5, 6, 7, 8), False),
        "data/nested/deep/leaf.txt": (b"leaf\n" * 3, local_time(2014, 9, 10, 11, 12, 13), False),
    }


MAIN_EMPTY_DIRS = ["emptydir"]
DIR_TIME = local_time(2013, 10, 11, 12, 13, 14)


def write_file(path, data, mtime, read_only=False):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    os.utime(path, (mtime, mtime))
    if read_only:
        path.chmod(stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)


def stamp_dirs(root):
    """Folder times are set last, after their contents stopped changing them."""
    for d, _, _ in sorted(os.walk(root), key=lambda t: -len(t[0])):
        os.utime(d, (DIR_TIME, DIR_TIME))


def make_main_tree(base):
    """base/src with every kind of member; returns base/src."""
    root = Path(base) / "src"
    for rel, (data, mtime, ro) in main_tree_files().items():
        write_file(root / rel, data, mtime, ro)
    for d in MAIN_EMPTY_DIRS:
        (root / d).mkdir(parents=True)
    stamp_dirs(root)
    return root


def many_names(count, per_folder=100):
    return [f"f{i // per_folder:03d}/n{i:05d}.txt" for i in range(count)]


def make_many_tree(base, count):
    """base/many with count small files in folders of a hundred."""
    root = Path(base) / "many"
    mtime = local_time(2020, 6, 7, 8, 9, 10)
    for rel in many_names(count):
        p = root / rel
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(rel.encode())
        os.utime(p, (mtime, mtime))
    stamp_dirs(root)
    return root


class Trees:
    """The source trees under one base folder, each written when first asked for."""
    BUILDERS = {"src": make_main_tree, "many": lambda base: make_many_tree(base, MANY)}

    def __init__(self, base):
        self.base = Path(base)
        self._lock = threading.Lock()
        self._made = set()

    def ensure(self, name):
        """Returns the base folder, which then holds the tree `name`."""
        with self._lock:
            if name not in self._made:
                self.BUILDERS[name](self.base)
                self._made.add(name)
        return self.base
