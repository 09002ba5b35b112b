#!/usr/bin/env python3
"""End-to-end tests: the published player under Wine, with a stand-in for
the Flash control registered in the test's own prefix (build/e2e/prefix).

    tests/e2e/e2e_test.py [--build DIR] [-k TEXT] [--list]

Needs the win32 build (player and harness: cmake --build build/win32) and
the native qbpublish. Prints PASS or FAIL per scenario and ends with
"N passed, N failed"; the exit status is 1 when anything failed.
"""
import argparse
import sys
import time
import traceback
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.dont_write_bytecode = True   # no __pycache__ in the source tree

from harness.checks import Check          # noqa: E402
from harness.context import Context       # noqa: E402
from harness.player import Player         # noqa: E402
from scenarios import all_scenarios       # noqa: E402


def run_one(ctx, name, function, needs_player):
    check = Check()
    started = time.monotonic()
    if needs_player and not ctx.player_available():
        check.fail(f"the player is not built ({ctx.player})")
    else:
        ctx.clean_temp()
        try:
            function(ctx, check)
        except Exception:  # a broken scenario is a failed one, and the run goes on
            check.fail("error in the scenario:\n" + traceback.format_exc())
        finally:
            Player.end_all()
            ctx.clean_temp()
    seconds = time.monotonic() - started
    print(f"{'PASS' if check.passed else 'FAIL'} {name} ({seconds:.1f} s)", flush=True)
    for failure in check.failures:
        print("    - " + failure.replace("\n", "\n      "))
    for note in check.notes:
        print("    " + note)
    return check.passed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(HERE.parent.parent / "build"), help="build folder (default: build)")
    parser.add_argument("-k", dest="only", default="", help="run only scenarios whose name contains TEXT")
    parser.add_argument("--list", action="store_true", help="list the scenarios")
    args = parser.parse_args()
    chosen = [s for s in all_scenarios() if args.only in s[0]]
    if args.list:
        print("\n".join(s[0] for s in chosen))
        return 0
    ctx = Context(HERE.parent.parent, Path(args.build).resolve())
    passed = failed = 0
    try:
        ctx.start()
        for name, function, needs_player in chosen:
            if run_one(ctx, name, function, needs_player):
                passed += 1
            else:
                failed += 1
    except Exception:
        traceback.print_exc()
        failed += max(1, len(chosen) - passed - failed)
    finally:
        ctx.stop()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
