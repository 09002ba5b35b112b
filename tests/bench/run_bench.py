#!/usr/bin/env python3
"""The extraction benchmark: qbunzip against other archivers and the bare zlib
reference, on the archives of make_archives.py, into a tmpfs folder.

Each tool extracts each archive several times, the tool order rotating from
run to run so that no tool always runs first (or always after the same one).
The output folder is wiped between runs, outside the timed span. The archives
are made by make_archives.py on the first run and kept in the cache. Prints
one table: for each tool and archive the median wall time, its ratio to the
floor (the bare zlib reference), to the limit (libdeflate on whole members,
one write per file) and to bsdtar, the fastest run, the median CPU time and
the peak resident set; then the system calls per member (one untimed run
under strace), the throughput of the project's CRC-32 and the goals that
hold or miss. It asserts nothing: the exit status says only
whether every tool ran and extracted correctly.

Usage: run_bench.py --build build/native [--cache build/bench] [--runs N] [--big-runs N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time
import zipfile

import make_archives
import report
import verify

TMPFS = "/dev/shm"
MiB = 1024 * 1024


def tool_commands(programs):
    """name -> function(archive, out) giving the argument list."""
    return {
        "qbunzip": lambda a, o: [os.path.join(programs, "qbunzip"), "-q", "-o", "always", "-d", o, a],
        "zlib-ref": lambda a, o: [os.path.join(programs, "zlib_reference"), a, o],
        "limit": lambda a, o: [os.path.join(programs, "limit_reference"), a, o],
        "unzip": lambda a, o: ["unzip", "-q", "-o", a, "-d", o],
        "7zz": lambda a, o: ["7zz", "x", "-y", "-o" + o, a],
        "bsdtar": lambda a, o: ["bsdtar", "-xf", a, "-C", o],
    }


def run_once(argv, log):
    """Runs argv with stdout discarded and stderr to log; returns (wall
    seconds, CPU seconds, peak RSS in KiB). GNU time starts the tool and
    reads its resource use: a child spawned straight from this Python
    process would inherit the interpreter's resident set as its peak, since
    Linux carries the high-water mark across exec."""
    usage = log + ".usage"
    timed = ["/usr/bin/time", "-f", "%M %U %S", "-o", usage, "--"] + argv
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, log, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    start = time.perf_counter()
    pid = os.posix_spawn(timed[0], timed, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        with open(log, errors="replace") as f:
            detail = f.read()[-2000:]
        sys.exit("%s failed with %d:\n%s" % (" ".join(argv), code, detail))
    with open(usage) as f:
        rss, user, system = f.read().split()[-3:]  # after any note of time's
    return wall, float(user) + float(system), int(rss)


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def warm(path):
    """Reads the archive once so that every tool finds it in the page cache."""
    with open(path, "rb") as f:
        while f.read(8 * MiB):
            pass


def bench_archive(path, tools, runs, out, logs):
    """Returns name -> list of (wall, cpu, rss). The first, untimed run of
    each tool checks what it wrote."""
    warm(path)
    with zipfile.ZipFile(path) as z:
        infos = [i for i in z.infolist() if not i.is_dir()]
    names = list(tools)
    for name in names:
        fresh(out)
        run_once(tools[name](path, out), os.path.join(logs, name + ".log"))
        problem = verify.check(out, infos, deep=name in ("qbunzip", "zlib-ref", "limit"))
        if problem:
            sys.exit("%s extracted %s wrongly: %s" % (name, os.path.basename(path), problem))
    samples = {name: [] for name in names}
    for r in range(runs):
        order = names[r % len(names):] + names[:r % len(names)]
        for name in order:
            fresh(out)
            samples[name].append(run_once(tools[name](path, out), os.path.join(logs, name + ".log")))
    return samples


def summarise(samples):
    """name -> (median wall, median cpu, peak rss MiB, fastest wall)"""
    return {n: (statistics.median(w for w, _, _ in s), statistics.median(c for _, c, _ in s),
                max(m for _, _, m in s) / 1024.0, min(w for w, _, _ in s)) for n, s in samples.items()}


def crc_rate(programs, runs=3):
    """Runs crc32_bench a few times (a rate over a fraction of a second is
    easily disturbed), prints its lines, returns the median sliced MB/s."""
    print("crc32_bench (%d runs):" % runs)
    rates = []
    for _ in range(runs):
        out = subprocess.run([os.path.join(programs, "crc32_bench")], capture_output=True,
                             text=True, check=True).stdout
        for line in out.splitlines():
            print("  " + line)
            if line.split()[0] in ("folded", "(no"):
                rates.append(float(line.split()[1]))
    print()
    return statistics.median(rates) if rates else None


def syscalls_per_member(argv, members, out, log):
    """Runs argv once under strace -c -f (untimed) and returns the system
    calls it made over the members it wrote, or None without strace."""
    if not shutil.which("strace"):
        return None
    fresh(out)
    counts = log + ".strace"
    subprocess.run(["strace", "-f", "-c", "-o", counts] + argv, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    with open(counts) as f:
        total = [line for line in f if line.strip().endswith("total")]
    calls = int(total[-1].split()[3]) if total else 0
    return calls / max(members, 1)


def snapshot(build, folder):
    """Copies the programs under test, so that a rebuild while the benchmark
    runs (a relink leaves the file unexecutable for a moment) cannot disturb
    it, and every run times the same binary."""
    os.makedirs(folder, exist_ok=True)
    for program in ("qbunzip", "zlib_reference", "limit_reference", "crc32_bench"):
        shutil.copy2(os.path.join(build, program), folder)
    return folder


def check_tmpfs(need):
    if not os.path.isdir(TMPFS):
        sys.exit("%s does not exist: the benchmark writes into a tmpfs there" % TMPFS)
    st = os.statvfs(TMPFS)
    if st.f_bavail * st.f_frsize < need:
        sys.exit("%s has less than %d MiB free" % (TMPFS, need // MiB))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--cache", default="build/bench")
    p.add_argument("--runs", type=int, default=5, help="timed runs per tool (book, small)")
    p.add_argument("--big-runs", type=int, default=5, help="timed runs per tool (mixed); fewer for a quick look")
    a = p.parse_args()
    archives = make_archives.ensure_archives(a.cache)
    check_tmpfs(1024 * MiB)
    out = os.path.join(TMPFS, "quirebook-bench-%d" % os.getpid())
    logs = os.path.join(a.cache, "logs")
    os.makedirs(logs, exist_ok=True)
    programs = snapshot(a.build, os.path.join(a.cache, "bin"))
    tools = tool_commands(programs)
    results, calls = [], {}
    try:
        for label, path in archives:
            runs = a.big_runs if label == "mixed" else a.runs
            print("timing %s (%d runs per tool) ..." % (label, runs), file=sys.stderr, flush=True)
            results.append((label, summarise(bench_archive(path, tools, runs, out, logs))))
            with zipfile.ZipFile(path) as z:
                members = len(z.infolist())
            calls[label] = {name: syscalls_per_member(tools[name](path, out), members, out,
                                                      os.path.join(logs, name))
                            for name in ("qbunzip", "zlib-ref", "limit")}
    finally:
        shutil.rmtree(out, ignore_errors=True)
    report.print_table(results)
    report.print_calls(calls)
    report.print_goals(results, crc_rate(programs), calls)


if __name__ == "__main__":
    main()
