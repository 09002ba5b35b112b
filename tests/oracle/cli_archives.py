"""The small archives the command-line suite works on, made at test time."""
import os
import struct
import zipfile
import zlib

from harness import run

BIG_NAME = "big.bin"
FIXED_TIME = 1577934246  # 2020-01-02 03:04:06 UTC
BIG_MIB = 1024
# A period of 256 bytes: no run of zeros, so a tail of padding shows, and it
# deflates to about 4 KiB per MiB.
BIG_BLOCK = bytes(range(256)) * 4096
BINARY = bytes(range(256)) + b"\r\n\n\r\x1a\x00" * 50  # line ends a text mode would change


def tree(root):
    """src/a.txt, src/sub/b.txt (deflated), top.bin (binary)."""
    (root / "src" / "sub").mkdir(parents=True)
    (root / "src" / "a.txt").write_bytes(b"hello\n")
    (root / "src" / "sub" / "b.txt").write_bytes(b"".join(b"line %d\n" % i for i in range(3000)))
    (root / "top.bin").write_bytes(BINARY)
    # A fixed time on an even second: zip rounds an odd second up into the
    # MS-DOS time, which unzip -l does not show when it reads the Unix time
    # (at hh:mm:59 the two listings would differ by a minute).
    for path in sorted(root.rglob("*"), reverse=True):
        os.utime(path, (FIXED_TIME, FIXED_TIME))
    return root


def good(work):
    src = tree(work / "good-src")
    out = work / "good.zip"
    run(["zip", "-q", "-r", str(out), "src", "top.bin"], cwd=src)
    run(["zip", "-q", "-z", str(out)], cwd=src, stdin_bytes=b"made for the command-line suite")
    return out


def damaged(work, archive):
    """One byte of src/sub/b.txt's deflated data flipped."""
    data = bytearray(archive.read_bytes())
    with zipfile.ZipFile(archive) as z:
        info = z.getinfo("src/sub/b.txt")
    name_len, extra_len = struct.unpack("<HH", data[info.header_offset + 26:info.header_offset + 30])
    at = info.header_offset + 30 + name_len + extra_len + info.compress_size // 2
    data[at] ^= 0x55
    out = work / "damaged.zip"
    out.write_bytes(bytes(data))
    return out


def cut(work, archive):
    """Everything before the central directory: no end record."""
    data = archive.read_bytes()
    end = data.rindex(b"PK\x05\x06")
    start = struct.unpack("<I", data[end + 16:end + 20])[0]
    out = work / "cut.zip"
    out.write_bytes(data[:start])
    return out


def not_zip(work):
    out = work / "notzip.zip"
    out.write_bytes(b"this is a text file, not an archive\n" * 20)
    return out


def random_member(work, size):
    """One stored member of random bytes: the same size on disk as in the archive."""
    import os
    (work / "rnd-src").mkdir()
    (work / "rnd-src" / "rnd.bin").write_bytes(os.urandom(size))
    out = work / "rnd.zip"
    run(["zip", "-q", "-0", str(out), "rnd.bin"], cwd=work / "rnd-src")
    return out


def big(work):
    """BIG_NAME, 1 GiB deflated to about 4 MiB: the same flushed block again
    and again (a full flush leaves each copy without references to the
    one before), then an empty final block."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = c.compress(BIG_BLOCK) + c.flush(zlib.Z_FULL_FLUSH)
    crc = 0
    for _ in range(BIG_MIB):
        crc = zlib.crc32(BIG_BLOCK, crc)
    data_len, size, name = len(block) * BIG_MIB + 2, BIG_MIB << 20, BIG_NAME.encode()
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, data_len, size,
                        len(name), 0) + name
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x21, crc, data_len,
                          size, len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central),
                      len(local) + data_len, 0)
    out = work / "big.zip"
    with open(out, "wb") as f:
        f.write(local)
        for _ in range(BIG_MIB):
            f.write(block)
        f.write(b"\x03\x00" + central + end)
    return out


def aes(work):
    """a.txt encrypted with AES-256 by 7-Zip (method 99)."""
    (work / "aes-src").mkdir()
    (work / "aes-src" / "a.txt").write_bytes(b"secret text\n" * 10)
    out = work / "aes.zip"
    run(["7zz", "a", "-tzip", "-mem=AES256", "-psecret", "-bd", "-bso0", str(out), "a.txt"],
        cwd=work / "aes-src")
    return out


HOSTILE_NAMES = ["esc\x1b]0;owned\x07\x1b[2J.txt", "two\nlines.txt", "ok.txt",
                 "c1\u009b2J.txt", "bidi\u202etxt.exe", "isolate\u2066.txt", "caf\u00e9 \u20ac.txt"]
# A C1 control as a raw byte (0x9B: CSI to an 8-bit terminal) and a right-to-left override.
HOSTILE_COMMENT = b"note \x9b2J and \xe2\x80\xae end"


def hostile_names(work):
    """Names with terminal escapes, C1 and bidirectional controls (in UTF-8)
    and a line break; a comment with a raw C1 byte."""
    out = work / "names.zip"
    with zipfile.ZipFile(out, "w") as z:
        for n in HOSTILE_NAMES:
            z.writestr(n, b"x")
        z.comment = HOSTILE_COMMENT
    return out


def digits_at_end(work):
    """A plain archive whose comment ends in ten digits giving the offset of
    its second local header: the last ten bytes read like a book's trailer."""
    out = work / "digits.zip"
    with zipfile.ZipFile(out, "w") as z:
        z.writestr("first.txt", b"the first member\n")
        z.writestr("second.txt", b"the second member\n")
    with zipfile.ZipFile(out) as z:
        second = z.getinfo("second.txt").header_offset
    with zipfile.ZipFile(out, "a") as z:
        z.comment = b"serial %010d" % second
    return out


def overwrite(work):
    """a.txt, b.txt, c.txt with new contents."""
    (work / "ow-src").mkdir()
    for n in "abc":
        (work / "ow-src" / f"{n}.txt").write_bytes(f"new {n}\n".encode())
    out = work / "ow.zip"
    run(["zip", "-q", str(out), "a.txt", "b.txt", "c.txt"], cwd=work / "ow-src")
    return out


def encrypted(work):
    """a.txt under the traditional cipher, password 'secret'."""
    (work / "enc-src").mkdir()
    (work / "enc-src" / "a.txt").write_bytes(b"secret text\n" * 10)
    out = work / "enc.zip"
    run(["zip", "-q", "-P", "secret", str(out), "a.txt"], cwd=work / "enc-src")
    return out
