"""Where everything is: the built programs, the prefix, the folders under
C:\\qbe2e, and the temporary folder the player works in."""
import json
import os
import shutil
import stat
from pathlib import Path

from .mocklog import MockLog
from .wine import Wine, WineError

HARNESS_PROGRAMS = ("mockflash.dll", "qbdriver.exe", "qbrefhost.exe")


class Context:
    def __init__(self, root: Path, build: Path, prefix: Path = None):
        self.root = root
        self.build = build
        self.player = build / "win32" / "quirebook.exe"
        self.qbpublish = build / "native" / "qbpublish"
        self.harness_bin = build / "win32" / "tests" / "e2e"
        self.wine = Wine(prefix or build / "e2e" / "prefix")
        self.work = self.wine.drive_c / "qbe2e"
        self.temp_win = None    # the player's temporary folder, ending in "\"
        self.temp = None        # the same on the Unix side

    # --- setup ----------------------------------------------------------------

    def start(self):
        missing = [p for p in HARNESS_PROGRAMS if not (self.harness_bin / p).exists()]
        if missing:
            raise WineError(f"harness not built ({', '.join(missing)}): cmake --build build/win32")
        self.wine.start()
        for sub in ("bin", "books", "logs", "scratch"):
            (self.work / sub).mkdir(parents=True, exist_ok=True)
        for name in HARNESS_PROGRAMS:
            shutil.copy2(self.harness_bin / name, self.work / "bin" / name)
        self.temp_win = self._temp_folder()
        self.temp = self.wine.unix(self.temp_win)
        self.temp.mkdir(parents=True, exist_ok=True)

    def stop(self):
        self.wine.stop()

    def _temp_folder(self):
        r = self.wine.run([self.bin_win("qbdriver.exe"), "--temp"])
        for line in r.stdout.decode(errors="replace").splitlines():
            try:
                event = json.loads(line)
            except ValueError:
                continue
            if event.get("event") == "temp":
                return event["path"]
        raise WineError(f"qbdriver --temp gave no folder: {r.stdout!r} {r.stderr!r}")

    def player_available(self):
        return self.player.exists()

    # --- paths ----------------------------------------------------------------

    def bin_win(self, name):
        return "C:\\qbe2e\\bin\\" + name

    def book(self, name) -> Path:
        return self.work / "books" / name

    def scratch(self, name) -> Path:
        path = self.work / "scratch" / name
        remove(path)
        path.mkdir(parents=True)
        return path

    def mock_log(self, scenario) -> MockLog:
        log = MockLog(self.work / "logs" / f"{scenario}.log")
        log.reset()
        return log

    def set_flash(self, registered):
        self.wine.set_flash(self.bin_win("mockflash.dll"), registered)

    # --- the temporary folder -------------------------------------------------

    def archive(self) -> Path:
        return self.temp / "offline0.zip"

    def work_folder(self) -> Path:
        return self.temp / "offline3"

    def clean_temp(self):
        """Every temporary name of the player, those of a second player
        beside the first (offline0-2.zip, offline3-2) included."""
        for path in [*self.temp.glob("offline0*.zip"), *self.temp.glob("offline3*")]:
            remove(path)

    def temp_listing(self):
        return sorted(str(p.relative_to(self.temp)) for p in self.temp.rglob("*"))


def remove(path: Path):
    """Deletes a file or a tree, read-only entries included."""
    if not os.path.lexists(path):
        return
    if path.is_symlink():
        path.unlink()
    elif path.is_dir():
        for p in [path, *path.rglob("*")]:
            if not p.is_symlink():
                p.chmod(p.stat().st_mode | stat.S_IWUSR | (stat.S_IXUSR if p.is_dir() else 0))
        shutil.rmtree(path)
    else:
        path.chmod(path.stat().st_mode | stat.S_IWUSR)
        path.unlink()
