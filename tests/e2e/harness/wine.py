"""The test's own Wine prefix and the X display it draws on.

The prefix lives in build/e2e/prefix and is reused between runs. It runs a
Wine virtual desktop: without a window manager Wine cannot keep a window
maximised, while inside its own desktop it manages window states the way
Windows does. Everything the tests put into the prefix lives under C:\\qbe2e.
"""
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

PREFIX_VERSION = "qbe2e prefix 1"   # bump to rebuild prefixes made by an older harness
DESKTOP = "1280x800"
FLASH_KEY = r"HKCR\CLSID\{D27CDB6E-AE6D-11cf-96B8-444553540000}\InprocServer32"


class WineError(RuntimeError):
    pass


class Display:
    """Uses $DISPLAY, or starts a private Xvfb and stops it again."""

    def __init__(self):
        self.name = os.environ.get("DISPLAY", "")
        self.process = None

    def start(self):
        if self.name:
            return
        for n in range(150, 200):
            if os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
                continue
            self.process = subprocess.Popen(
                ["Xvfb", f":{n}", "-screen", "0", f"{DESKTOP}x24", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                    self.name = f":{n}"
                    return
                time.sleep(0.05)
            self.stop()
        raise WineError("no X display: set DISPLAY or install Xvfb")

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait(timeout=10)
            self.process = None


class Wine:
    def __init__(self, prefix: Path):
        self.prefix = Path(prefix)
        self.display = Display()
        self.drive_c = self.prefix / "drive_c"
        self.env = {}
        self.flash_registered = None

    # --- life cycle ---------------------------------------------------------

    def start(self):
        self.display.start()
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win32", TZ="UTC",
                        DISPLAY=self.display.name)
        self.env.pop("QB_MOCKFLASH_LOG", None)
        marker = self.prefix / "qbe2e-ready"
        if not marker.exists() or marker.read_text() != PREFIX_VERSION:
            self._create_prefix()
            marker.write_text(PREFIX_VERSION)
        # One server for the whole run instead of one per program, and the
        # desktop started with no pipe of ours attached.
        subprocess.run(["wineserver", "-p"], env=self.env, check=False)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def stop(self):
        # Only this prefix's server, and only once its environment names it:
        # with an empty one wineserver -k would hit another prefix.
        if self.env.get("WINEPREFIX") == str(self.prefix):
            subprocess.run(["wineserver", "-k"], env=self.env, check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.display.stop()

    def _create_prefix(self):
        if self.prefix.exists():
            subprocess.run(["wineserver", "-k"], env=self.env, check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.rmtree(self.prefix)
        self.prefix.parent.mkdir(parents=True, exist_ok=True)
        self.command(["wineboot", "-i"], timeout=240)
        self.reg_add(r"HKCU\Software\Wine\Explorer", "Desktop", "Default")
        self.reg_add(r"HKCU\Software\Wine\Explorer\Desktops", "Default", DESKTOP)
        # The desktop setting takes effect with the next server.
        subprocess.run(["wineserver", "-k"], env=self.env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # --- running programs ---------------------------------------------------

    def command(self, command, timeout=60, env=None):
        """Runs a Wine tool (wine, wineboot, ...) in this prefix. Output goes
        to files, not pipes: Wine's desktop process, started by the first
        program, inherits them and would keep a pipe open for ever."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            try:
                p = subprocess.run(command, env=env or self.env, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=err, timeout=timeout)
            except subprocess.TimeoutExpired as e:
                raise WineError(f"{' '.join(map(str, command))} did not finish in {timeout} s") from e
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(command, p.returncode, out.read(), err.read())

    def run(self, args, timeout=60, env=None):
        return self.command(["wine"] + list(args), timeout, env)

    def reg_add(self, key, name, value, kind="REG_SZ"):
        r = self.run(["reg", "add", key, "/v" if name else "/ve", *([name] if name else []),
                      "/t", kind, "/d", str(value), "/f"])
        if r.returncode != 0:
            raise WineError(f"reg add {key} failed: {r.stdout!r} {r.stderr!r}")

    def reg_delete(self, key, name):
        """Removes one value; no error when it is not there."""
        self.run(["reg", "delete", key, "/v", name, "/f"])

    def reg_value(self, key, name):
        """The data of one value as reg query prints it; None when it is not there."""
        r = self.run(["reg", "query", key, "/v", name])
        for line in r.stdout.decode(errors="replace").splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[0] == name:
                return parts[2].strip()
        return None

    # --- paths --------------------------------------------------------------

    def unix(self, win_path: str) -> Path:
        """C:\\ paths map onto drive_c; Wine keeps the case of what it created."""
        if win_path[:3].upper() != "C:\\":
            raise WineError(f"not on drive C: {win_path}")
        parts = [p for p in win_path[3:].split("\\") if p]
        return self.drive_c.joinpath(*parts)

    def win(self, unix_path: Path) -> str:
        rel = Path(unix_path).resolve().relative_to(self.drive_c.resolve())
        return "C:\\" + "\\".join(rel.parts)

    # --- the stand-in control -----------------------------------------------

    def set_flash(self, dll_win: str, registered: bool):
        """Registers or unregisters the stand-in under the Flash class id."""
        if self.flash_registered is registered:
            return
        r = self.run(["regsvr32", "/s"] + ([] if registered else ["/u"]) + [dll_win])
        now = self.run(["reg", "query", FLASH_KEY]).returncode == 0
        if now != registered:
            raise WineError(f"regsvr32 {'' if registered else '/u '}{dll_win} had no effect "
                            f"(exit {r.returncode})")
        self.flash_registered = registered
