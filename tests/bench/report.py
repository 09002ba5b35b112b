"""The benchmark's printout: the table of results and the goals they meet or
miss. results: [(archive label, {tool: (median s, median cpu s, peak RSS MiB,
fastest s)})], qbunzip and the reference among the tools."""

# Peak RSS allowed to qbunzip, MiB, by archive label.
RSS_LIMITS = {"mixed": 8.0, "small": 16.0}
REFERENCE_FACTOR = 1.15
CRC_MB_PER_S = 1500


def print_table(results):
    """ratio: the tool's median time over qbunzip's."""
    print("%-7s %-9s %9s %8s %8s %8s %9s" % ("archive", "tool", "median s", "ratio", "min s", "cpu s",
                                             "peak MiB"))
    for label, stats in results:
        base = stats["qbunzip"][0]
        for name, (wall, cpu, rss, fastest) in stats.items():
            print("%-7s %-9s %9.3f %7.2fx %8.3f %8.3f %9.1f" % (label, name, wall, wall / base, fastest,
                                                            cpu, rss))
    print()


def goal(ok, text):
    print("  %-4s %s" % ("ok" if ok else "MISS", text))


def print_goals(results, rate):
    print("goals:")
    for label, s in results:
        q, b, z = s["qbunzip"][0], s["bsdtar"][0], s["zlib-ref"][0]
        goal(q <= b, "%-5s qbunzip no slower than bsdtar: %.3f s vs %.3f s (%.2fx)" % (label, q, b, q / b))
        goal(q <= REFERENCE_FACTOR * z, "%-5s qbunzip within %.2fx of the zlib reference: %.2fx" % (
            label, REFERENCE_FACTOR, q / z))
        if label in RSS_LIMITS:
            rss = s["qbunzip"][2]
            limit = RSS_LIMITS[label]
            goal(rss <= limit, "%-5s qbunzip peak RSS <= %.0f MiB: %.1f MiB" % (label, limit, rss))
    if rate is not None:
        goal(rate >= CRC_MB_PER_S, "CRC-32 at >= %d MB/s: %.0f MB/s (median)" % (CRC_MB_PER_S, rate))
