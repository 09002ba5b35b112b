#!/usr/bin/env python3
"""The release bundles, from what ./dev build made:

    build/dist/quirebook-VERSION-windows.zip
    build/dist/quirebook-VERSION-linux-x86_64.tar.gz

    dist/make_bundles.py [--root DIR] [--build DIR]

Each holds one folder, quirebook-VERSION/: the programs (stripped), web-player/
(the emulator's files that qbpublish --web-player puts into a book),
movie/main.swf (the built-in page-turning movie), README.txt and licenses/
(the licence of everything that ends up inside a program or a book). The
version is the one the built qbpublish reports. Standard library only.
"""
import argparse
import io
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
DOC = Path("/usr/share/doc")
EMULATOR = Path("web-player") / "node_modules" / "@ruffle-rs" / "ruffle"   # in the build folder
BOOK_WEB_FOLDER = "quirebook-web/"
WIN_STRIP = "i686-w64-mingw32-strip"


class DistError(Exception):
    pass


# --- what goes in -----------------------------------------------------------------

def version(build):
    """The version the built qbpublish reports ("qbpublish 1.2.3")."""
    out = subprocess.run([str(build / "native" / "qbpublish"), "--version"], capture_output=True,
                         text=True, check=True).stdout.split()
    if len(out) != 2 or out[0] != "qbpublish":
        raise DistError(f"qbpublish --version said {' '.join(out)!r}")
    return out[1]


def emulator_files(root, build):
    """The emulator's files that qbpublish --web-player carries, found by
    letting the built qbpublish publish the sample book and reading which of
    the emulator folder's files came into quirebook-web/ (a licence named
    without a full stop comes in with ".txt" added). Gives their paths."""
    emulator = build / EMULATOR
    with tempfile.TemporaryDirectory(prefix="qbdist-") as scratch:
        book = Path(scratch) / "book.exe"
        r = subprocess.run([str(build / "native" / "qbpublish"), f"--web-player={emulator}",
                            str(build / "win32" / "quirebook.exe"), str(root / "samples" / "book"),
                            str(book)], capture_output=True, text=True)
        if r.returncode != 0:
            raise DistError(f"qbpublish --web-player failed: {r.stderr.strip()}")
        with zipfile.ZipFile(book) as z:   # the payload follows the player's image
            names = [n[len(BOOK_WEB_FOLDER):] for n in z.namelist() if n.startswith(BOOK_WEB_FOLDER)]
    chosen = []
    for name in names:
        for source in (name, name[:-4] if name.endswith(".txt") else None):
            if source and (emulator / source).is_file():
                chosen.append(emulator / source)
                break
    if not any(p.suffix == ".wasm" for p in chosen) or not any(p.name == "ruffle.js" for p in chosen):
        raise DistError(f"the book's quirebook-web/ holds no emulator of {emulator}: {names}")
    return sorted(chosen)


def is_licence(name):
    return name.upper().startswith(("LICENSE", "LICENCE", "COPYING", "NOTICE"))


def debian_copyright(package):
    path = DOC / package / "copyright"
    if not path.is_file():
        raise DistError(f"{path} is missing (Debian package {package})")
    return path.read_text(encoding="utf-8"), f"{path} (Debian package {package})"


def debian_package(pattern):
    """The one installed package whose documentation folder matches pattern."""
    found = sorted(p.name for p in DOC.glob(pattern) if (p / "copyright").is_file())
    if not found:
        raise DistError(f"no Debian package {pattern} with a copyright file under {DOC}")
    return found[-1]


def licence_paragraph(text, name):
    """The stand-alone "License: NAME" paragraph of a machine-readable Debian
    copyright file: its text, without the one-space indent and with "." lines
    as empty lines."""
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.strip() == f"License: {name}" and i + 1 < len(lines) and lines[i + 1].startswith(" "):
            body = []
            for more in lines[i + 1:]:
                if not more.startswith(" "):
                    break
                body.append("" if more.strip() == "." else more[1:])
            if len(body) > 3:
                return "\n".join(body) + "\n"
    raise DistError(f"no text of the licence {name}")


