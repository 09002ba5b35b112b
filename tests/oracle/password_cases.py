"""The encrypted archives of the password runner: Info-ZIP zip (which marks
every encrypted member with a data descriptor, so the header check uses the
time byte; written to a file and to a pipe) and 7-Zip (no descriptors: the
CRC byte), each with stored and deflated members."""
from dataclasses import dataclass
from typing import Callable

from makers_tools import sevenzip_tree, zip_streamed, zip_tree

# A space and punctuation: the password must reach the program as one argument.
PASSWORD = "open sesame #42!"
WRONG = "not the password"

STORED, DEFLATED = 0, 8


@dataclass
class PasswordCase:
    name: str
    make: Callable
    method: int  # some file member uses it, the others are stored (writers store what does not shrink)
    descriptors: bool  # every file member has flag bit 3


CASES = [
    PasswordCase("zip-file-stored", zip_tree("-0", "-P", PASSWORD), STORED, True),
    PasswordCase("zip-file-deflated", zip_tree("-6", "-P", PASSWORD), DEFLATED, True),
    PasswordCase("zip-pipe-stored", zip_streamed("-0", "-P", PASSWORD), STORED, True),
    PasswordCase("zip-pipe-deflated", zip_streamed("-6", "-P", PASSWORD), DEFLATED, True),
    PasswordCase("7z-stored", sevenzip_tree("-mm=Copy", "-mem=ZipCrypto", f"-p{PASSWORD}"),
                 STORED, False),
    PasswordCase("7z-deflated", sevenzip_tree("-mm=Deflate", "-mem=ZipCrypto", f"-p{PASSWORD}"),
                 DEFLATED, False),
]
