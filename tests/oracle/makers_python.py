"""Archives written by Python's zipfile from a tree or from a table of members."""
import io
import os
import time
import zipfile
from pathlib import Path

from deflate_fit import payload_for_compressed_size


class PipeOnly(io.RawIOBase):
    """A write-only stream without tell/seek, as a pipe would be: zipfile then
    writes data descriptors after each member."""

    def __init__(self, sink):
        self._sink = sink

    def writable(self):
        return True

    def write(self, b):
        self._sink.write(b)
        return len(b)

    def tell(self):
        raise OSError("not seekable")

    def seekable(self):
        return False


def _set_level(info, level):
    # ZipInfo has slots, and the level's slot was renamed in Python 3.13
    slot = "compress_level" if "compress_level" in zipfile.ZipInfo.__slots__ else "_compresslevel"
    setattr(info, slot, level)


def tree_members(root):
    """(name, data or None for a folder, mtime, read-only) in walk order."""
    root = Path(root)
    out = []
    for d, dirs, files in os.walk(root):
        dirs.sort()
        rel = Path(d).relative_to(root.parent).as_posix()
        out.append((rel + "/", None, os.stat(d).st_mtime, False))
        for f in sorted(files):
            p = Path(d) / f
            st = p.stat()
            out.append((f"{rel}/{f}", p.read_bytes(), st.st_mtime, not (st.st_mode & 0o200)))
    return out


def _info(name, mtime, read_only, is_dir):
    info = zipfile.ZipInfo(name, time.localtime(mtime)[:6])
    mode = 0o40755 if is_dir else (0o100444 if read_only else 0o100644)
    # the DOS attribute byte as well as the Unix mode, as careful writers do
    info.external_attr = (mode << 16) | (0x10 if is_dir else 0) | (0x01 if read_only else 0)
    return info


def write_members(path, members, method=zipfile.ZIP_DEFLATED, level=None, streamed=False,
                  force_zip64=False, comments=False, archive_comment=b"", host=None):
    with open(path, "wb") as f:
        target = PipeOnly(f) if streamed else f
        with zipfile.ZipFile(target, "w") as zf:
            for name, data, mtime, ro in members:
                info = _info(name, mtime, ro, data is None)
                info.compress_type = zipfile.ZIP_STORED if data is None else method
                _set_level(info, level)
                if host is not None:
                    info.create_system = host
                if comments:
                    info.comment = f"about {name}".encode()
                with zf.open(info, "w", force_zip64=force_zip64) as w:
                    w.write(data or b"")
            zf.comment = archive_comment
    return Path(path)


def python_tree(tree="src", **options):
    def make(work, trees):
        return write_members(work / "out.zip", tree_members(trees.ensure(tree) / tree), **options)
    return make


def python_members(members, **options):
    """members: [(name, data)] with one fixed time; data None for a folder."""
    def make(work, trees):
        mtime = time.mktime((2021, 4, 5, 6, 7, 8, 0, 0, -1))
        rows = [(n, d, mtime, False) for n, d in members]
        return write_members(work / "out.zip", rows, **options)
    return make


def python_fitted(multiples, streamed=False):
    """Deflate members whose compressed sizes are the given multiples of 32768,
    between two small members."""
    def make(work, trees):
        members = [("fit/before.txt", b"before\n" * 50)]
        for k in multiples:
            members.append((f"fit/x{k}.bin", payload_for_compressed_size(32768 * k, seed=k)))
        members.append(("fit/after.txt", b"after\n" * 50))
        out = python_members(members, level=6, streamed=streamed)(work, trees)
        with zipfile.ZipFile(out) as z:
            for i in z.infolist():
                if i.filename.endswith(".bin") and i.compress_size % 32768:
                    raise AssertionError(f"{i.filename}: compressed size {i.compress_size}")
        return out
    return make


def python_oem_names(members, host):
    """members: [(name with '@' for each high byte, data or None, bytes for the '@'s)];
    host: the system the names claim to come from (0 MS-DOS, 3 Unix).
    zipfile writes any non-ASCII name as UTF-8, so ASCII stand-ins of the same
    length are written and then replaced in both headers: names in the OEM
    code page, without bit 11."""
    def make(work, trees):
        out = python_members([(n, d) for n, d, _ in members], host=host)(work, trees)
        data = out.read_bytes()
        for name, _, high in sorted(members, key=lambda m: -len(m[0])):  # folders are prefixes
            stand_in = name.encode()
            parts = stand_in.split(b"@")
            real = parts[0] + b"".join(bytes([h]) + p for h, p in zip(high, parts[1:]))
            if data.count(stand_in) != 2:
                raise AssertionError(f"{name} is not in exactly two headers")
            data = data.replace(stand_in, real)
        out.write_bytes(data)
        return out
    return make
