"""The listing qbunzip -l --tsv should print, from the archive's own records as
Python's zipfile reads them, and the names, sizes and CRCs zipinfo reports."""
import re
import subprocess
import tempfile
import zipfile


def escape(raw):
    """Bytes below 0x20 and '%' as %XX, the rest unchanged (kept as latin-1 text)."""
    return "".join(f"%{b:02X}" if b < 0x20 or b == 0x25 else chr(b) for b in raw)


def unescape(text):
    return re.sub(r"%([0-9A-F]{2})", lambda m: chr(int(m.group(1), 16)), text)


def raw_name(info):
    return info.orig_filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")


def split_name(held):
    held = held.replace(b"/", b"\\")
    cut = held.rfind(b"\\") + 1
    return held[:cut], held[cut:]


def dos_stamp(info):
    y, mo, d, h, mi, s = info.date_time
    return ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s // 2)


def expected_row(i, info, held_name, payload_at):
    held = held_name(raw_name(info), bool(info.flag_bits & 0x800), info.create_system)
    directory, name = split_name(held)
    return [str(i), escape(directory), escape(name), str(info.compress_type),
            str(info.compress_size), str(info.file_size), f"{info.CRC:08X}",
            f"{dos_stamp(info):08X}", f"{info.external_attr:08X}", f"{info.flag_bits:04X}",
            str(info.header_offset - payload_at), str(info.volume),
            str((info.create_system << 8) | info.create_version)]


def expected_listing(archive, held_name, payload_at=0):
    """held_name(raw bytes, UTF-8 flag, host) -> the name's bytes as the reader holds them;
    payload_at: where a book executable's payload starts (zipfile counts from the file)."""
    with zipfile.ZipFile(archive) as z:
        infos = z.infolist()
        lines = ["\t".join(expected_row(i, info, held_name, payload_at)) for i, info in enumerate(infos)]
        lines += [f"comment\t{i}\t{info.comment.hex().upper()}"
                  for i, info in enumerate(infos) if info.comment]
        if z.comment:
            lines.append(f"archive-comment\t{z.comment.hex().upper()}")
    return lines


def line_differences(actual, expected, limit=10):
    problems = []
    for n in range(max(len(actual), len(expected))):
        a = actual[n] if n < len(actual) else "<none>"
        e = expected[n] if n < len(expected) else "<none>"
        if a != e:
            problems.append(f"line {n + 1}:\n  got      {a!r}\n  expected {e!r}")
            if len(problems) == limit:
                break
    if len(actual) != len(expected):
        problems.append(f"{len(actual)} lines, expected {len(expected)}")
    return problems


# zipinfo may put a note on the gap before a member ahead of its name
_ENTRY = re.compile(r"^Central directory entry #\d+:\n-+\n\n"
                    r"(?:  There are an extra -?\d+ bytes preceding this file\.\n\n)?"
                    r"  (.*)\n", re.M)
_FIELDS = {
    "offset": re.compile(r"offset of local header from start of archive:\s+(\d+)"),
    "csize": re.compile(r"^  compressed size:\s+(\d+) bytes", re.M),
    "usize": re.compile(r"^  uncompressed size:\s+(\d+) bytes", re.M),
    "crc": re.compile(r"32-bit CRC value \(hex\):\s+([0-9a-f]{8})"),
}


def zipinfo_entries(archive):
    """[(name, compressed, uncompressed, CRC, offset)] from unzip -Z -v."""
    with tempfile.TemporaryFile() as f:  # zipinfo writes to a pipe in tiny pieces
        p = subprocess.run(["unzip", "-Z", "-v", str(archive)], stdout=f)
        if p.returncode not in (0, 1):  # 1: a warning, such as bytes before the archive
            raise subprocess.CalledProcessError(p.returncode, p.args)
        f.seek(0)
        text = f.read().decode("latin-1")
    starts = list(_ENTRY.finditer(text))
    out = []
    for n, m in enumerate(starts):
        block = text[m.end():starts[n + 1].start() if n + 1 < len(starts) else len(text)]
        f = {k: r.search(block).group(1) for k, r in _FIELDS.items()}
        out.append((m.group(1), int(f["csize"]), int(f["usize"]), f["crc"].upper(),
                    int(f["offset"])))
    return out


def tsv_entries(lines):
    """The same five facts from qbunzip's member lines."""
    out = []
    for line in lines:
        cols = line.split("\t")
        if cols[0].isdigit():
            name = unescape(cols[1] + cols[2]).replace("\\", "/")
            out.append((name, int(cols[4]), int(cols[5]), cols[6], int(cols[10])))
    return out