def licences(bundle, emulator):
    """{file name: text} for the bundle "windows" or "linux"."""
    def entry(what, text, source):
        return f"{what}\nFrom {source}.\n\n{text}"

    boost = debian_package("libboost*-dev")
    boost_text, boost_source = debian_copyright(boost)
    out = {
        "boost.txt": entry("Boost (Asio, Beast): the book server inside quirebook.exe. "
                           "The Boost Software License 1.0:",
                           licence_paragraph(boost_text, "BSL-1.0"), boost_source),
        "mingw-w64-runtime.txt": entry("The mingw-w64 runtime (C runtime start-up and winpthreads), "
                                       "linked into every .exe:",
                                       *debian_copyright("mingw-w64-i686-dev")),
        "gcc-runtime-windows.txt": entry("The GCC runtime libraries (libgcc, libstdc++), linked into every "
                                         ".exe under the GCC Runtime Library Exception:",
                                         *debian_copyright("gcc-mingw-w64-i686-posix-runtime")),
        "stb.txt": entry("stb (image decoding, scaling and encoding for --pages), compiled into qbpublish:",
                         *debian_copyright("libstb-dev")),
        "haxe-std.txt": entry("The Haxe standard library, compiled into the built-in movie movie/main.swf "
                              "(the Files: * paragraph, MIT/Expat):", *debian_copyright("haxe")),
    }
    if bundle == "windows":
        out["zlib.txt"] = entry("zlib, linked into every .exe:", *debian_copyright("libz-mingw-w64-dev"))
    else:
        out["zlib.txt"] = entry("zlib, linked into qbpublish, qbunzip and quirebook.exe:",
                                *debian_copyright("zlib1g-dev"))
        out["gcc-runtime-linux.txt"] = entry(
            "The GCC runtime libraries (libgcc, libstdc++), linked into qbpublish and qbunzip under the "
            "GCC Runtime Library Exception:", *debian_copyright(debian_package("libstdc++-*-dev")))
    for path in emulator:
        if is_licence(path.name):
            out[f"web-player-{path.stem}.txt"] = entry(
                "The web emulator in web-player/, which books published with --web-player carry:",
                path.read_text(encoding="utf-8"), f"the emulator's own {path.name}")
    return out


# --- the archives -----------------------------------------------------------------

class Bundle:
    """The files of one bundle: archive path -> (bytes, executable)."""

    def __init__(self, top):
        self.top = top
        self.files = {}

    def add(self, name, data, executable=False):
        self.files[f"{self.top}/{name}"] = (data, executable)

    def add_text(self, name, text, crlf):
        text = text.replace("\r\n", "\n")
        self.add(name, (text.replace("\n", "\r\n") if crlf else text).encode("utf-8"))

    def write_zip(self, path, stamp):
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
            for name in sorted(self.files):
                data, _ = self.files[name]
                info = zipfile.ZipInfo(name, time.localtime(stamp)[:6])
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0x20   # MS-DOS archive attribute
                info.create_system = 0
                z.writestr(info, data)

    def write_tar(self, path, stamp):
        with tarfile.open(path, "w:gz", format=tarfile.PAX_FORMAT) as t:
            folders = sorted({str(p) for n in self.files for p in Path(n).parents if str(p) != "."})
            for folder in folders:
                t.addfile(tar_info(folder, tarfile.DIRTYPE, 0o755, 0, stamp))
            for name in sorted(self.files):
                data, executable = self.files[name]
                t.addfile(tar_info(name, tarfile.REGTYPE, 0o755 if executable else 0o644, len(data), stamp),
                          io.BytesIO(data))


def tar_info(name, kind, mode, size, stamp):
    info = tarfile.TarInfo(name)
    info.type, info.mode, info.size, info.mtime = kind, mode, size, stamp
    return info


def stripped(path, strip):
    with tempfile.TemporaryDirectory(prefix="qbdist-") as scratch:
        out = Path(scratch) / path.name
        subprocess.run([strip, "-o", str(out), str(path)], check=True)
        return out.read_bytes()


def readme(name, ver):
    return (HERE / name).read_text(encoding="utf-8").replace("@VERSION@", ver)


def make(root, build):
    ver = version(build)
    top = f"quirebook-{ver}"
    emulator = emulator_files(root, build)
    movie = root / "samples" / "book" / "main.swf"
    if not movie.is_file():
        raise DistError(f"{movie} is missing (./dev build makes it)")
    win32 = build / "win32"
    programs = {name: stripped(win32 / name, WIN_STRIP) for name in ("quirebook.exe", "qbpublish.exe", "qbunzip.exe")}
    stamp = int(max(p.stat().st_mtime for p in [win32 / n for n in programs] + [movie]))
    out = build / "dist"
    out.mkdir(parents=True, exist_ok=True)
    made = []
    for kind in ("windows", "linux"):
        bundle = Bundle(top)
        crlf = kind == "windows"
        if kind == "windows":
            for name, data in programs.items():
                bundle.add(name, data, executable=True)
        else:
            bundle.add("quirebook.exe", programs["quirebook.exe"])
            for name in ("qbpublish", "qbunzip"):
                bundle.add(name, stripped(build / "native" / name, "strip"), executable=True)
        for path in emulator:
            bundle.add(f"web-player/{path.name}", path.read_bytes())
        bundle.add("movie/main.swf", movie.read_bytes())
        bundle.add_text("README.txt", readme(f"README-{kind}.txt", ver), crlf)
        for name, text in licences(kind, emulator).items():
            bundle.add_text(f"licenses/{name}", text, crlf)
        if kind == "windows":
            path = out / f"{top}-windows.zip"
            bundle.write_zip(path, stamp)
        else:
            path = out / f"{top}-linux-x86_64.tar.gz"
            bundle.write_tar(path, stamp)
        made.append(path)
    return made


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=str(HERE.parent))
    parser.add_argument("--build", default=str(HERE.parent / "build"))
    args = parser.parse_args()
    try:
        for path in make(Path(args.root).resolve(), Path(args.build).resolve()):
            print(f"{path} ({path.stat().st_size:,} bytes)")
    except (DistError, subprocess.CalledProcessError, OSError) as e:
        print(f"make_bundles: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
