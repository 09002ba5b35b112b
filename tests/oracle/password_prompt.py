"""qbunzip on a terminal: without -P it asks for the password with a prompt
that does not echo. Run natively in a pseudo-terminal; the first answer is
wrong, so the prompt must come back, the second is right."""
import os
import pty
import select

import trees
from harness import run
from password_cases import PASSWORD, WRONG

GUARD = 60  # seconds without any output before the run counts as hung


class Hung(Exception):
    pass


class PtyRun:
    def __init__(self, argv):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:  # the child: become the program
            try:
                os.execv(argv[0], argv)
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


def typo_problems(target):
    """-PPASSWORD (no space) is an unknown option; its message must not repeat it."""
    p = run(target.command(f"-P{PASSWORD}", "archive.zip"), ok_codes=None)
    problems = [] if p.returncode == 2 else [f"exit code {p.returncode}, expected 2"]
    if PASSWORD.encode() in p.stdout + p.stderr:
        problems.append(f"the password appears in the message: {p.stderr[-200:]!r}")
    return problems
