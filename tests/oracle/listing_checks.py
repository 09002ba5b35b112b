"""qbunzip -l --tsv of one archive against zipfile's reading of every record
and against the names, sizes, CRCs and offsets zipinfo reports."""
import listing
from harness import output_lines


def check_listing(results, case, target, archive):
    prefix = f"{case.name}/{target.name}"
    lines = None
    with results.check(f"{prefix}/list-records") as c:
        if not c.expect(target.available(), f"{target.program} is not built"):
            return
        p = target.list_tsv(archive)
        c.equal(p.returncode, 0, "exit code")
        lines = output_lines(p.stdout)
        expected = listing.expected_listing(archive, target.held_name, case.payload_at)
        c.extend(listing.line_differences(lines, expected))
    if lines is None:
        return
    with results.check(f"{prefix}/list-vs-zipinfo") as c:
        c.extend(zipinfo_problems(listing.tsv_entries(lines), listing.zipinfo_entries(archive)))


def printable(name):
    return all(" " <= ch <= "~" for ch in name)


def zipinfo_problems(got, want):
    problems = [] if len(got) == len(want) else [f"{len(got)} members, zipinfo has {len(want)}"]
    for n, (g, w) in enumerate(zip(got, want)):
        if not (printable(g[0]) and printable(w[0])):
            g, w = g[1:], w[1:]  # zipinfo shows control characters its own way
        if g != w:
            problems.append(f"member {n}: {g} vs zipinfo {w}")
            if len(problems) > 10:
                break
    return problems
