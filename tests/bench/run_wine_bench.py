#!/usr/bin/env python3
"""The extraction benchmark for the Windows build: qbunzip.exe against the
zlib reference (the floor) and the libdeflate whole-member reference (the
limit) built for Windows, all under Wine, on the
archives of make_archives.py, into a tmpfs folder. A persistent wineserver
runs for the whole benchmark, so that each run pays the same small start
cost. bsdtar has no Windows build here: there is no ratio to it. Peak
memory under Wine says little and is not shown.

Usage: run_wine_bench.py --win32 build/win32 --prefix build/wineprefix [--cache build/bench] [--runs N]
"""
import argparse
import os
import shutil
import subprocess
import sys

import make_archives
import run_bench


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def tool_commands(programs):
    return {
        "qbunzip.exe": lambda a, o: ["wine", os.path.join(programs, "qbunzip.exe"), "-q", "-o", "always",
                                     "-d", windows_path(o), windows_path(a)],
        "zlib-ref.exe": lambda a, o: ["wine", os.path.join(programs, "zlib_reference.exe"), windows_path(a),
                                      windows_path(o)],
        "limit.exe": lambda a, o: ["wine", os.path.join(programs, "limit_reference.exe"), windows_path(a),
                                   windows_path(o)],
    }


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--win32", required=True)
    p.add_argument("--prefix", required=True)
    p.add_argument("--cache", default="build/bench")
    p.add_argument("--runs", type=int, default=5)
    a = p.parse_args()
    os.environ.update(WINEPREFIX=os.path.abspath(a.prefix), WINEDEBUG="-all", WINEARCH="win32",
                      WINEDLLOVERRIDES="mscoree,mshtml=")
    archives = make_archives.ensure_archives(a.cache)
    run_bench.check_tmpfs(1024 * run_bench.MiB)
    folder = os.path.join(a.cache, "bin-win32")
    os.makedirs(folder, exist_ok=True)
    for program in ("qbunzip.exe", "zlib_reference.exe", "limit_reference.exe"):
        shutil.copy2(os.path.join(a.win32, program), folder)
    out = os.path.join(run_bench.TMPFS, "quirebook-wine-bench-%d" % os.getpid())
    logs = os.path.join(a.cache, "logs")
    os.makedirs(logs, exist_ok=True)
    tools = tool_commands(folder)
    subprocess.run(["wineserver", "-p"], check=True)
    results = []
    try:
        for label, path in archives:
            print("timing %s under Wine (%d runs per tool) ..." % (label, a.runs), file=sys.stderr, flush=True)
            results.append((label, run_bench.summarise(run_bench.bench_archive(path, tools, a.runs, out, logs))))
    finally:
        shutil.rmtree(out, ignore_errors=True)
        subprocess.run(["wineserver", "-k"])
    print("%-13s %-7s %9s %9s %9s %8s %8s" % ("tool", "archive", "median s", "/ floor", "/ limit", "min s",
                                              "cpu s"))
    for label, stats in results:
        floor, limit = stats["zlib-ref.exe"][0], stats["limit.exe"][0]
        for name, (wall, cpu, _, fastest) in stats.items():
            print("%-13s %-7s %9.3f %8.2fx %8.2fx %8.3f %8.3f" % (name, label, wall, wall / floor, wall / limit,
                                                             fastest, cpu))


if __name__ == "__main__":
    main()
