"""The benchmark's printout: the table of results and the goals they meet or
miss. results: [(archive label, {tool: (median s, median cpu s, peak RSS MiB,
fastest s)})], qbunzip, the zlib reference (the floor), the libdeflate
whole-member reference (the limit) and bsdtar among the tools."""

# Peak RSS allowed to qbunzip, MiB, by archive label.
RSS_LIMITS = {"mixed": 8.0, "small": 16.0}
RSS_CEILING = 32.0    # on every archive
FLOOR_FACTOR = 1.05   # qbunzip's time over the floor's, at most
BSDTAR_FACTOR = 0.70  # qbunzip's time over bsdtar's, at most
LIMIT_FACTOR = 1.25   # qbunzip's time over the limit's, at most
CALLS_PER_MEMBER = 6  # on the many-files archive
CRC_MB_PER_S = 1500


def print_table(results):
    """One row per tool and archive: its median time over the floor's, the
    limit's and bsdtar's, all timed in the same run."""
    print("%-9s %-7s %9s %9s %9s %9s %8s %8s %9s" % ("tool", "archive", "median s", "/ floor", "/ limit",
                                                     "/ bsdtar", "min s", "cpu s", "peak MiB"))
    for label, stats in results:
        floor, limit, bsdtar = stats["zlib-ref"][0], stats["limit"][0], stats["bsdtar"][0]
        for name, (wall, cpu, rss, fastest) in stats.items():
            print("%-9s %-7s %9.3f %8.2fx %8.2fx %8.2fx %8.3f %8.3f %9.1f" % (
                name, label, wall, wall / floor, wall / limit, wall / bsdtar, fastest, cpu, rss))
    print()


def print_calls(calls):
    """calls: {archive label: {tool: system calls per member or None}}"""
    print("system calls per member (strace -c -f, one untimed run):")
    for label, tools in calls.items():
        print("  %-7s " % label + "  ".join(
            "%s %s" % (name, "-" if n is None else "%.1f" % n) for name, n in tools.items()))
    print()


def goal(ok, text):
    print("  %-4s %s" % ("ok" if ok else "MISS", text))


def print_goals(results, rate, calls):
    print("goals:")
    for label, s in results:
        q, b, z, lim = s["qbunzip"][0], s["bsdtar"][0], s["zlib-ref"][0], s["limit"][0]
        goal(q <= FLOOR_FACTOR * z, "%-5s qbunzip within %.2fx of the zlib floor: %.2fx" % (
            label, FLOOR_FACTOR, q / z))
        goal(q <= BSDTAR_FACTOR * b, "%-5s qbunzip at most %.2fx of bsdtar's time: %.2fx (the limit: %.2fx)" % (
            label, BSDTAR_FACTOR, q / b, lim / b))
        goal(q <= LIMIT_FACTOR * lim, "%-5s qbunzip within %.2fx of the limit: %.2fx" % (
            label, LIMIT_FACTOR, q / lim))
        rss = s["qbunzip"][2]
        limit = min(RSS_LIMITS.get(label, RSS_CEILING), RSS_CEILING)
        goal(rss <= limit, "%-5s qbunzip peak RSS <= %.0f MiB: %.1f MiB" % (label, limit, rss))
    n = calls.get("small", {}).get("qbunzip")
    if n is not None:
        goal(n <= CALLS_PER_MEMBER, "small qbunzip at most %d system calls per member: %.1f" % (
            CALLS_PER_MEMBER, n))
    if rate is not None:
        goal(rate >= CRC_MB_PER_S, "CRC-32 at >= %d MB/s: %.0f MB/s (median)" % (CRC_MB_PER_S, rate))
