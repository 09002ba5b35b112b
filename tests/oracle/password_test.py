#!/usr/bin/env python3
"""qbunzip and traditional encryption: archives encrypted at test time by
Info-ZIP zip and 7-Zip, stored and deflated, with and without data
descriptors, extracted by qbunzip (natively and under Wine) with the right
password and compared with unzip's tree; a wrong or missing password must
leave no file and exit with 1; the password never shows in the output; on a
terminal the prompt does not echo. Prints one line per check, then
"N passed, N failed"."""
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the work tree
sys.path.insert(0, str(Path(__file__).resolve().parent))

import trees  # noqa: E402
from password_cases import CASES, PASSWORD  # noqa: E402
from password_checks import check_case  # noqa: E402
from password_prompt import interrupt_problems, prompt_problems, typo_problems  # noqa: E402
from sources import Trees  # noqa: E402
from suite import run_suite  # noqa: E402
from tools import TARGETS, unzip_extract  # noqa: E402

def terminal_checks(results, targets, work, trees_):
    """The prompt (native only), Ctrl-C at the prompt of a book executable
    and the option typo (every build)."""
    native = TARGETS["native"]
    work.mkdir(parents=True)
    with results.check("terminal/native/prompt-without-echo") as c:
        if c.expect(native.available(), f"{native.program} is not built"):
            archive = CASES[1].make(work, trees_)
            unzip_extract(archive, work / "ref", PASSWORD)
            c.extend(prompt_problems(native, archive, work / "out", trees.snapshot(work / "ref")))
    for t in targets:
        with results.check(f"terminal/{t.name}/interrupt-at-a-book-leaves-no-file") as c:
            if c.expect(t.available(), f"{t.program} is not built"):
                where = work / f"interrupt-{t.name}"
                where.mkdir()
                c.extend(interrupt_problems(t, CASES[1].make(where, trees_), where))
    for t in targets:
        with results.check(f"terminal/{t.name}/password-typo") as c:
            if c.expect(t.available(), f"{t.program} is not built"):
                c.extend(typo_problems(t))


def check_all(args, results, targets, scratch):
    cases = [c for c in CASES if args.filter in c.name]
    trees_ = Trees(scratch / "trees")
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(check_case, results, c, targets, scratch / c.name, trees_)
                   for c in cases]
        if args.filter in "terminal":
            futures.append(pool.submit(terminal_checks, results, targets,
                                       scratch / "terminal", trees_))
        for f in futures:
            f.result()


if __name__ == "__main__":
    sys.exit(run_suite(__doc__, "qb-password-", check_all))
