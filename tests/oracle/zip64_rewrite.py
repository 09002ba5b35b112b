"""Turns a small archive into one whose central directory uses Zip64 for every
size and offset (0xFFFFFFFF in the record, the values in the 0x0001 extra field)
and that ends with the Zip64 end record and its locator: Zip64 without 4 GiB."""
import struct

CENTRAL = struct.Struct("<IHHHHHHIIIHHHHHII")
EOCD = struct.Struct("<IHHHHIIH")
EOCD64 = struct.Struct("<IQHHIIQQQQ")
LOCATOR = struct.Struct("<IIQI")


def _without_zip64_field(extra):
    out, i = b"", 0
    while i + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, i)
        if tag != 1:
            out += extra[i:i + 4 + size]
        i += 4 + size
    return out


def _central_records(data, offset, count):
    records, pos = [], offset
    for _ in range(count):
        f = list(CENTRAL.unpack_from(data, pos))
        nlen, xlen, clen = f[10], f[11], f[12]
        start = pos + CENTRAL.size
        name = data[start:start + nlen]
        extra = data[start + nlen:start + nlen + xlen]
        comment = data[start + nlen + xlen:start + nlen + xlen + clen]
        records.append((f, name, extra, comment))
        pos = start + nlen + xlen + clen
    return records


def to_full_zip64(data):
    end = data.rindex(b"PK\x05\x06")
    sig, disk, cd_disk, n_disk, n_total, cd_size, cd_offset, clen = EOCD.unpack_from(data, end)
    archive_comment = data[end + EOCD.size:end + EOCD.size + clen]
    central = b""
    for f, name, extra, comment in _central_records(data, cd_offset, n_total):
        csize, usize, offset = f[8], f[9], f[16]
        extra = _without_zip64_field(extra) + struct.pack("<HHQQQ", 1, 24, usize, csize, offset)
        f[2] = max(f[2], 45)  # version needed: Zip64
        f[8] = f[9] = f[16] = 0xFFFFFFFF
        f[10], f[11] = len(name), len(extra)
        central += CENTRAL.pack(*f) + name + extra + comment
    body = data[:cd_offset]
    eocd64_at = len(body) + len(central)
    tail = EOCD64.pack(0x06064B50, 44, 45, 45, 0, 0, n_total, n_total, len(central), len(body))
    tail += LOCATOR.pack(0x07064B50, 0, eocd64_at, 1)
    tail += EOCD.pack(0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, clen)
    return body + central + tail + archive_comment


def full_zip64(make_inner):
    def make(work, trees):
        path = make_inner(work, trees)
        path.write_bytes(to_full_zip64(path.read_bytes()))
        return path
    return make
