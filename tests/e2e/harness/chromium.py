"""Debian's Chromium, headless, steered over its DevTools pipe: loads a page,
evaluates JavaScript in it, clicks, presses keys, drags, records the
addresses the page requests and the statuses of the answers, and takes
screenshots; it reloads the page and changes the window's size. It runs as a reader's
browser does: the default autoplay policy, software graphics, nothing
dismissed. The pipe (file
descriptors 3 and 4 of the browser, JSON messages ended by a NUL byte)
needs no WebSocket client and opens no port of its own."""
import base64
import fcntl
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

# Keeps the browser off the network: no updates, no sync, no QUIC, no
# first-run pages. --no-sandbox is added only for root, who cannot have one.
# The autoplay policy stays the default one, under which a page opened
# without a click may not start sound.
QUIET_FLAGS = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-default-browser-check", "--disable-extensions", "--mute-audio",
]
START_TIMEOUT = 60      # s, guards against a browser that never answers
REPLY_TIMEOUT = 60


class ChromiumError(RuntimeError):
    pass


def _above_four(fd):
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD, 10)
    os.close(fd)
    return moved


def executable():
    return shutil.which("chromium")


class Chromium:
    def __init__(self, width=1024, height=768):
        path = executable()
        if not path:
            raise ChromiumError("chromium is not installed (./dev installs it for the web tests)")
        self.profile = tempfile.mkdtemp(prefix="qb-chromium-")
        flags = QUIET_FLAGS + [f"--user-data-dir={self.profile}", f"--window-size={width},{height}",
                               "--remote-debugging-pipe", "about:blank"]
        if os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # Above 4, so that placing one end at 3 or 4 cannot close the other.
        to_browser_r, from_browser_w = (_above_four(fd) for fd in (to_browser_r, from_browser_w))
        # bash (dash takes no fd above 9) puts the two pipe ends at 3 and 4, where the browser looks for them.
        script = f'exec "$0" "$@" 3<&{to_browser_r} 4>&{from_browser_w} {to_browser_r}<&- {from_browser_w}>&-'
        self.process = subprocess.Popen(["/bin/bash", "-c", script, path, *flags],
                                        pass_fds=(to_browser_r, from_browser_w),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.console = []       # console messages and exceptions of the page
        self.requests = []      # the address of every request the page made, in order
        self.responses = []     # (address, HTTP status) of every answer, in order
        self.sent = []          # every request with its method: (method, address)
        self.session = ""
        try:
            self.session = self._attach()
        except Exception:
            self.close()        # no browser and no profile left behind
            raise

    # --- the protocol ---------------------------------------------------------

    def _send(self, method, params=None, session=None):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        return self._next_id

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise ChromiumError("no answer from the browser in time")
            ready, _, _ = select.select([self._from_browser], [], [], remaining)
            if not ready:
                continue
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise ChromiumError("the browser closed its pipe")
            self._buffer += chunk
        raw, _, self._buffer = self._buffer.partition(b"\0")
        return json.loads(raw)

    def call(self, method, params=None, session=None, timeout=REPLY_TIMEOUT):
        """Sends a command and gives its result; events meanwhile are kept
        when they are console output."""
        wanted = self._send(method, params, self.session if session is None else session)
        deadline = time.monotonic() + timeout
        while True:
            message = self._read_message(deadline)
            if message.get("id") == wanted:
                if "error" in message:
                    raise ChromiumError(f"{method}: {message['error']}")
                return message.get("result", {})
            self._note_event(message)

    def _note_event(self, message):
        method = message.get("method", "")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in params["args"]))
        elif method == "Runtime.exceptionThrown":
            self.console.append("exception: " + params["exceptionDetails"].get("text", ""))
        elif method == "Network.requestWillBeSent":
            self.requests.append(params["request"]["url"])
            self.sent.append((params["request"]["method"], params["request"]["url"]))
        elif method == "Network.responseReceived":
            self.responses.append((params["response"]["url"], params["response"]["status"]))

    def _attach(self):
        targets = self.call("Target.getTargets", session="", timeout=START_TIMEOUT)["targetInfos"]
        pages = [t for t in targets if t["type"] == "page"]
        if not pages:
            raise ChromiumError(f"no page in the browser: {targets}")
        session = self.call("Target.attachToTarget", {"targetId": pages[0]["targetId"], "flatten": True},
                            session="")["sessionId"]
        self.call("Page.enable", session=session)
        self.call("Runtime.enable", session=session)
        self.call("Network.enable", session=session)
        return session

    # --- what a test does -----------------------------------------------------

    def navigate(self, url):
        """Gives the error text of a failed load ("" when it loaded)."""
        return self.call("Page.navigate", {"url": url}).get("errorText", "")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            return None
        return result["result"].get("value")

    def wait_for(self, expression, timeout):
        """Until expression is true in the page; False when time ran out."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return True
            time.sleep(0.2)
        return bool(self.evaluate(expression))

    def pump(self):
        """Takes in the events that have arrived (requests, console)."""
        self.evaluate("true")

    def _mouse(self, kind, x, y, buttons):
        self.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "clickCount": 1,
                                               "button": "left" if kind != "mouseMoved" else "none",
                                               "buttons": buttons})

    def click(self, x, y):
        """The pointer moves to the point, presses and lets go."""
        self._mouse("mouseMoved", x, y, 0)
        self._mouse("mousePressed", x, y, 1)
        self._mouse("mouseReleased", x, y, 0)

    def double_click(self, x, y):
        self.click(x, y)
        self.click(x, y)

    def hold_and_move(self, start, end, steps=8):
        """Presses at start and moves to end in steps with the button held."""
        self._mouse("mouseMoved", *start, 0)
        self._mouse("mousePressed", *start, 1)
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i / steps
            y = start[1] + (end[1] - start[1]) * i / steps
            self.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y,
                                                   "button": "left", "buttons": 1})

    def release(self, at):
        self._mouse("mouseReleased", *at, 0)

    def drag(self, start, end, steps=8):
        """Presses at start, moves to end in steps with the button held, lets go."""
        self.hold_and_move(start, end, steps)
        self.release(end)

    def key(self, name, code, dom_code=None):
        """A key pressed and let go: its DOM key name, Windows key code and
        DOM code (default: the name)."""
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", {"type": kind, "key": name, "code": dom_code or name,
                                                 "windowsVirtualKeyCode": code})

    def reload(self, loaded, timeout):
        """Reloads the page as the reader's reload button does; True once
        the expression loaded holds in the new page."""
        self.evaluate("window.qbBeforeReload = true")
        self.call("Page.reload")
        return self.wait_for(f"!window.qbBeforeReload && ({loaded})", timeout)

    def resize(self, width, height):
        """The page's window becomes width x height pixels."""
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def screenshot(self):
        """The page as PNG bytes."""
        return base64.b64decode(self.call("Page.captureScreenshot", {"format": "png"})["data"])

    def close(self):
        try:
            if self.process.poll() is None:
                self.call("Browser.close", session="", timeout=10)
                self.process.wait(timeout=10)
        except (ChromiumError, OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait(timeout=10)
        finally:
            for fd in (self._to_browser, self._from_browser):
                try:
                    os.close(fd)
                except OSError:
                    pass
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
