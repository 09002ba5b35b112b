"""Collects the failed expectations of one scenario."""


class Check:
    def __init__(self):
        self.failures = []
        self.notes = []

    def fail(self, message):
        self.failures.append(message)

    def true(self, what, condition, detail=""):
        if not condition:
            self.fail(what + (f": {detail}" if detail else ""))
        return bool(condition)

    def eq(self, what, got, want):
        if got != want:
            self.fail(f"{what}: got {got!r}, want {want!r}")
        return got == want

    def note(self, message):
        """Printed with the result, pass or fail (measured figures, hints)."""
        self.notes.append(message)

    @property
    def passed(self):
        return not self.failures
