"""What an extraction left on disk, and the differences between two such trees."""
import hashlib
import os
from dataclasses import dataclass
from pathlib import Path

TIME_TOLERANCE = 2  # DOS times have two-second steps; writers round either way


@dataclass
class Node:
    is_dir: bool
    size: int = 0
    digest: str = ""
    mtime: int = 0
    read_only: bool = False


def snapshot(root):
    """relative path ('/' separators) -> Node, for everything below root."""
    root = Path(root)
    nodes = {}
    for d, dirs, files in os.walk(root):
        for name in dirs:
            nodes[(Path(d) / name).relative_to(root).as_posix()] = Node(True)
        for name in files:
            p = Path(d) / name
            st = p.lstat()
            data = p.read_bytes()
            nodes[p.relative_to(root).as_posix()] = Node(
                False, st.st_size, hashlib.sha256(data).hexdigest(), int(st.st_mtime),
                not (st.st_mode & 0o200))
    return nodes


def differences(actual, expected, label):
    """Problems of actual against expected: names, kinds, bytes, times, read-only-ness."""
    problems = []
    for name in sorted(set(expected) - set(actual)):
        problems.append(f"{name}: missing ({label} has it)")
    for name in sorted(set(actual) - set(expected)):
        problems.append(f"{name}: extra ({label} has no such item)")
    for name in sorted(set(actual) & set(expected)):
        a, e = actual[name], expected[name]
        if a.is_dir != e.is_dir:
            problems.append(f"{name}: folder/file mismatch with {label}")
        elif not a.is_dir:
            if (a.size, a.digest) != (e.size, e.digest):
                problems.append(f"{name}: {a.size} bytes differ from {label}'s {e.size}")
            if abs(a.mtime - e.mtime) > TIME_TOLERANCE:
                problems.append(f"{name}: mtime {a.mtime} vs {label}'s {e.mtime}")
            if a.read_only != e.read_only:
                problems.append(f"{name}: read-only {a.read_only} vs {label}'s {e.read_only}")
    return problems


def recode_names(nodes, codepage):
    """The tree with every name's bytes read in codepage and written as UTF-8:
    for a reference that writes a name's bytes as they come."""
    def recode(name):
        return name.encode("utf-8", "surrogateescape").decode(codepage)
    return {recode(k): v for k, v in nodes.items()}
