"""What the command-line suite needs of the machine: small file systems that
fill up or refuse writes, and a pseudo-terminal to press Ctrl-C on."""
import contextlib
import os
import pty
import select
import signal
import subprocess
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


def stop_while_writing(argv, output, after, how):
    """Runs argv; once output holds `after` bytes, presses Ctrl-C on its
    terminal (how="ctrl-c", the program in a pseudo-terminal) or sends it
    SIGTERM (how="sigterm", no terminal). Returns (exit code, what it printed)."""
    if how == "ctrl-c":
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.execvp(argv[0], argv)
            finally:
                os._exit(127)
    else:
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        pid, fd = proc.pid, proc.stdout.fileno()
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
            if not sent and now_written >= after:
                if how == "ctrl-c":
                    os.write(fd, b"\x03")
                else:
                    os.kill(pid, signal.SIGTERM)  # our own child, by its id
                sent = True
            if time.monotonic() - last_change > GUARD:
                raise TimeoutError(f"no progress for {GUARD} s: {transcript[-300:]!r}")
    except BaseException:
        os.kill(pid, signal.SIGKILL)
        raise
    finally:
        if how == "ctrl-c":
            os.close(fd)
        _, status = os.waitpid(pid, 0)
        if how != "ctrl-c":
            proc.stdout.close()
            proc.returncode = 0  # reaped above
    return os.waitstatus_to_exitcode(status), transcript
