"""qbunzip on a terminal: without -P it asks for the password with a prompt
that does not echo. Run natively in a pseudo-terminal; the first answer is
wrong, so the prompt must come back, the second is right. Ctrl-C at the
prompt while a book executable is read leaves no copy of its payload."""
import os
import pty
import re
import select
from pathlib import Path

import trees
from harness import program_image, run
from password_cases import PASSWORD, WRONG

GUARD = 60  # seconds without any output before the run counts as hung


class Hung(Exception):
    pass


class PtyRun:
    def __init__(self, argv, env=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:  # the child: become the program
            try:
                os.execvpe(argv[0], argv, env if env is not None else os.environ)
            finally:
                os._exit(127)
        self.transcript = b""

    def _read(self):
        ready, _, _ = select.select([self.fd], [], [], GUARD)
        if not ready:
            raise Hung(f"no output for {GUARD} s; so far: {self.transcript[-300:]!r}")
        try:
            data = os.read(self.fd, 4096)
        except OSError:  # the child closed the terminal
            data = b""
        self.transcript += data
        return data

    def wait_for(self, text, start):
        """Reads until text appears after offset start; returns the offset after it."""
        while text not in self.transcript[start:]:
            if not self._read():
                raise Hung(f"ended before {text!r}: {self.transcript[-300:]!r}")
        return self.transcript.index(text, start) + len(text)

    def wait_for_text(self, text):
        """Reads until text (without blanks) shows, terminal control sequences
        left aside: Wine's console writes one character at a time between
        cursor commands, and a blank as a cursor move."""
        while text not in re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", self.transcript):
            if not self._read():
                raise Hung(f"ended before {text!r}: {self.transcript[-300:]!r}")

    def type(self, line):
        os.write(self.fd, line.encode() + b"\n")

    def finish(self):
        while self._read():
            pass
        os.close(self.fd)
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)


def prompt_problems(target, archive, out, ref):
    out.mkdir()
    term = PtyRun(target.command("-q", "-d", str(out), str(archive)))
    try:
        at = term.wait_for(b"Password for ", 0)
        at = term.wait_for(b": ", at)
        term.type(WRONG)
        at = term.wait_for(b"Password for ", at)
        at = term.wait_for(b": ", at)
        term.type(PASSWORD)
        code = term.finish()
    except Hung:
        os.kill(term.pid, 9)  # our own child, by its id
        os.waitpid(term.pid, 0)
        raise
    problems = [] if code == 0 else [f"exit code {code}: {term.transcript[-400:]!r}"]
    prompts = term.transcript.count(b"Password for ")
    if prompts != 2:
        problems.append(f"{prompts} prompts, expected 2 (the wrong answer, then the right one)")
    for pw in (PASSWORD, WRONG):
        if pw.encode() in term.transcript:
            problems.append(f"the typed password {pw!r} was echoed")
    return problems + trees.differences(trees.snapshot(out), ref, "unzip")


def book_executable(archive, target_path):
    """archive behind a program image, its offsets unchanged, then the ten-digit trailer."""
    stub = program_image(4000)
    target_path.write_bytes(stub + archive.read_bytes() + b"%010d" % len(stub))
    return target_path


def temp_folder(target, work):
    """(folder, environment) where the target makes its temporary files: a
    folder of the run's own natively; the prefix's, which Wine takes from its
    registry, under Wine."""
    if target.name != "wine":
        temp = work / "tmp"
        temp.mkdir(parents=True)
        return temp, dict(os.environ, TMPDIR=str(temp))
    users = Path(os.environ["WINEPREFIX"]) / "drive_c" / "users"
    found = sorted(users.glob("*/Temp")) + sorted(users.glob("*/AppData/Local/Temp"))
    return (found[0] if found else users / "Temp"), dict(os.environ)


def interrupt_problems(target, archive, work):
    """Ctrl-C typed at the password prompt of a book executable: qbunzip ends
    there; the payload is read where it lies, so the temporary folder holds
    nothing of the run, neither while it asks nor after."""
    temp, env = temp_folder(target, work)
    earlier = {p.name for p in temp.iterdir()}  # a killed run's leftovers are not this run's
    copies = lambda: sorted(p.name for p in temp.iterdir()
                            if p.name.startswith("qbunzip") and p.name not in earlier)
    book = book_executable(archive, work / "book.exe")
    term = PtyRun(target.command("-d", target.path(work / "out"), target.path(book)), env=env)
    try:
        term.wait_for_text(b"Password")
        during = copies()
        after_prompt = len(term.transcript)
        os.write(term.fd, b"\x03")
        code = term.finish()
    except Hung:
        os.kill(term.pid, 9)  # our own child, by its id
        os.waitpid(term.pid, 0)
        raise
    problems = [f"in the temporary folder while it asked: {during}"] if during else []
    if target.name != "wine" and code != 130:
        problems.append(f"exit code {code}, expected 130 (interrupted)")
    rest = term.transcript[after_prompt:]
    if any(word in rest for word in (b"inflating", b"extracting", b"skipped")):
        problems.append(f"went on after Ctrl-C: {rest[-300:]!r}")
    left = copies()
    return problems + ([f"left in the temporary folder: {left}"] if left else [])


def typo_problems(target):
    """-PPASSWORD (no space) is an unknown option; its message must not repeat it."""
    p = run(target.command(f"-P{PASSWORD}", "archive.zip"), ok_codes=None)
    problems = [] if p.returncode == 2 else [f"exit code {p.returncode}, expected 2"]
    if PASSWORD.encode() in p.stdout + p.stderr:
        problems.append(f"the password appears in the message: {p.stderr[-200:]!r}")
    return problems
