"""What the command-line suite needs of the machine: small file systems that
fill up or refuse writes, and a pseudo-terminal to press Ctrl-C on."""
import contextlib
import fcntl
import os
import pty
import select
import signal
import subprocess
import termios
import time

GUARD = 120  # seconds without any progress before a run counts as hung


@contextlib.contextmanager
def tmpfs(folder, options):
    """A tmpfs mounted at folder (yields None), or the reason it could not be."""
    folder.mkdir(parents=True, exist_ok=True)
    p = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(folder)],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if p.returncode != 0:
        yield f"mount -o {options} refused: {p.stdout.decode(errors='replace').strip()}"
        return
    try:
        yield None
    finally:
        subprocess.run(["umount", str(folder)])


def written_bytes(path):
    """Bytes really on disk: the reader sizes the file first, sparsely."""
    try:
        return os.stat(path).st_blocks * 512
    except FileNotFoundError:
        return 0


def stop_while_writing(argv, output, how, hold=True):
    """Runs argv in a pseudo-terminal (standard error; standard output goes
    to the null device) and stops it once output holds bytes: Ctrl-C on its
    terminal (how="ctrl-c") or SIGTERM (how="sigterm"). Returns (exit code,
    what it printed).

    hold: Ctrl-S is pressed before the program starts, so that it blocks at
    its first progress line, right after its first block reached the file,
    and cannot run to the end before the key arrives, however slowly this
    side is scheduled; Ctrl-Q goes after the key. A program that draws no
    progress (under Wine's console) is stopped without it."""
    master, slave = os.openpty()
    if hold:
        os.write(master, b"\x13")
    pid = os.fork()
    if pid == 0:
        try:
            os.close(master)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            os.dup2(slave, 0)
            os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
            os.dup2(slave, 2)
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    os.close(slave)
    fd = master
    transcript, sent, last_change, seen = b"", False, time.monotonic(), -1
    try:
        while True:
            ready, _, _ = select.select([fd], [], [], 0.01)
            if ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:  # the child closed the terminal
                    data = b""
                if not data:
                    break
                transcript += data
            now_written = written_bytes(output)
            if now_written != seen:
                seen, last_change = now_written, time.monotonic()
            if not sent and now_written > 0:
                if how == "ctrl-c":
                    os.write(fd, b"\x03")
                else:
                    os.kill(pid, signal.SIGTERM)  # our own child, by its id
                if hold:
                    os.write(fd, b"\x11")  # Ctrl-Q: output on again
                sent = True
            if time.monotonic() - last_change > GUARD:
                raise TimeoutError(f"no progress for {GUARD} s: {transcript[-300:]!r}")
    except BaseException:
        os.kill(pid, signal.SIGKILL)
        raise
    finally:
        os.close(fd)
        _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), transcript
