#!/usr/bin/env python3
"""Runs the fuzz targets built in build/fuzz for a given time each.

Each target starts from its seeds (made by seed_maker, plus the shared legacy
fixtures when they are there) and a working corpus kept in build/fuzz/corpus,
which grows from run to run. A target that reports anything (a crash, a
sanitizer report, a hang beyond --timeout, memory beyond the limit) fails; the
input that did it is saved under build/fuzz/findings and can be replayed with
`build/fuzz/<target> <file>`. Prints "ok NAME" or "FAIL NAME" per target and
the closing line "N passed, N failed".
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MAX_LEN = 65536  # larger seeds would only slow the mutations down


def legacy_fixtures():
    """The shared legacy archives small enough to be seeds, or none."""
    base = os.environ.get("QB_FIXTURES") or os.path.join(ROOT, "..", "shared", "fixtures")
    folder = os.path.join(base, "legacy")
    if not os.path.isdir(folder):
        print("note: no legacy fixtures at %s; seeds from seed_maker only" % folder)
        return []
    return [os.path.join(folder, n) for n in sorted(os.listdir(folder))
            if n.endswith(".zip") and os.path.getsize(os.path.join(folder, n)) <= MAX_LEN]


def make_seeds(build):
    seeds = os.path.join(build, "seeds")
    shutil.rmtree(seeds, ignore_errors=True)
    zips, patterns = os.path.join(seeds, "zip"), os.path.join(seeds, "wildcard")
    os.makedirs(zips)
    os.makedirs(patterns)
    subprocess.run([os.path.join(build, "seed_maker"), zips, patterns], check=True)
    for path in legacy_fixtures():
        shutil.copy(path, zips)
    return {"extract_fuzzer": zips, "wildcard_fuzzer": patterns}


def scratch_base(build):
    """Memory-backed when the machine has it: the extract fuzzer creates and
    removes many small files, three times faster there than on disk."""
    if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK):
        return os.path.join("/dev/shm", "qbfuzz-%d" % os.getpid())
    return os.path.join(build, "tmp")


TARGETS = {
    "extract_fuzzer": ["-dict=" + os.path.join(HERE, "zip.dict")],
    "wildcard_fuzzer": [],
}


def run_target(build, name, seeds, args):
    corpus = os.path.join(build, "corpus", name)
    findings = os.path.join(build, "findings")
    scratch = os.path.join(scratch_base(build), name)
    os.makedirs(corpus, exist_ok=True)
    os.makedirs(findings, exist_ok=True)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    command = [os.path.join(build, name), "-max_total_time=%d" % args.seconds,
               "-timeout=%d" % args.timeout, "-rss_limit_mb=2048", "-max_len=%d" % MAX_LEN,
               "-print_final_stats=1", "-artifact_prefix=" + os.path.join(findings, name + "-")]
    if args.jobs > 1:
        command.append("-fork=%d" % args.jobs)
    command += TARGETS[name] + [corpus, seeds]
    env = dict(os.environ, TMPDIR=scratch,
               ASAN_OPTIONS="detect_leaks=1:abort_on_error=1",
               UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1")
    log_path = os.path.join(build, name + ".log")
    with open(log_path, "w") as log:
        rc = subprocess.run(command, stdout=log, stderr=subprocess.STDOUT, env=env,
                            cwd=scratch).returncode
    shutil.rmtree(scratch, ignore_errors=True)
    return rc, log_path


def summary(log_path):
    """The last coverage line of a log, for the report."""
    lines = [l.strip() for l in open(log_path, errors="replace") if " cov: " in l]
    return lines[-1] if lines else "(no coverage line)"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the fuzz build folder")
    parser.add_argument("--seconds", type=int, default=600, help="time per target")
    parser.add_argument("--timeout", type=int, default=25, help="seconds one input may take")
    parser.add_argument("--jobs", type=int, default=1, help="parallel fuzzing processes")
    parser.add_argument("targets", nargs="*", default=sorted(TARGETS))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    seeds = make_seeds(build)
    passed = failed = 0
    for name in args.targets:
        rc, log_path = run_target(build, name, seeds[name], args)
        if rc == 0:
            passed += 1
            print("ok %s: %s" % (name, summary(log_path)))
        else:
            failed += 1
            print("FAIL %s (exit %d): see %s and %s" % (name, rc, log_path,
                                                     os.path.join(build, "findings")))
            with open(log_path, errors="replace") as log:
                tail = log.readlines()[-40:]
            sys.stdout.write("".join("    " + l for l in tail))
    shutil.rmtree(scratch_base(build), ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
