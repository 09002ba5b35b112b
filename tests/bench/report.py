"""The benchmark's printout: the table of results and the goals they meet or
miss. results: [(archive label, {tool: (median s, median cpu s, peak RSS MiB,
fastest s)})], qbunzip, the zlib reference (the floor) and bsdtar among the
tools."""

# Peak RSS allowed to qbunzip, MiB, by archive label.
RSS_LIMITS = {"mixed": 8.0, "small": 16.0}
FLOOR_FACTOR = 1.05   # qbunzip's time over the floor's, at most
BSDTAR_FACTOR = 0.85  # qbunzip's time over bsdtar's, at most
CRC_MB_PER_S = 1500


def print_table(results):
    """One row per tool and archive: its median time over the floor's and
    over bsdtar's, both timed in the same run."""
    print("%-9s %-7s %9s %9s %9s %8s %8s %9s" % ("tool", "archive", "median s", "/ floor", "/ bsdtar",
                                                 "min s", "cpu s", "peak MiB"))
    for label, stats in results:
        floor, bsdtar = stats["zlib-ref"][0], stats["bsdtar"][0]
        for name, (wall, cpu, rss, fastest) in stats.items():
            print("%-9s %-7s %9.3f %8.2fx %8.2fx %8.3f %8.3f %9.1f" % (
                name, label, wall, wall / floor, wall / bsdtar, fastest, cpu, rss))
    print()


def goal(ok, text):
    print("  %-4s %s" % ("ok" if ok else "MISS", text))


def print_goals(results, rate):
    print("goals:")
    for label, s in results:
        q, b, z = s["qbunzip"][0], s["bsdtar"][0], s["zlib-ref"][0]
        goal(q <= FLOOR_FACTOR * z, "%-5s qbunzip within %.2fx of the zlib floor: %.2fx" % (
            label, FLOOR_FACTOR, q / z))
        goal(q <= BSDTAR_FACTOR * b, "%-5s qbunzip at most %.2fx of bsdtar's time: %.2fx (the floor: %.2fx)" % (
            label, BSDTAR_FACTOR, q / b, z / b))
        if label in RSS_LIMITS:
            rss = s["qbunzip"][2]
            limit = RSS_LIMITS[label]
            goal(rss <= limit, "%-5s qbunzip peak RSS <= %.0f MiB: %.1f MiB" % (label, limit, rss))
    if rate is not None:
        goal(rate >= CRC_MB_PER_S, "CRC-32 at >= %d MB/s: %.0f MB/s (median)" % (CRC_MB_PER_S, rate))
