"""The resources of a PE image, read from its resource directory (the third
entry of the optional header's data directories): type, name and language
of each, with its bytes. Enough to check what Windows reads of a program
before it runs it, such as its manifest (type 24)."""
import struct

RT_MANIFEST = 24


class PeError(ValueError):
    pass


def _sections(data, pe):
    count, = struct.unpack_from("<H", data, pe + 6)
    optional, = struct.unpack_from("<H", data, pe + 20)
    first = pe + 24 + optional
    out = []
    for i in range(count):
        _, vsize, va, rsize, raw = struct.unpack_from("<8sIIII", data, first + 40 * i)
        out.append((va, max(vsize, rsize), raw))
    return first, out


def _offset(sections, rva):
    for va, size, raw in sections:
        if va <= rva < va + size:
            return raw + rva - va
    raise PeError(f"address {rva:#x} lies in no section")


def resources(data):
    """[(type, name, language, bytes)] with numeric ids (named entries give
    their name as a string)."""
    if data[:2] != b"MZ":
        raise PeError("no MZ header")
    pe, = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise PeError("no PE signature")
    magic, = struct.unpack_from("<H", data, pe + 24)
    directories = pe + 24 + (96 if magic == 0x10B else 112)
    rva, size = struct.unpack_from("<II", data, directories + 8 * 2)
    if not rva or not size:
        return []
    _, sections = _sections(data, pe)
    base = _offset(sections, rva)

    def name_of(value):
        if value & 0x80000000:
            at = base + (value & 0x7FFFFFFF)
            length, = struct.unpack_from("<H", data, at)
            return data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
        return value

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, base + offset + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            yield name_of(name), target

    found = []
    for rtype, t in entries(0):
        for name, n in entries(t & 0x7FFFFFFF):
            for lang, leaf in entries(n & 0x7FFFFFFF):
                if leaf & 0x80000000:
                    raise PeError("a fourth level in the resource tree")
                data_rva, length = struct.unpack_from("<II", data, base + leaf)
                at = _offset(sections, data_rva)
                found.append((rtype, name, lang, data[at:at + length]))
    return found
