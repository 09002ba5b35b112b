"""qbunzip's extraction of one archive against the references' trees: the
run (exit code, trace), the stored times, a second run with -o never."""
import time

import trees
from archive_facts import members, unsupported
from harness import output_lines, run
from tools import ORACLES


def reference_trees(results, case, archive, work):
    refs = {}
    for name in case.oracles:
        with results.check(f"{case.name}/reference-{name}") as c:
            out = work / f"ref-{name}"
            ORACLES[name](archive, out, case.password, case.junk, case.payload_at > 0)
            refs[name] = trees.snapshot(out)
            c.expect(refs[name], f"{name} extracted nothing")
            if case.reference_codepages:
                refs[name] = trees.recode_names(refs[name], case.reference_codepages[name])
    return refs


def check_extraction(results, case, target, archive, work, refs):
    prefix = f"{case.name}/{target.name}"
    out = work / f"qb-{target.name}"
    out.mkdir()
    infos = members(archive)
    got = None
    with results.check(f"{prefix}/extract-run") as c:
        if not c.expect(target.available(), f"{target.program} is not built"):
            return
        p = target.extract(archive, out, case.password, ["-j"] if case.junk else [], case.in_cwd)
        c.extend(run_problems(p, infos))
        got = trees.snapshot(out)
        c.extend(time_problems(got, infos, case.junk))
    if got is None:
        return  # the run itself broke: extract-run failed with the reason
    bad = {i.filename.rstrip("/") for i in unsupported(infos)}
    for name, ref in refs.items():
        with results.check(f"{prefix}/extract-vs-{name}") as c:
            c.extend(trees.differences(got, {k: v for k, v in ref.items() if k not in bad}, name))
    if case.rerun_never:
        with results.check(f"{prefix}/rerun-never-overwrites") as c:
            c.extend(rerun_problems(target, archive, out, infos, got))
    if "unzip" in case.oracles and not bad:
        with results.check(f"{prefix}/print-vs-unzip") as c:
            c.extend(print_problems(target, archive, case.password))


def print_problems(target, archive, password):
    """-p: every member's bytes on standard output, byte for byte as unzip -p
    gives them."""
    pw = ["-P", password] if password else []
    p = run(target.command("-p", *pw, target.path(archive)), ok_codes=None)
    ref = run(["unzip", "-p", *pw, str(archive)], ok_codes=(0, 1))
    problems = [] if p.returncode == 0 else [f"exit code {p.returncode}: {p.stderr[-300:]!r}"]
    if p.stdout != ref.stdout:
        at = next((i for i, (x, y) in enumerate(zip(p.stdout, ref.stdout)) if x != y),
                  min(len(p.stdout), len(ref.stdout)))
        problems.append(f"{len(p.stdout)} bytes, unzip's {len(ref.stdout)}; first difference at {at}")
    return problems


def rerun_problems(target, archive, out, infos, before):
    """-o never over a finished extraction: every file skipped as 'not
    overwritten' (reason 1), exit code 1, the tree as it was."""
    p = target.extract(archive, out, options=["-o", "never"])
    lines = output_lines(p.stdout)
    files = {n for n, i in enumerate(infos) if not i.is_dir()}
    skipped = {int(line.split("\t")[3]) for line in lines if line.startswith("skip\t1\t")}
    problems = [] if p.returncode == 1 else [f"exit code {p.returncode}"]
    if skipped != files:
        problems.append(f"members not skipped as existing: {sorted(files - skipped)}")
    problems += [f"wrote {line}" for line in lines if line.startswith("end\t")]
    return problems + trees.differences(trees.snapshot(out), before, "the first run")


def run_problems(p, infos):
    """Exit code, error lines and the trace: every supported file ends, every
    other one gets message 197 and no end."""
    lines = output_lines(p.stdout)
    skipped = unsupported(infos)
    problems = []
    if p.returncode != (1 if skipped else 0):
        problems.append(f"exit code {p.returncode}; stderr: {p.stderr.decode('latin-1')[-600:]}")
    ended = {int(line.split("\t")[1]) for line in lines if line.startswith("end\t")}
    wanted = {n for n, i in enumerate(infos) if not i.is_dir() and i not in skipped}
    if ended != wanted:
        events = [line for line in lines if not line.startswith(("start\t", "end\t"))]
        problems.append(f"members ended {sorted(ended ^ wanted)} differ from the expected ones;"
                        f" events: {events[:6]}")
    count197 = sum(1 for line in lines if line.startswith("message\t197\t"))
    if count197 != len(skipped):
        problems.append(f"{count197} messages 197 for {len(skipped)} members of unknown method")
    problems += [f"error line: {line}" for line in lines if line.startswith("error\t")]
    return problems


def time_problems(got, infos, junk):
    """Every written file carries its stored DOS time, read as local time."""
    problems = []
    for i in infos:
        node = got.get(i.filename.rsplit("/", 1)[-1] if junk else i.filename)
        if node is None or node.is_dir:
            continue
        want = int(time.mktime(i.date_time + (0, 0, -1)))
        if node.mtime != want:
            problems.append(f"{i.filename}: mtime {node.mtime}, stored time says {want}")
    return problems
