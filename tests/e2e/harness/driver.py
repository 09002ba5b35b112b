"""A running qbdriver: the watched program's events as they come, and the
commands that steer it (see tests/e2e/driver/Watcher.h)."""
import json
import queue
import subprocess
import threading
import time


class DriverSession:
    def __init__(self, wine, driver_win, program_win, args=(), show=None, env=None, new_console=False):
        command = ["wine", driver_win]
        if show is not None:
            command += ["--show", str(show)]
        if new_console:
            command.append("--new-console")
        command += ["--", program_win, *args]
        self.events = []          # every event, in order
        self.noise = []           # output lines that are not events
        self.exit_code = None
        self._queue = queue.Queue()
        self._process = subprocess.Popen(command, env=env or wine.env, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self._process.stdout:
            line = raw.decode("utf-8", "replace").strip()
            if not line:
                continue
            try:
                self._queue.put(json.loads(line))
            except ValueError:
                self.noise.append(line)
        self._queue.put(None)  # end of output

    @property
    def ended(self):
        return self.exit_code is not None

    def send(self, command):
        if self._process.poll() is None:
            self._process.stdin.write((command + "\n").encode())
            self._process.stdin.flush()

    def next_event(self, timeout):
        """One event, or None when none came in time or the driver is done."""
        try:
            event = self._queue.get(timeout=timeout)
        except queue.Empty:
            return None
        if event is None:
            if self.exit_code is None:
                self.exit_code = "driver ended without an exit event"
            return None
        self.events.append(event)
        if event["event"] == "exit":
            self.exit_code = event["code"]
        return event

    def request(self, command, reply, timeout=15, on_other=None):
        """Sends command and waits for the event named reply; events that
        arrive meanwhile go to on_other."""
        self.send(command)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and not self.ended:
            event = self.next_event(0.1)
            if event is None:
                continue
            if event["event"] == reply:
                return event
            if event["event"] == "error":
                return event
            if on_other:
                on_other(event)
        return None

    def close(self, timeout=30):
        """Waits for the driver to end; kills the program after timeout."""
        try:
            self._process.stdin.close()
        except OSError:
            pass
        try:
            self._process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
        while self.next_event(0.05) is not None:
            pass
