"""The release bundles that ./dev dist writes into build/dist: where they
are, unpacked as a user unpacks them, and what their programs say about
their version."""
import re
import struct
import tarfile
import zipfile
from pathlib import Path

KINDS = {"windows": "windows.zip", "linux": "linux-x86_64.tar.gz"}


def version(root: Path):
    """The release number from its one home, base/Version.h."""
    match = re.search(r'#define QB_VERSION "([^"]+)"', (root / "base" / "Version.h").read_text())
    return match.group(1)


def archive(build: Path, root: Path, kind):
    return build / "dist" / f"quirebook-{version(root)}-{KINDS[kind]}"


def unpack(bundle: Path, into: Path):
    """Unpacks a bundle into the folder into, as unzip and tar -x do (the
    tarball's modes kept); gives the names it holds, with "/"."""
    into.mkdir(parents=True, exist_ok=True)
    if bundle.suffix == ".zip":
        with zipfile.ZipFile(bundle) as z:
            z.extractall(into)
            return sorted(z.namelist())
    with tarfile.open(bundle) as t:
        if hasattr(tarfile, "tar_filter"):
            t.extractall(into, filter="tar")
        else:   # Python before 3.11.4: no filters, the same result for a tarball of plain entries
            t.extractall(into)
        return sorted(m.name + ("/" if m.isdir() else "") for m in t.getmembers())


def fixed_versions(exe: bytes):
    """(file version, product version) of the version resource's fixed part
    (VS_FIXEDFILEINFO, which the file's properties show), as "a.b.c.d"."""
    at = exe.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None
    _, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", exe, at)
    return tuple(f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
                 for ms, ls in ((file_ms, file_ls), (product_ms, product_ls)))


def resource_strings(exe: bytes):
    """The string values of a Windows program's version resource, read from
    its StringFileInfo block (UTF-16 key, NUL, padding, UTF-16 value)."""
    found = {}
    for key in ("FileVersion", "ProductVersion", "OriginalFilename", "ProductName"):
        wide = key.encode("utf-16-le") + b"\0\0"
        at = exe.find(wide)
        if at < 0:
            continue
        at += len(wide)
        at += (-at) % 4   # values start on a 32-bit boundary of the resource
        end = at
        while end + 1 < len(exe) and exe[end:end + 2] != b"\0\0":
            end += 2
        found[key] = exe[at:end].decode("utf-16-le", errors="replace")
    return found
