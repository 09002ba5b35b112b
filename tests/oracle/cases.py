"""The table of archives: who makes each one and how it is checked."""
import zipfile
from dataclasses import dataclass
from typing import Callable, Dict, Optional, Tuple

from makers_python import (python_fitted, python_members, python_oem_names,
                            python_tree)
from makers_tools import (PASSWORD, book_executable, sevenzip_tree, zip_behind_stub, zip_from_stdin, zip_streamed,
                          zip_tree)
from sources import text_lines
from zip64_rewrite import full_zip64

STORED, DEFLATED, DEFLATE64, BZIP2, LZMA = 0, 8, 9, 12, 14


@dataclass
class Case:
    name: str
    make: Callable
    methods: Tuple[int, ...] = (DEFLATED,)  # methods the archive must use, or it tests nothing
    oracles: Tuple[str, ...] = ("unzip", "7zz")
    extract: bool = True
    password: Optional[str] = None
    junk: bool = False  # -j: no folders
    in_cwd: bool = False  # no -d: into the current folder
    rerun_never: bool = False  # a second run with -o never must leave every file alone
    flags: int = 0  # general-purpose bits some member must carry
    zip64: bool = False  # the central directory must hold Zip64 fields
    # a book executable: its offsets count from the payload, which starts here;
    # the references read it with a warning (exit code 1)
    payload_at: int = 0
    # reference -> the code page it writes this archive's names in on Linux
    reference_codepages: Optional[Dict[str, str]] = None


ODD_NAMES = [
    ("names/100% sure.txt", b"a"),
    ("names/tab\there.txt", b"b"),
    ("names/ctl\x01\x1f.txt", b"c"),
    ("names/\u00fcml\u00e4ut.txt", b"d"),  # non-ASCII: stored as UTF-8 with bit 11
    ("names/folder/", None),
]

UTF8_NAMES = [
    ("utf8/\u00fcml\u00e4ut.txt", b"umlaut\n"),
    ("utf8/caf\u00e9/", None),
    ("utf8/caf\u00e9/men\u00fc \u00a3.txt", b"menu\n"),
]

# code page 437: 0x81 u-umlaut, 0x84 a-umlaut, 0x82 e-acute, 0x9C pound sign
OEM_NAMES = [
    ("oem/@ml@ut.txt", b"umlaut\n", b"\x81\x84"),
    ("oem/caf@/", None, b"\x82"),
    ("oem/caf@/men@ @.txt", b"menu\n", b"\x82\x81\x9c"),
]

CASES = [
    Case("zip-stored", zip_tree("-0"), methods=(STORED,)),
    Case("zip-deflate-1", zip_tree("-1")),
    Case("zip-deflate-6", zip_tree("-6"), rerun_never=True),
    Case("zip-deflate-9", zip_tree("-9")),
    Case("zip-no-folder-entries", zip_tree("-D")),
    # 7zz e still makes a folder for each folder entry: unzip -j is the reference
    Case("zip-junk-paths", zip_tree("-6"), junk=True, oracles=("unzip",)),
    Case("zip-into-current-folder", zip_tree("-6"), in_cwd=True),
    Case("zip-comments",
         zip_tree(entry_comments=True, archive_comment=b"archive comment\nline two\n")),
    Case("zip-descriptors", zip_streamed("-6"), flags=0x08),
    Case("zip-descriptors-stored", zip_streamed("-0"), methods=(STORED,), flags=0x08),
    Case("zip-zip64", zip_tree("-fz"), zip64=True),
    Case("zip-from-stdin", zip_from_stdin(text_lines(3000))),
    Case("zip-behind-stub", zip_behind_stub(40000, "-6")),
    Case("book-executable", book_executable(40000, "-6"), payload_at=40000,
         oracles=("unzip",)),
    Case("zip-bzip2", zip_tree("-Z", "bzip2"), methods=(BZIP2,)),
    Case("zip-encrypted", zip_tree("-P", PASSWORD), password=PASSWORD, flags=0x01),
    Case("zip-encrypted-descriptors", zip_streamed("-P", PASSWORD), password=PASSWORD, flags=0x09),
    Case("7z-copy", sevenzip_tree("-mm=Copy"), methods=(STORED,)),
    Case("7z-deflate-1", sevenzip_tree("-mm=Deflate", "-mx=1")),
    Case("7z-deflate-9", sevenzip_tree("-mm=Deflate", "-mx=9")),
    Case("7z-encrypted", sevenzip_tree("-mm=Deflate", f"-p{PASSWORD}", "-mem=ZipCrypto"),
         password=PASSWORD, flags=0x01),
    Case("7z-bzip2", sevenzip_tree("-mm=BZip2"), methods=(BZIP2,)),
    Case("7z-lzma", sevenzip_tree("-mm=LZMA"), methods=(LZMA,), oracles=("7zz",)),
    Case("7z-deflate64", sevenzip_tree("-mm=Deflate64"), methods=(DEFLATE64,)),
    Case("py-stored", python_tree(method=zipfile.ZIP_STORED), methods=(STORED,)),
    Case("py-deflate-1", python_tree(level=1)),
    Case("py-deflate-9", python_tree(level=9)),
    Case("py-comments", python_tree(comments=True, archive_comment=b"from zipfile\x00\xff%")),
    Case("py-descriptors", python_tree(streamed=True), flags=0x08),
    Case("py-zip64-local", python_tree(force_zip64=True)),
    Case("py-zip64-descriptors", python_tree(force_zip64=True, streamed=True), flags=0x08),
    Case("py-zip64-central", full_zip64(python_tree(comments=True, archive_comment=b"z64")),
         zip64=True),
    Case("py-deflate-32k-multiples", python_fitted((1, 2, 3))),
    Case("py-deflate-32k-descriptors", python_fitted((1, 2), streamed=True), flags=0x08),
    Case("py-odd-names", python_members(ODD_NAMES), extract=False),
    Case("py-utf8-names", python_members(UTF8_NAMES), flags=0x800),
    # unzip turns OEM names into Latin-1 bytes, 7zz keeps them; qbunzip writes UTF-8
    Case("py-oem-names-dos", python_oem_names(OEM_NAMES, host=0),
         reference_codepages={"unzip": "latin-1", "7zz": "cp437"}),
    Case("py-oem-names-unix", python_oem_names(OEM_NAMES, host=3), extract=False),
    Case("zip-20000", zip_tree("-0", tree="many"), methods=(STORED,), extract=False),
    Case("7z-20000", sevenzip_tree("-mm=Copy", tree="many"), methods=(STORED,), extract=False),
    Case("py-20000", python_tree(tree="many"), extract=False),
]
