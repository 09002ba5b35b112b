#!/usr/bin/env python3
"""qbunzip against the reference archivers: archives made at test time by zip,
7zz and Python's zipfile are extracted by qbunzip (natively and under Wine)
and by unzip / 7zz, and the trees compared; the listings are compared with
what zipfile and zipinfo read. Prints one line per check, then "N passed, N failed"."""
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the work tree
sys.path.insert(0, str(Path(__file__).resolve().parent))

from cases import CASES  # noqa: E402
from checks import check_case  # noqa: E402
from sources import Trees  # noqa: E402
from suite import run_suite  # noqa: E402


def check_all(args, results, targets, scratch):
    cases = [c for c in CASES if args.filter in c.name]
    trees = Trees(scratch / "trees")
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {c.name: pool.submit(check_case, results, c, targets, scratch / c.name, trees)
                   for c in cases}
        for name, f in futures.items():
            if f.exception():  # outside any check: still one failure, not a crash
                results.record_failure(f"{name}/runner", repr(f.exception()))


if __name__ == "__main__":
    sys.exit(run_suite(__doc__, "qb-oracle-", check_all))
