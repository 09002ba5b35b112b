"""Reads the stand-in control's call record (tests/e2e/mockflash/MockLog.h)."""
from pathlib import Path


class Record:
    def __init__(self, t, event, fields):
        self.t = t            # ms since 1601, the driver's clock too
        self.event = event
        self.fields = fields

    def __repr__(self):
        return "\t".join([self.event] + self.fields)


class MockLog:
    def __init__(self, path: Path):
        self.path = Path(path)

    def reset(self):
        if self.path.exists():
            self.path.unlink()
        self.path.parent.mkdir(parents=True, exist_ok=True)

    def records(self):
        if not self.path.exists():
            return []
        out = []
        for line in self.path.read_text("utf-8", "replace").splitlines():
            parts = line.split("\t")
            if len(parts) >= 2 and parts[0].isdigit():
                out.append(Record(int(parts[0]), parts[1], parts[2:]))
        return out

    def find(self, event, *fields):
        """Records of that event whose first fields are the given ones."""
        n = len(fields)
        return [r for r in self.records() if r.event == event and r.fields[:n] == list(fields)]

    def puts(self):
        return [(r.fields[0], r.fields[2] if len(r.fields) > 2 else None) for r in self.find("put")]

    def played(self):
        return bool(self.find("call", "Play") or self.find("call-failed", "Play"))
