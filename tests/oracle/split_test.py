#!/usr/bin/env python3
"""qbunzip on split sets made at test time by zip -s (under zip's own part
names, and copied under the reader's standard and classic names) and by
7-Zip (raw volumes), natively and under Wine: every set must extract
byte-identical to the files it was made from, without renaming anything.
Prints one line per check, then "N passed, N failed"."""
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the work tree
sys.path.insert(0, str(Path(__file__).resolve().parent))

import split_removable as removable  # noqa: E402
import split_sets as sets  # noqa: E402
from harness import Results, output_lines  # noqa: E402
from suite import run_suite  # noqa: E402
from trees import differences, snapshot  # noqa: E402

PASSWORD = "split secret"
COMMENT = b"the set's own comment"


class Sets:
    """Every set, made once, shared by the checks of both targets."""

    def __init__(self, work):
        work = Path(work)
        self.big_src = sets.make_big_tree(work / "big")
        self.big = sets.zip_split(self.big_src, work / "big" / "zip" / "book.zip")
        self.standard = sets.copy_parts(self.big, work / "big" / "standard", sets.standard_name)
        self.classic = sets.copy_parts(self.big, work / "big" / "classic", sets.classic_name)
        self.dotted = sets.zip_split(self.big_src, work / "big" / "dotted" / "my.book.zip")
        self.many_src = sets.make_many_tree(work / "many")
        self.many = sets.zip_split(self.many_src, work / "many" / "zip" / "book.zip", "-z",
                                   stdin=COMMENT)
        self.cut_src, self.cut = sets.make_header_cut_set(work / "cut", PASSWORD)
        self.volumes = sets.seven_volumes(self.big_src, work / "big" / "7z" / "book.zip")


def tree_problems(check, target, archive, out, src, options=(), in_cwd=False, password=None):
    p = target.extract(archive, out, password=password, options=options, in_cwd=in_cwd)
    check.equal(p.returncode, 0, "exit code")
    if p.returncode != 0:
        check.expect(False, p.stderr.decode("latin-1")[-800:])
    check.extend(differences(snapshot(Path(out) / "src"), snapshot(src), "the source"))


def extraction_checks(s):
    """name -> function(check, target, out)."""
    return {
        "zip names, last part named": lambda c, t, o: tree_problems(c, t, s.big[-1], o, s.big_src),
        "zip names, relative name": lambda c, t, o: tree_problems(
            c, t, s.big[-1], o, s.big_src, in_cwd=True),
        "zip names, -b classic": lambda c, t, o: tree_problems(
            c, t, s.big[-1], o, s.big_src, options=["-b", "classic"]),
        "zip names, dotted archive name": lambda c, t, o: tree_problems(
            c, t, s.dotted[-1], o, s.big_src),
        "standard names": lambda c, t, o: tree_problems(c, t, s.standard[-1], o, s.big_src),
        "classic names, -b classic": lambda c, t, o: tree_problems(
            c, t, s.classic[-1], o, s.big_src, options=["-b", "classic"]),
        "directory over several parts": lambda c, t, o: tree_problems(
            c, t, s.many[-1], o, s.many_src),
        "encryption header cut by a part": lambda c, t, o: tree_problems(
            c, t, s.cut, o, s.cut_src, password=PASSWORD),
        "7-Zip volumes joined": lambda c, t, o: joined_volumes(c, t, o, s),
        "7-Zip first volume alone": lambda c, t, o: first_volume_alone(c, t, o, s),
    }


def joined_volumes(check, target, out, s):
    """The user's part of the deal: the volumes are one archive once joined."""
    joined = Path(out).parent / (Path(out).name + "-joined.zip")
    with open(joined, "wb") as f:
        for v in s.volumes:
            f.write(v.read_bytes())
    check.expect(len(s.volumes) > 1, "7zz made a single volume")
    tree_problems(check, target, joined, out, s.big_src)


def first_volume_alone(check, target, out, s):
    """A volume is no part in the ZIP sense: the first has no end record."""
    p = target.extract(s.volumes[0], out)
    check.equal(p.returncode, 2, "exit code")
    check.expect(b"EIncompleteZip: Incomplete Zip File" in p.stderr, p.stderr.decode("latin-1"))


