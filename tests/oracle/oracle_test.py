#!/usr/bin/env python3
"""qbunzip against the reference archivers: archives made at test time by zip,
7zz and Python's zipfile are extracted by qbunzip (natively and under Wine)
and by unzip / 7zz, and the trees compared; the listings are compared with
what zipfile and zipinfo read. Prints one line per check, then "N passed, N failed"."""
import argparse
import os
import shutil
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the work tree
sys.path.insert(0, str(Path(__file__).resolve().parent))

from cases import CASES  # noqa: E402
from checks import check_case  # noqa: E402
from harness import Results  # noqa: E402
from sources import Trees  # noqa: E402
from tools import TARGETS, wine_environment  # noqa: E402

# A zone without daylight saving time: Windows (and the native build with it)
# applies today's offset to every stored time, which equals the offset at the
# file's date only where the offset never changes. Not UTC, so that a local/UTC
# mix-up still shows.
ZONE = "Asia/Tokyo"


def parse_args():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("-k", "--filter", default="", help="only cases whose name contains this")
    p.add_argument("--no-wine", action="store_true", help="native build only")
    p.add_argument("--jobs", type=int, default=2)
    p.add_argument("--keep", action="store_true", help="keep the scratch folder")
    return p.parse_args()


def main():
    args = parse_args()
    os.environ["TZ"] = ZONE
    time.tzset()
    wine_environment()
    targets = [TARGETS["native"]] + ([] if args.no_wine else [TARGETS["wine"]])
    cases = [c for c in CASES if args.filter in c.name]
    results = Results()
    scratch = Path(tempfile.mkdtemp(prefix="qb-oracle-"))
    try:
        trees = Trees(scratch / "trees")
        with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = {c.name: pool.submit(check_case, results, c, targets, scratch / c.name, trees)
                       for c in cases}
            for name, f in futures.items():
                if f.exception():  # outside any check: still one failure, not a crash
                    results.record_failure(f"{name}/runner", repr(f.exception()))
    finally:
        if args.keep:
            print(f"scratch folder kept: {scratch}", file=sys.stderr)
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    results.report(sys.stdout)
    return 1 if results.failed() else 0


if __name__ == "__main__":
    sys.exit(main())
