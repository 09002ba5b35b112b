"""Split sets made at test time: zip -s with its own part names (book.z01 ...
book.zip), the same parts copied under the reader's standard (book.zip.z01)
and classic (book.001) names, a set whose cut falls inside an encryption
header, and 7-Zip's volumes (raw pieces of one archive, not a multi-part
archive)."""
import random
import re
import shutil
import struct
from pathlib import Path

from harness import run
from sources import local_time, write_file

PART_SIZE = "64k"
EVEN_TIME = local_time(2021, 6, 7, 8, 9, 10)


def make_big_tree(base):
    """A few MB: incompressible and compressible data, zeros, small files in
    folders, an empty file. Returns base/src."""
    rnd = random.Random(4321)
    root = Path(base) / "src"
    words = [b"quire", b"book", b"page", b"leaf", b"spine", b"folio", b"binding"]
    text = b" ".join(rnd.choice(words) for _ in range(180000))
    files = {
        "random.bin": rnd.randbytes(1500000),
        "text/words.txt": text,
        "zeros.bin": bytes(400000),
        "empty.txt": b"",
    }
    for i in range(120):
        files[f"small/{i // 40}/note{i:03d}.txt"] = (b"note %d\n" % i) * (i + 1)
    for rel, data in files.items():
        write_file(root / rel, data, EVEN_TIME)
    return root


def make_many_tree(base):
    """Enough members that the central directory spans several parts."""
    root = Path(base) / "src"
    for i in range(1500):
        name = f"d/member_name_long_enough_to_fill_the_directory_{i:05d}.txt"
        write_file(root / name, b"y" * (i % 50), EVEN_TIME)
    return root


def zip_split(src, archive, *options, stdin=None):
    """zip -s of src (a folder named src) into archive; returns the parts, last one last."""
    archive = Path(archive)
    archive.parent.mkdir(parents=True, exist_ok=True)
    run(["zip", "-q", "-r", "-s", PART_SIZE, *options, str(archive.resolve()), src.name],
        cwd=src.parent, stdin_bytes=stdin)
    return zip_parts(archive)


def zip_parts(archive):
    """The parts zip -s wrote for archive: archive's stem with .z01, .z02, ... then archive."""
    stem = archive.with_suffix("")
    pattern = re.compile(re.escape(stem.name) + r"\.z(\d+)$")
    numbered = sorted((int(m.group(1)), p) for p in archive.parent.iterdir()
                      if (m := pattern.match(p.name)))
    return [p for _, p in numbered] + [archive]


def copy_parts(parts, folder, name_of):
    """Copies part n (from 1) to folder/name_of(n, count); returns the copies."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    copies = [folder / name_of(n, len(parts)) for n in range(1, len(parts) + 1)]
    for part, copy in zip(parts, copies):
        shutil.copyfile(part, copy)
    return copies


def standard_name(n, count):
    return "book.zip" if n == count else f"book.zip.z{n:02d}"


def classic_name(n, count):
    return f"book.{n:03d}"


def last_header_room(part):
    """Bytes between the end of the part's last local header (name and extra
    included) and the end of the part."""
    data = Path(part).read_bytes()
    at = data.rfind(b"PK\x03\x04")
    name_length, extra_length = struct.unpack("<HH", data[at + 26:at + 30])
    return len(data) - (at + 30 + name_length + extra_length)


def make_header_cut_set(base, password):
    """An encrypted set whose first part ends 6 bytes into the encryption
    header of its second member: the first member's size is moved until
    zip places that header across the boundary. Returns (src, last part)."""
    base = Path(base)
    root = base / "src"
    rnd = random.Random(99)
    write_file(root / "c.bin", rnd.randbytes(100), EVEN_TIME)
    write_file(root / "b.bin", rnd.randbytes(70000), EVEN_TIME)
    archive = base / "sets" / "t.zip"
    size = 65300
    for _ in range(4):
        shutil.rmtree(archive.parent, ignore_errors=True)
        write_file(root / "a.bin", rnd.randbytes(size), EVEN_TIME)
        parts = zip_split_files(root, archive, ["src/a.bin", "src/c.bin", "src/b.bin"], password)
        room = last_header_room(parts[0])
        if room == 6:
            return root, archive
        size += room - 6
    raise AssertionError("zip did not place an encryption header across a part boundary")


def zip_split_files(root, archive, names, password):
    archive.parent.mkdir(parents=True, exist_ok=True)
    run(["zip", "-q", "-0", "-s", PART_SIZE, "-P", password, str(archive.resolve()), *names],
        cwd=root.parent)
    return zip_parts(archive)


def seven_volumes(src, archive):
    """7zz's zip volumes of src: archive.001, archive.002, ... in order."""
    archive = Path(archive)
    archive.parent.mkdir(parents=True, exist_ok=True)
    run(["7zz", "a", "-tzip", f"-v{PART_SIZE}", "-bd", "-bso0", "-bsp0", str(archive.resolve()),
         src.name], cwd=src.parent)
    return sorted(archive.parent.glob(archive.name + ".*"))