def listing_check(check, target, s):
    """The comments of a directory read over several parts."""
    p = target.list_tsv(s.many[-1])
    check.equal(p.returncode, 0, "exit code")
    lines = output_lines(p.stdout)
    # the 1500 files and the folders src/ and src/d/
    check.equal(sum(1 for l in lines if l[:1].isdigit()), 1502, "entries listed")
    check.expect(f"archive-comment\t{COMMENT.hex().upper()}" in lines,
                 f"archive comment missing: {lines[-2:]}")


def missing_part_check(check, target, s, work):
    """A part that is there under no name: the error names the reader's own."""
    folder = Path(work) / "missing"
    parts = sets.copy_parts(s.big, folder, lambda n, count: s.big[n - 1].name)
    parts[4].unlink()
    p = target.extract(parts[-1], folder / "out")
    check.equal(p.returncode, 2, "exit code")
    err = p.stderr.decode("latin-1")
    check.expect("EFOpenError: Cannot open file " in err and err.rstrip().endswith("book.zip.z05"),
                 err)


def run_checks(results, s, targets, work, wanted, jobs):
    jobs_list = []
    for target in targets:
        for name, fn in extraction_checks(s).items():
            jobs_list.append((f"{target.name}/{name}", fn, target))
    with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        futures = []
        for i, (name, fn, target) in enumerate(jobs_list):
            if wanted in name:
                out = Path(work) / f"out{i}"
                futures.append(pool.submit(run_one, results, name, fn, target, out))
        for target in targets:
            if wanted in f"{target.name}/listing":
                futures.append(pool.submit(run_listing, results, target, s))
            if wanted in f"{target.name}/missing part":
                futures.append(pool.submit(run_missing, results, target, s,
                                           Path(work) / f"missing-{target.name}"))
        for f in futures:
            f.result()


def directory_disk(last_part):
    """The part (from 1) where the directory begins, by the end record."""
    data = Path(last_part).read_bytes()
    at = data.rfind(b"PK\x05\x06")
    return int.from_bytes(data[at + 6:at + 8], "little") + 1


def run_removable(results, s, work):
    """The spanned-set checks in a prefix with a removable drive, one after the other."""
    folder = Path(work) / "floppy"
    with results.check("wine/removable: a prefix with a floppy drive") as c:
        env = removable.prepare(folder)
    if c.problems:
        return
    wanted = f"Please insert disk {directory_disk(s.many[-1])} of the multi-disk set."
    try:
        with results.check("wine/removable: unit tests of spanned sets") as c:
            removable.unit_tests_check(c, env)
        with results.check("wine/removable: --answer gives up a prompt that keeps coming") as c:
            prompts = removable.endless_prompt_check(c, env, folder, s.many[-1], ["--answer", "1"])
            c.equal([p.split("\t")[2] for p in prompts], [wanted, wanted], "prompts")
        with results.check("wine/removable: without a terminal the prompt cancels") as c:
            prompts = removable.endless_prompt_check(c, env, folder, s.many[-1], [])
            c.equal([p.split("\t")[2] for p in prompts], [wanted], "prompts")
        with results.check("wine/removable: listing asks and gives up too") as c:
            removable.listing_prompt_check(c, env)
    finally:
        removable.finish(env)


def run_one(results, name, fn, target, out):
    with results.check(name) as c:
        out.mkdir(parents=True)
        fn(c, target, out)


def run_listing(results, target, s):
    with results.check(f"{target.name}/listing of a directory over several parts") as c:
        listing_check(c, target, s)


def run_missing(results, target, s, work):
    with results.check(f"{target.name}/missing part") as c:
        missing_part_check(c, target, s, work)


def check_all(args, results, targets, scratch):
    with results.check("sets made by zip -s and 7zz") as c:
        s = Sets(scratch / "sets")
        c.expect(len(s.big) >= 20, f"only {len(s.big)} parts")
    if not results.failed():
        run_checks(results, s, targets, scratch / "runs", args.filter, args.jobs)
        if not args.no_wine and args.filter in "wine/removable":
            run_removable(results, s, scratch / "removable")


if __name__ == "__main__":
    sys.exit(run_suite(__doc__, "qb-split-", check_all))
