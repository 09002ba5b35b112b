"""The checks of one encrypted archive: it is what the row says; for every
build of qbunzip the right password gives unzip's tree, a wrong or missing
one leaves no file and exit code 1; no password ever shows in the output."""
import zipfile

import trees
from harness import run
from password_cases import PASSWORD, STORED, WRONG
from tools import unzip_extract


def file_members(archive):
    with zipfile.ZipFile(archive) as z:
        return [(n, i) for n, i in enumerate(z.infolist()) if not i.is_dir()]


def archive_problems(case, archive):
    problems = []
    for _, i in file_members(archive):
        if not i.flag_bits & 0x01:
            problems.append(f"{i.filename}: not encrypted")
        if bool(i.flag_bits & 0x08) != case.descriptors:
            problems.append(f"{i.filename}: flags {i.flag_bits:#06x}, descriptors {case.descriptors}")
        if i.compress_type not in (case.method, STORED):
            problems.append(f"{i.filename}: method {i.compress_type}, expected {case.method}")
    if not any(i.compress_type == case.method for _, i in file_members(archive)):
        problems.append(f"no member uses method {case.method}")
    return problems


def leak_problems(p, *passwords):
    """A password in the output would show it to anyone watching or logging."""
    out = p.stdout + p.stderr
    return [f"the password {pw!r} appears in the output" for pw in passwords
            if pw.encode() in out]


def qbunzip(target, archive, out, *options):
    out.mkdir()
    return run(target.command("--answer", "1", *options, "-d", target.path(out),
                              target.path(archive)), ok_codes=None)


def check_case(results, case, targets, work, trees_):
    work.mkdir(parents=True)
    archive = None
    with results.check(f"{case.name}/archive") as c:
        archive = case.make(work, trees_)
        c.extend(archive_problems(case, archive))
    if archive is None:
        return
    ref = None
    with results.check(f"{case.name}/reference-unzip") as c:
        unzip_extract(archive, work / "ref", PASSWORD)
        ref = trees.snapshot(work / "ref")
        c.expect(any(not n.is_dir for n in ref.values()), "unzip extracted no file")
    for t in targets:
        with results.check(f"{case.name}/{t.name}/right-password") as c:
            if c.expect(t.available(), f"{t.program} is not built"):
                c.extend(right_password_problems(t, archive, work / f"right-{t.name}", ref))
        for label, options in (("wrong-password", ["-P", WRONG]), ("no-password", [])):
            with results.check(f"{case.name}/{t.name}/{label}") as c:
                if c.expect(t.available(), f"{t.program} is not built"):
                    out = work / f"{label}-{t.name}"
                    c.extend(refused_problems(qbunzip(t, archive, out, "--trace", *options),
                                              archive, out))
        with results.check(f"{case.name}/{t.name}/wrong-password-messages") as c:
            if c.expect(t.available(), f"{t.program} is not built"):
                c.extend(message_problems(t, archive, work / f"messages-{t.name}"))


def right_password_problems(target, archive, out, ref):
    p = qbunzip(target, archive, out, "--trace", "-P", PASSWORD)
    problems = [] if p.returncode == 0 else [f"exit code {p.returncode}: {p.stderr[-400:]!r}"]
    lines = p.stdout.decode("latin-1").splitlines()
    problems += [f"unexpected trace line {line!r}" for line in lines
                 if line.split("\t")[0] in ("badpassword", "skip", "badcrc", "error")]
    problems += leak_problems(p, PASSWORD)
    return problems + trees.differences(trees.snapshot(out), ref or {}, "unzip")


def refused_problems(p, archive, out):
    """Every file member with data asked for a password once (no terminal: the
    same one comes back), was skipped for it, and left no file. An empty
    member has nothing to check but the header byte, which a wrong password
    passes one time in 256: it may come out as the (right) empty file."""
    problems = [] if p.returncode == 1 else [f"exit code {p.returncode}, expected 1"]
    lines = p.stdout.decode("latin-1").splitlines()
    members = file_members(archive)
    must = {n for n, i in members if i.file_size}
    asked = [int(line.split("\t")[1]) for line in lines if line.startswith("badpassword\t")]
    if any(line.startswith("badpassword") and len(line.split("\t")) != 2 for line in lines):
        problems.append("a password line carries more than the member's index")
    if sorted(set(asked)) != asked or not must <= set(asked):
        problems.append(f"password asked for {asked[:8]}..., expected once each for {sorted(must)[:8]}...")
    skipped = {int(line.split("\t")[3]) for line in lines
               if line.startswith("skip\t0\t") and len(line.split("\t")) == 4}
    if skipped != set(asked):
        problems.append(f"skipped {sorted(skipped)[:8]}... but asked for {asked[:8]}...")
    names = {i.filename for n, i in members if n in must}
    files = [name for name, node in trees.snapshot(out).items()
             if not node.is_dir and (name in names or node.size)]
    if files:
        problems.append(f"files left behind: {files[:5]}")
    return problems + leak_problems(p, PASSWORD, WRONG)


def message_problems(target, archive, out):
    """Without the trace the skips are reported on standard error, with the
    member's name and the reason but not the password."""
    p = qbunzip(target, archive, out, "-P", WRONG)
    problems = [] if p.returncode == 1 else [f"exit code {p.returncode}, expected 1"]
    err = p.stderr.decode("latin-1")
    count = err.count("(incorrect password)")
    members = file_members(archive)
    least = sum(1 for _, i in members if i.file_size)  # see refused_problems on empty members
    if not least <= count <= len(members):
        problems.append(f"{count} incorrect-password messages for {least} to {len(members)} members")
    return problems + leak_problems(p, PASSWORD, WRONG)
