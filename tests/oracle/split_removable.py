"""Spanned sets on a removable drive, for the Win32 build: a Wine prefix of
this runner's own, in which drive A: is a floppy drive backed by a scratch
folder and labelled QBDISK001 (Wine reads a folder drive's label from the
file .windows-label at its root, once per process). The unit tests of
spanned sets run there, and qbunzip meets a disk prompt that keeps coming."""
import os
import subprocess
from pathlib import Path

from harness import output_lines
from tools import ROOT, WIN32

PREFIX = ROOT / "build" / "wineprefix-removable"
UNIT_TESTS = ROOT / "build" / "win32" / "unit_tests.exe"
LABEL = "QBDISK001"
DRIVE = "A:"


def run_in(env, cmd, timeout=150):
    return subprocess.run(cmd, env=env, input=b"", stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout)


def prepare(folder):
    """The prefix (made on first use) with A: on folder; returns its environment."""
    env = dict(os.environ, WINEPREFIX=str(PREFIX))
    if not (PREFIX / "system.reg").exists():
        run_in(env, ["wineboot", "-i"], timeout=280)
        run_in(env, ["wineserver", "-w"], timeout=60)
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / ".windows-label").write_text(LABEL)
    link = PREFIX / "dosdevices" / "a:"
    if link.is_symlink() or link.exists():
        link.unlink()
    link.symlink_to(folder.resolve())
    run_in(env, ["wine", "reg", "add", r"HKLM\Software\Wine\Drives", "/v", "a:", "/t", "REG_SZ",
                 "/d", "floppy", "/f"])
    return env


def finish(env):
    """Waits until the prefix's own server has ended."""
    run_in(env, ["wineserver", "-w"], timeout=60)


def unit_tests_check(check, env):
    p = run_in(dict(env, QB_REMOVABLE_DRIVE=DRIVE),
               ["wine", str(UNIT_TESTS), "--gtest_filter=RemovableDrive*", "--gtest_color=no"])
    out = p.stdout.decode("latin-1")
    check.equal(p.returncode, 0, "exit code")
    check.expect("[  PASSED  ] 2 tests." in out and "SKIPPED" not in out, out[-1500:])


def endless_prompt_check(check, env, folder, last_part, answer_options):
    """The directory begins on an earlier disk than the one in the drive,
    whose label names disk 1: every answer brings the prompt back."""
    (Path(folder) / "book.zip").write_bytes(Path(last_part).read_bytes())
    p = run_in(env, ["wine", str(WIN32), *answer_options, "--trace", "-d",
                     "Z:" + str(Path(folder).parent / "out").replace("/", "\\"), DRIVE + "\\book.zip"])
    check.equal(p.returncode, 2, "exit code")
    check.expect(b"EUserCanceled: User canceled loading new disk." in p.stderr,
                 p.stderr.decode("latin-1")[-800:])
    return [l for l in output_lines(p.stdout) if l.startswith("message\t184\t")]


def listing_prompt_check(check, env):
    """The human listing names the archive and the reason, not the class."""
    p = run_in(env, ["wine", str(WIN32), "-l", "--answer", "1", DRIVE + "\\book.zip"])
    check.equal(p.returncode, 2, "exit code")
    check.expect(b"book.zip: User canceled loading new disk." in p.stderr
                 and b"EUserCanceled" not in p.stderr, p.stderr.decode("latin-1")[-800:])
