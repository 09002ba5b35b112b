"""Archives made by the command-line archivers: Info-ZIP zip and 7-Zip. Each
maker takes (work folder, Trees) and returns the archive."""
import struct

from harness import program_image, run

PASSWORD = "s3cret"


def _comment_lines(count=200):
    return "".join(f"note {i} for this entry\n" for i in range(count)).encode()


def zip_tree(*flags, tree="src", entry_comments=False, archive_comment=None):
    """zip -q -r FLAGS out.zip TREE; comments are typed in through standard input."""
    def make(work, trees):
        out, base = work / "out.zip", trees.ensure(tree)
        run(["zip", "-q", "-r", *flags, *(["-c"] if entry_comments else []), str(out), tree],
            cwd=base, stdin_bytes=_comment_lines() if entry_comments else None)
        if archive_comment is not None:
            run(["zip", "-q", "-z", str(out)], cwd=base, stdin_bytes=archive_comment)
        return out
    return make


def zip_streamed(*flags, tree="src"):
    """zip writing to a pipe: it cannot seek back, so members get data descriptors."""
    def make(work, trees):
        out, base = work / "out.zip", trees.ensure(tree)
        p = run(["zip", "-q", "-r", *flags, "-", tree], cwd=base)
        out.write_bytes(p.stdout)
        return out
    return make


def zip_from_stdin(data):
    """zip reading a member from a pipe: the member '-' gets a Zip64 local header."""
    def make(work, trees):
        out = work / "out.zip"
        run(["zip", "-q", str(out), "-"], cwd=work, stdin_bytes=data)
        return out
    return make


def sevenzip_tree(*flags, tree="src"):
    def make(work, trees):
        out, base = work / "out.zip", trees.ensure(tree)
        run(["7zz", "a", "-tzip", "-bd", "-bso0", "-bsp0", *flags, str(out), tree], cwd=base)
        return out
    return make


def zip_behind_stub(stub_size, *flags):
    """A self-extractor's layout: the archive behind stub_size bytes of program,
    its offsets counted from the start of the file (zip -A)."""
    def make(work, trees):
        inner = zip_tree(*flags)(work, trees)
        stub = bytes((i * 7 + 3) & 0xFF for i in range(stub_size))
        inner.write_bytes(stub + inner.read_bytes())
        run(["zip", "-q", "-A", str(inner)])
        data = inner.read_bytes()
        end = data.rindex(b"PK\x05\x06")
        size, offset = struct.unpack_from("<II", data, end + 12)
        if offset + size != end:  # zipfile would hide this: it corrects a shift itself
            raise AssertionError("zip -A left the offsets as they were")
        return inner
    return make


def book_executable(stub_size, *flags):
    """A published book's layout: the archive behind stub_size bytes of program,
    its offsets counted from the archive's own first byte, then the payload's
    offset as ten decimal digits."""
    def make(work, trees):
        inner = zip_tree(*flags)(work, trees)
        inner.write_bytes(program_image(stub_size) + inner.read_bytes() + b"%010d" % stub_size)
        return inner
    return make
