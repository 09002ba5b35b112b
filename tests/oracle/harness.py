"""Named checks and their tally: a check passes when it records no problem
and raises nothing; the runner prints one line per check and the total."""
import contextlib
import subprocess
import threading
import traceback


class Check:
    def __init__(self, name):
        self.name = name
        self.problems = []

    def expect(self, condition, message):
        if not condition:
            self.problems.append(message)
        return condition

    def equal(self, actual, expected, what):
        return self.expect(actual == expected, f"{what}: got {actual!r}, expected {expected!r}")

    def extend(self, problems):
        self.problems.extend(problems)


class Results:
    def __init__(self):
        self._lock = threading.Lock()
        self.checks = []

    @contextlib.contextmanager
    def check(self, name):
        c = Check(name)
        try:
            yield c
        except Exception as e:  # a broken step fails its check, not the run
            c.problems.append(f"{type(e).__name__}: {e}\n{traceback.format_exc(limit=4)}")
        with self._lock:
            self.checks.append(c)

    def record_failure(self, name, message):
        c = Check(name)
        c.problems.append(message)
        with self._lock:
            self.checks.append(c)

    def failed(self):
        return [c for c in self.checks if c.problems]

    def report(self, out, max_lines=12):
        for c in sorted(self.checks, key=lambda c: c.name):
            if not c.problems:
                print(f"ok   {c.name}", file=out)
                continue
            print(f"FAIL {c.name}", file=out)
            for p in c.problems[:max_lines]:
                print("     " + p.replace("\n", "\n     ").rstrip(), file=out)
            if len(c.problems) > max_lines:
                print(f"     ... and {len(c.problems) - max_lines} more", file=out)
        bad = len(self.failed())
        print(f"{len(self.checks) - bad} passed, {bad} failed", file=out)


class CommandError(Exception):
    pass


def run(cmd, cwd=None, stdin_bytes=None, timeout=150, ok_codes=(0,)):
    """Runs a program without a terminal; raises unless its exit code is in ok_codes
    (None accepts any)."""
    p = subprocess.run(cmd, cwd=cwd, input=stdin_bytes if stdin_bytes is not None else b"",
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if ok_codes is not None and p.returncode not in ok_codes:
        raise CommandError(f"{' '.join(map(str, cmd))} exited with {p.returncode}:\n"
                           f"{p.stderr.decode('latin-1')[-1500:]}")
    return p


def output_lines(stdout):
    """Lines of a program's output, bytes kept (as latin-1), with or without CR."""
    return stdout.decode("latin-1").replace("\r\n", "\n").splitlines()


def program_image(size):
    """size bytes that read as a Windows executable image: an MS-DOS header
    whose e_lfanew (at 0x3C) leads to the "PE\\0\\0" signature at 0x80. A book
    executable carries one before its payload."""
    image = bytearray((i * 7 + 3) & 0xFF for i in range(size))
    image[0:2] = b"MZ"
    image[0x3C:0x40] = (0x80).to_bytes(4, "little")
    image[0x80:0x84] = b"PE\0\0"
    return bytes(image)
