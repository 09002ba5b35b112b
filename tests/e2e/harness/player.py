"""One run of a program under the driver: message boxes are recorded (with
the icon they show) and answered with OK as they come; the scenario waits
for conditions, asks for the window state or a folder listing, and closes
the window."""
import time

from . import screen
from .driver import DriverSession

START_TIMEOUT = 90     # s, a guard against a hanging player, not a measurement
EXIT_TIMEOUT = 30


class Player:
    # Players not finished yet: a scenario broken half-way must not leave one
    # running, holding the working folder's names for the next scenario.
    running = []

    @classmethod
    def end_all(cls):
        for player in list(cls.running):
            player.finish(timeout=1)

    def __init__(self, ctx, exe_win, log, args=(), show=None, env=None, new_console=False):
        Player.running.append(self)
        self.ctx = ctx
        self.log = log
        self.boxes = []
        self._deferred = []
        # The control notes at Movie and Play whether the temporary archive
        # and the movie exist (tests/e2e/mockflash/Probe.h).
        probes = f"{ctx.temp_win}offline0.zip;{ctx.temp_win}offline3\\main.swf"
        env = dict(ctx.wine.env, QB_MOCKFLASH_LOG=ctx.wine.win(log.path), QB_MOCKFLASH_PROBE=probes, **(env or {}))
        self.session = DriverSession(ctx.wine, ctx.bin_win("qbdriver.exe"), exe_win, args, show, env,
                                     new_console)
        started = self._wait_event("started", 60)
        self.started_t = started["t"] if started else None

    # --- events ---------------------------------------------------------------

    def _wait_event(self, name, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and not self.session.ended:
            event = self.session.next_event(0.1)
            if event and event["event"] == name:
                return event
            if event:
                self._handle(event)
        return None

    def _handle(self, event):
        if event["event"] == "box":
            self._answer(event)

    def _answer(self, box):
        icon = box.get("icon")
        if icon and icon.get("visible"):
            box["icon_name"] = screen.classify_icon(
                self.ctx.wine.display.name, icon["rect"],
                lambda bg: self.session.request(f"icons {bg}", "icons", on_other=self._deferred.append))
        else:
            box["icon_name"] = "none"
        self.boxes.append(box)
        self.session.send(f"ok {box['seq']}")

    def pump(self, timeout=0.1):
        while self._deferred:
            self._handle(self._deferred.pop(0))
        event = self.session.next_event(timeout)
        if event:
            self._handle(event)
        return event

    # --- what a scenario does -------------------------------------------------

    def wait_until(self, condition, timeout=START_TIMEOUT):
        """Answers boxes meanwhile; False when the program ended or time ran out."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return True
            if self.session.ended:
                return bool(condition())
            self.pump(0.1)
        return bool(condition())

    def wait_idle(self):
        """Until the program waits for input with nothing to do (or 10 s)."""
        return self.session.request("idle", "idle", timeout=20, on_other=self._deferred.append)

    def state(self):
        return self.session.request("state", "state", on_other=self._deferred.append)

    def snapshot(self, win_path):
        return self.session.request(f"snapshot {win_path}", "snapshot", on_other=self._deferred.append)

    def command(self, command, reply):
        return self.session.request(command, reply, on_other=self._deferred.append)

    def finish(self, timeout=EXIT_TIMEOUT):
        """Lets the program end, answering its boxes; kills it after timeout.
        Gives the exit code (or a text saying why there is none)."""
        if self in Player.running:
            Player.running.remove(self)
        deadline = time.monotonic() + timeout
        while not self.session.ended and time.monotonic() < deadline:
            self.pump(0.1)
        if not self.session.ended:
            self.session.send("kill")
            self.wait_until(lambda: self.session.ended, 10)
            self.session.close()
            return f"did not end within {timeout} s (killed)"
        self.session.close()
        return self.session.exit_code

    def time_to(self, record):
        """Seconds from the start of the program to a mock log record."""
        return (record.t - self.started_t) / 1000.0 if self.started_t and record else None
