"""How each program is asked to extract or list: qbunzip natively and under
Wine, and the two reference extractors."""
import os
from pathlib import Path

from harness import run

ROOT = Path(__file__).resolve().parents[2]
NATIVE = ROOT / "build" / "native" / "qbunzip"
WIN32 = ROOT / "build" / "win32" / "qbunzip.exe"


def wine_environment():
    os.environ.setdefault("WINEPREFIX", str(ROOT / "build" / "wineprefix"))
    os.environ.setdefault("WINEDEBUG", "-all")
    os.environ.setdefault("WINEARCH", "win32")
    os.environ.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")


def windows_path(p):
    # Wine maps drive Z: to the root of the Unix file system
    return "Z:" + str(Path(p).resolve()).replace("/", "\\")


# Names with bit 11 are UTF-8; names from an MS-DOS host (0) are OEM text;
# the reader keeps any other name's bytes.
def held_name_posix(raw, utf8, host):
    return raw.decode("cp437").encode("utf-8") if host == 0 and not utf8 else raw


def held_name_win32(raw, utf8, host):
    # Wine under LC_ALL=C.UTF-8 (an installed locale, so file names are UTF-8 on
    # disk) runs as US English: ANSI is code page 1252, OEM 437
    if utf8 or host == 0:
        return raw.decode("utf-8" if utf8 else "cp437").encode("cp1252", "replace")
    return raw


class Target:
    """One build of qbunzip, the way paths are handed to it and the way it
    holds member names (raw bytes, bit 11, host) in its own code page."""

    def __init__(self, name, program, prefix=(), path=str, held_name=held_name_posix):
        self.name, self.program, self.prefix, self.path = name, program, list(prefix), path
        self.held_name = held_name

    def available(self):
        return self.program.is_file()

    def command(self, *args):
        return [*self.prefix, str(self.program), *args]

    def extract(self, archive, out, password=None, options=(), in_cwd=False):
        """in_cwd: no -d, the archive named relative to the output folder."""
        options = ["--answer", "1", "--trace", *options] + (["-P", password] if password else [])
        if in_cwd:
            name = os.path.relpath(archive, out).replace("/", "\\")
            return run(self.command(*options, name), cwd=out, ok_codes=None)
        return run(self.command(*options, "-d", self.path(out), self.path(archive)), ok_codes=None)

    def list_tsv(self, archive):
        return run(self.command("-l", "--tsv", self.path(archive)), ok_codes=None)


TARGETS = {
    "native": Target("native", NATIVE),
    "wine": Target("wine", WIN32, prefix=["env", "LC_ALL=C.UTF-8", "wine"], path=windows_path,
                   held_name=held_name_win32),
}


def unzip_extract(archive, out, password=None, junk=False, warning_ok=False):
    options = (["-P", password] if password else []) + (["-j"] if junk else [])
    run(["unzip", "-q", "-o", *options, str(archive), "-d", str(out)],
        ok_codes=(0, 1) if warning_ok else (0,))


def sevenzip_extract(archive, out, password=None, junk=False, warning_ok=False):
    pw = [f"-p{password}"] if password else []
    run(["7zz", "e" if junk else "x", "-y", "-bd", "-bso0", "-bsp0", *pw, f"-o{out}", str(archive)],
        ok_codes=(0, 1) if warning_ok else (0,))


ORACLES = {"unzip": unzip_extract, "7zz": sevenzip_extract}
