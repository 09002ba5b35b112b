"""What every runner of this folder does around its own checks: the options,
a fixed time zone, the Wine environment, a scratch folder, and the report."""
import argparse
import os
import shutil
import sys
import tempfile
import time
from pathlib import Path

from harness import Results
from tools import TARGETS, wine_environment

# A zone without daylight saving time: Windows (and the native build with it)
# applies today's offset to every stored time, which equals the offset at the
# file's date only where the offset never changes. Not UTC, so that a local/UTC
# mix-up still shows.
ZONE = "Asia/Tokyo"


def parse_args(description):
    p = argparse.ArgumentParser(description=description)
    p.add_argument("-k", "--filter", default="", help="only checks whose name contains this")
    p.add_argument("--no-wine", action="store_true", help="native build only")
    p.add_argument("--jobs", type=int, default=2)
    p.add_argument("--keep", action="store_true", help="keep the scratch folder")
    return p.parse_args()


def run_suite(description, prefix, body):
    """Runs body(args, results, targets, scratch) and reports; the exit code."""
    args = parse_args(description)
    os.environ["TZ"] = ZONE
    time.tzset()
    wine_environment()
    targets = [TARGETS["native"]] + ([] if args.no_wine else [TARGETS["wine"]])
    results = Results()
    scratch = Path(tempfile.mkdtemp(prefix=prefix))
    try:
        body(args, results, targets, scratch)
    finally:
        if args.keep:
            print(f"scratch folder kept: {scratch}", file=sys.stderr)
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    results.report(sys.stdout)
    return 1 if results.failed() else 0
