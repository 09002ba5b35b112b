#!/usr/bin/env python3
"""qbunzip as a person uses it, natively and under Wine, next to unzip where
unzip does the same: archives that are none or are cut short, patterns with
'/' and patterns that match nothing, a disk that fills up, a read-only
destination, Ctrl-C in a 1 GiB member, -t, -p, -x, combined flags, the
overwrite question answered from standard input, methods it cannot read,
names that carry terminal escapes. Prints one line per check, then
"N passed, N failed"."""
import os
import re
import signal
import subprocess
import sys
import zipfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the work tree
sys.path.insert(0, str(Path(__file__).resolve().parent))

import cli_archives as arc  # noqa: E402
from harness import program_image  # noqa: E402
import trees  # noqa: E402
from cli_system import stop_while_writing, tmpfs  # noqa: E402
from password_prompt import Hung, PtyRun  # noqa: E402
from suite import run_suite  # noqa: E402

ORIGINAL = b"the file a member replaces\n"
CLASS_NAME = re.compile(rb"\bE[A-Z][A-Za-z]+:")
ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")  # Wine's console draws text with these


def run(cmd, cwd=None, stdin=None):
    """Without input, standard input is the null device: Wine takes seconds
    to start a program whose input is a pipe or a file."""
    redirect = {"stdin": subprocess.DEVNULL} if stdin is None else {"input": stdin}
    return subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=300, **redirect)


def qb(t, *args, cwd=None, stdin=None):
    return run(t.command(*args), cwd=cwd, stdin=stdin)


def unzip(*args, cwd=None, stdin=None):
    return run(["unzip", *map(str, args)], cwd=cwd, stdin=stdin)


def sep(t):
    return "\\" if t.name == "wine" else "/"


def files(root):
    return {k: v for k, v in trees.snapshot(root).items() if not v.is_dir}


def human_error(c, p, *words):
    """Exit 2, one message that holds every word, no exception class."""
    err = p.stderr
    c.equal(p.returncode, 2, "exit code")
    for w in words:
        c.expect(w.encode() in err, f"{w!r} not in {err[-400:]!r}")
    c.expect(not CLASS_NAME.search(err), f"a class name in {err[-400:]!r}")


# --- the cases: each (c, target, work, a) with a = the shared archives -------

def not_an_archive(c, t, work, a):
    for archive in (a["notzip"], a["cut"]):
        for args in (["-l"], ["-d", t.path(work / "out")]):
            human_error(c, qb(t, *args, t.path(archive)), archive.name, "not a ZIP archive")
        c.expect(unzip("-l", archive).returncode != 0, "unzip took it for an archive")
        tsv = qb(t, "-l", "--tsv", t.path(archive))  # the catalogue as read: empty, exit 0
        c.equal((tsv.returncode, tsv.stdout), (0, b""), "-l --tsv")
    rebuilt = qb(t, "-l", "-i", "bad", t.path(a["cut"]))
    c.equal(rebuilt.returncode, 0, "-i bad exit code")
    c.expect(f"src{sep(t)}sub{sep(t)}b.txt".encode() in rebuilt.stdout, repr(rebuilt.stdout[-300:]))


def pattern_with_slash(c, t, work, a):
    p = qb(t, "-d", t.path(work / "out"), t.path(a["good"]), "src/a.txt")
    c.equal(p.returncode, 0, "exit code")
    unzip(a["good"], "src/a.txt", "-d", work / "ref")
    c.extend(trees.differences(files(work / "out"), files(work / "ref"), "unzip"))
    c.expect(f"src{sep(t)}a.txt".encode() in p.stdout and str(work).encode() not in p.stdout,
             f"not shown relative to the destination: {p.stdout!r}")


def unmatched_pattern(c, t, work, a):
    for i, mode in enumerate(([], ["--trace"])):
        out = work / f"out{i}"
        p = qb(t, *mode, "-d", t.path(out), t.path(a["good"]), "src/a.txt", "no/such")
        c.equal(p.returncode, 1, f"exit code {mode}")
        c.expect(f"no{sep(t)}such".encode() in p.stderr, f"pattern not named: {p.stderr!r}")
        ref = unzip(a["good"], "src/a.txt", "no/such", "-d", work / f"ref{i}")
        c.equal(ref.returncode, 11, "unzip's exit code")
        c.extend(trees.differences(files(out), files(work / f"ref{i}"), "unzip"))
    p = qb(t, "-l", t.path(a["good"]), "src/a.txt", "no/such")
    c.equal(p.returncode, 1, "-l exit code")
    c.expect(f"no{sep(t)}such".encode() in p.stderr and f"src{sep(t)}a.txt".encode() in p.stdout,
             f"-l: {p.stdout!r} {p.stderr!r}")


def disk_full(c, t, work, a):
    mount = work / "small"
    with tmpfs(mount, "size=1m") as refused:
        if refused:
            return refused
        p = qb(t, "-d", t.path(mount), t.path(a["rnd"]))
        human_error(c, p, "rnd.zip", "cannot write rnd.bin: ",
                    "rnd.bin was left incomplete (cut to what was written)")
        if t.name == "native":
            c.expect(b"No space left on device" in p.stderr, repr(p.stderr[-300:]))
        left = mount / "rnd.bin"
        c.expect(left.stat().st_size <= 1 << 20, f"{left.stat().st_size} bytes: not cut")
        # Replacing a file: the new one is written beside it, so the old stays whole.
        left.write_bytes(ORIGINAL)
        # (Windows has freed the space again when the reason is looked for.)
        p = qb(t, "-o", "-d", t.path(mount), t.path(a["rnd"]))
        human_error(c, p, "rnd.zip", "cannot write rnd.bin",
                    "rnd.bin was kept as it was (nothing was replaced)")
        c.expect(b"incomplete" not in p.stderr, f"said to be cut: {p.stderr[-300:]!r}")
        c.equal(sorted(os.listdir(mount)), ["rnd.bin"], "in the folder")
        c.equal(left.read_bytes(), ORIGINAL, "the file it was to replace")
        c.expect(unzip("-o", a["rnd"], "-d", mount).returncode != 0, "unzip reported success")
    return None


def read_only_folder(c, t, work, a):
    mount = work / "ro"
    with tmpfs(mount, "size=1m,ro") as refused:
        if refused:
            return refused
        p = qb(t, "-d", t.path(mount), t.path(a["good"]))
        c.equal(p.returncode, 1, "exit code")
        for name in ("top.bin", "src/a.txt", "src/sub/b.txt"):
            shown = name.replace("/", sep(t))
            c.expect(re.search(re.escape(f"skipped {shown} (cannot create").encode(), p.stderr),
                     f"{name}: {p.stderr!r}")
        if t.name == "native":
            c.expect(b"(cannot create: Read-only file system)" in p.stderr, repr(p.stderr[-300:]))
        c.expect(unzip("-o", a["good"], "-d", mount).returncode != 0, "unzip reported success")
    return None


def interrupted(how, replacing=False):
    """Stopped while the 1 GiB member is written: a new file is cut to what
    was written and named as cut; a file it was to replace (written beside
    it, in ~qb1.tmp) stays as it was, and the line says so."""
    def case(c, t, work, a):
        out = work / "out"
        out.mkdir()
        if replacing:
            (out / arc.BIG_NAME).write_bytes(ORIGINAL)
        growing = out / ("~qb1.tmp" if replacing else arc.BIG_NAME)
        options = ["-o"] if replacing else []
        code, said = stop_while_writing(t.command(*options, "-d", t.path(out), t.path(a["big"])),
                                        growing, how, hold=t.name == "native")
        said = ESCAPES.sub(b"", said)
        c.equal(code, 130, "exit code")
        if replacing:
            # (Wine's console draws the spaces as cursor moves.)
            c.expect(b"kept" in said and b"nothing" in said and arc.BIG_NAME.encode() in said,
                     f"no line says the file was kept: {said[-300:]!r}")
            c.expect(b"incomplete" not in said, f"said to be cut: {said[-300:]!r}")
            c.equal(sorted(os.listdir(out)), [arc.BIG_NAME], "in the folder")
            c.equal((out / arc.BIG_NAME).read_bytes(), ORIGINAL, "the file it was to replace")
            return
        c.expect(b"left" in said and b"incomplete" in said and arc.BIG_NAME.encode() in said,
                 f"no line names the incomplete file: {said[-300:]!r}")
        left = out / arc.BIG_NAME
        size = left.stat().st_size
        c.expect(0 < size < arc.BIG_MIB << 20, f"{size} bytes left: not cut to what was written")
        with open(left, "rb") as f:  # its tail is the member's data, not padding
            f.seek(max(0, size - len(arc.BIG_BLOCK)) // 256 * 256)
            tail = f.read()
        c.expect(tail == arc.BIG_BLOCK[:len(tail)], "the file's tail is not the member's data")
    return case


def test_archive(c, t, work, a):
    cwd = work / "cwd"
    cwd.mkdir()
    p = qb(t, "-t", t.path(a["good"]), cwd=cwd)
    c.equal(p.returncode, 0, "exit code, good archive")
    c.expect(b"No errors detected in 3 members" in p.stdout, repr(p.stdout[-300:]))
    c.equal(unzip("-t", a["good"]).returncode, 0, "unzip's exit code, good archive")
    p = qb(t, "-t", t.path(a["damaged"]), cwd=cwd)
    c.equal(p.returncode, 1, "exit code, damaged archive")
    c.expect(f"src{sep(t)}sub{sep(t)}b.txt: bad CRC".encode() in p.stderr, repr(p.stderr[-300:]))
    c.expect(b"1 of 3 members failed" in p.stdout, repr(p.stdout[-300:]))
    c.expect(unzip("-t", a["damaged"]).returncode != 0, "unzip passed the damaged archive")
    c.equal(list(cwd.iterdir()), [], "written by -t")


def to_stdout(c, t, work, a):
    names = ("top.bin", "src/sub/b.txt")
    p = qb(t, "-p", t.path(a["good"]), *names)
    c.equal(p.returncode, 0, "exit code")
    ref = unzip("-p", a["good"], *names)
    c.expect(p.stdout == ref.stdout, f"{len(p.stdout)} bytes differ from unzip's {len(ref.stdout)}")
    if t.name == "native":  # a reader that stops early; the private folder still goes
        temp = work / "temp"
        temp.mkdir()
        proc = subprocess.Popen(t.command("-p", t.path(a["rnd"])), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                env=dict(os.environ, TMPDIR=str(temp)))
        proc.stdout.read(20)
        proc.stdout.close()
        err = proc.stderr.read()
        c.equal(proc.wait(), 2, "exit code, output closed")
        c.expect(b"cannot write to standard output" in err, repr(err))
        c.equal(list(temp.iterdir()), [], "left in the temporary folder")


def exclude_and_flags(c, t, work, a):
    rows = [  # qbunzip options, unzip options
        (["-x", "src/sub/*"], ["-x", "src/sub/*"]),
        (["-jd", t.path(work / "q1")], ["-j", "-d", work / "r1"]),
    ]
    p = qb(t, "-q", "-d", t.path(work / "q0"), t.path(a["good"]), *rows[0][0])
    c.equal(p.returncode, 0, "-x exit code")
    unzip("-q", a["good"], *rows[0][1], "-d", work / "r0")
    p = qb(t, *rows[1][0], t.path(a["good"]))
    unzip("-q", *rows[1][1][:1], a["good"], *rows[1][1][1:])
    for i in range(2):
        c.extend(trees.differences(files(work / f"q{i}"), files(work / f"r{i}"), f"unzip {rows[i][1]}"))
    before = trees.snapshot(work / "q1")
    for opts, replaced in ((["-n"], False), (["-qo"], True)):
        (work / "q1" / "top.bin").write_bytes(b"old")
        p = qb(t, *opts, "-jd", t.path(work / "q1"), t.path(a["good"]))
        c.equal((work / "q1" / "top.bin").read_bytes() == arc.BINARY, replaced, f"{opts} replaced")
        if replaced:
            c.equal((p.returncode, p.stdout), (0, b""), f"{opts} exit code and output")
    c.extend(trees.differences(trees.snapshot(work / "q1"), before, "the first run"))


OVERWRITE_ROWS = [  # standard input, then which of a, b, c are replaced
    (b"y\nn\nA\n", "a c"),
    (b"N\n", ""),
    (b"n\ny\n", "b"),  # then end of input: c is kept
    (b"r\nz.txt\nN\n", "z"),
]


def overwrite_answers(c, t, work, a):
    with ThreadPoolExecutor(max_workers=len(OVERWRITE_ROWS)) as pool:  # Wine is slow to start on a pipe
        for f in [pool.submit(overwrite_row, c, t, work, a, i) for i in range(len(OVERWRITE_ROWS))]:
            f.result()


def overwrite_row(c, t, work, a, i):
    answers, replaced = OVERWRITE_ROWS[i]
    mine, ref = work / f"q{i}", work / f"r{i}"
    for d in (mine, ref):
        d.mkdir()
        for n in "abc":
            (d / f"{n}.txt").write_bytes(b"old\n")
    p = qb(t, "-d", t.path(mine), t.path(a["ow"]), stdin=answers)
    unzip(a["ow"], "-d", ref, stdin=answers)
    got = sorted(n[0] for n in os.listdir(mine) if (mine / n).read_bytes().startswith(b"new"))
    c.equal(" ".join(got), replaced, f"replaced after {answers!r}")
    c.extend(trees.differences(files(mine), files(ref), f"unzip after {answers!r}"))
    c.expect(p.stderr.count(b"replace a.txt? [y]es, [n]o, [A]ll, [N]one, [r]ename: ") == 1,
             f"question: {p.stderr[:200]!r}")
    c.equal(p.stderr.count(b"end of input"), 1 if i == 2 else 0, f"end of input after {answers!r}")


def listings(c, t, work, a):
    """-l and -v: the table of unzip -l and unzip -v, with the platform's separator."""
    for option in ("-l", "-v"):
        p = qb(t, option, t.path(a["good"]))
        c.equal(p.returncode, 0, f"{option} exit code")
        mine = p.stdout.decode().replace("\r\n", "\n").replace("\\", "/").splitlines()[1:]
        ref = unzip(option, a["good"]).stdout.decode().splitlines()[1:]
        c.equal(mine, ref, f"{option} against unzip {option}")


def wrong_passwords(c, t, work, a):
    """Typed on a terminal: said to be wrong, asked three times, then skipped."""
    term = PtyRun(t.command("-d", t.path(work / "out"), t.path(a["enc"])))
    try:
        at = 0
        for typed in ("wrong1", "wrong2", "wrong3"):
            at = term.wait_for(b"Password for a.txt: ", at)
            term.type(typed)
        code = term.finish()
    except Hung:
        os.kill(term.pid, 9)  # our own child, by its id
        os.waitpid(term.pid, 0)
        raise
    said = term.transcript
    c.equal(code, 1, "exit code")
    c.equal(said.count(b"Password for a.txt: "), 3, "questions")
    c.equal(said.count(b"incorrect password for a.txt"), 2, "said to be wrong before asking again")
    c.expect(b"skipped a.txt (incorrect password)" in said, repr(said[-300:]))
    c.equal(files(work / "out"), {}, "written")


def unsupported_method(c, t, work, a):
    p = qb(t, "-P", "secret", "-d", t.path(work / "out"), t.path(a["aes"]))
    c.equal(p.returncode, 1, "exit code")
    c.expect(b"a.txt (AES encryption is not supported)" in p.stderr, repr(p.stderr[-300:]))
    c.expect(b"password" not in p.stderr, f"taken for a password problem: {p.stderr!r}")
    c.equal(files(work / "out"), {}, "written")


# What must not reach a terminal raw: ESC, BEL, C1 (raw and in UTF-8), the
# bidirectional controls in UTF-8.
RAW_CONTROLS = (b"\x1b", b"\x07", b"\x9b", b"\xc2\x9b", b"\xe2\x80\xae", b"\xe2\x81\xa6")


def raw_controls(shown):
    return [r for r in RAW_CONTROLS if r in shown]


def escaped_names(c, t, work, a):
    for args in (["-l"], ["-v"], ["-d", t.path(work / "out")]):
        p = qb(t, *args, t.path(a["names"]))
        shown = p.stdout + p.stderr
        c.equal(raw_controls(shown), [], f"{args}: raw controls in {shown!r}")
        c.expect(b"two\nlines" not in shown, f"{args}: raw line break in {shown!r}")
        c.expect(b"esc%1B]0;owned%07%1B[2J.txt" in shown, f"{args}: not escaped: {shown!r}")
        if t.name == "native":  # under Wine the names reach the code page 1252 without them
            for name in (b"c1%C2%9B2J.txt", b"bidi%E2%80%AEtxt.exe", b"isolate%E2%81%A6.txt",
                         "caf\u00e9 \u20ac.txt".encode()):
                c.expect(name in shown, f"{args}: {name!r} not in {shown!r}")
    comment = qb(t, "-l", t.path(a["names"])).stdout
    c.expect(b"note %9B2J and %E2%80%AE end" in comment, f"comment: {comment!r}")
    tsv = qb(t, "-l", "--tsv", t.path(a["names"])).stdout  # the machine form, as before
    c.expect(b"\ttwo%0Alines.txt\t" in tsv, repr(tsv))
    # The error line on standard error is a person's in every mode.
    missing = t.path(work / "gone\x1b[2J\u202e.zip")
    for args in ([], ["--trace"], ["-l", "--tsv"]):
        p = qb(t, *args, "-d", t.path(work / "out"), missing)
        c.equal(p.returncode, 2, f"{args}: exit code")
        c.equal(raw_controls(p.stderr), [], f"{args}: raw controls in {p.stderr!r}")
        c.expect(b"gone%1B[2J" in p.stderr, f"{args}: {p.stderr!r}")


def qbpublish(t, *args):
    program = t.program.with_name(t.program.name.replace("qbunzip", "qbpublish"))
    return run([*t.prefix, str(program), *map(str, args)])


def publisher_escapes(c, t, work, a):
    """qbpublish's --list, its --from warnings and its batch lines, on an old
    book whose names carry escapes, and a missing input whose name does."""
    with zipfile.ZipFile(work / "payload.zip", "w") as z:
        z.writestr("main.swf", b"FWS\x0a")
        z.writestr("x\x1b[2Jnostop", b"x")
        z.writestr("\u202eevil.swf", b"x")
    old = work / "old.exe"
    old.write_bytes(program_image(4096) + (work / "payload.zip").read_bytes() + b"%010d" % 4096)
    player = work / "player.exe"
    player.write_bytes(program_image(8192))
    runs = {
        "--list": qbpublish(t, "--list", t.path(old)),
        "--from": qbpublish(t, "--from", t.path(old), t.path(player), t.path(work / "new.exe")),
    }
    (work / "out").mkdir()
    runs["batch"] = qbpublish(t, "--from", t.path(old), t.path(work / "gone\x1b[2J.exe"),
                              "--out-dir", t.path(work / "out"), t.path(player))
    for what, p in runs.items():
        shown = p.stdout + p.stderr
        c.equal(raw_controls(shown), [], f"{what}: raw controls in {shown!r}")
        c.expect(b"x%1B[2Jnostop" in shown or b"gone%1B[2J.exe" in shown, f"{what}: {shown!r}")
    c.expect(b"gone%1B[2J.exe: refused" in runs["batch"].stdout, repr(runs["batch"].stdout))


def digits_at_end(c, t, work, a):
    """Not a book: read as the ZIP it is, as unzip reads it."""
    p = qb(t, "-l", "--tsv", t.path(a["digits"]))
    rows = [line.split(b"\t") for line in p.stdout.splitlines() if line[:1].isdigit()]
    c.equal([r[1] + r[2] for r in rows], [b"first.txt", b"second.txt"], "members listed")
    c.expect(b"second.txt" in unzip("-l", a["digits"]).stdout, "unzip's listing")
    p = qb(t, "-d", t.path(work / "out"), t.path(a["digits"]))
    c.equal(p.returncode, 0, f"exit code ({p.stderr[-300:]!r})")
    c.equal({n: (work / "out" / n).read_bytes() for n in files(work / "out")},
            {"first.txt": b"the first member\n", "second.txt": b"the second member\n"}, "extracted")


# A call that creates, removes or renames: (folder handle or AT_FDCWD or "", path).
CREATES = re.compile(r'^\d+ +(?:openat\((\w+), "([^"]*)".*O_CREAT|(?:mkdir|creat|unlink|rename)\(()"([^"]*)"|'
                     r'(?:mkdirat|unlinkat|renameat2?)\((\w+), "([^"]*)")')


def book_in_place(c, t, work, a):
    """A book executable is read where its payload lies: listing, testing,
    printing and extracting it create no file but the extracted ones (the
    system calls that create, remove or rename, traced)."""
    book = work / "book.exe"
    book.write_bytes(program_image(4000) + a["good"].read_bytes() + b"%010d" % 4000)
    for args in (["-l"], ["-t"], ["-p"], ["-d", str(work / "out")]):
        log = work / "trace.log"
        p = run(["strace", "-f", "-qq", "-o", str(log), "-e",
                 "trace=open,openat,creat,mkdir,mkdirat,unlink,unlinkat,rename,renameat,renameat2",
                 *t.command(*args, str(book))], stdin=None)
        c.equal(p.returncode, 0, f"{args}: exit code ({p.stderr[-300:]!r})")
        made = [[g for g in m.groups() if g is not None]
                for m in map(CREATES.match, log.read_text().splitlines()) if m]
        # Extraction walks the destination's folders by handle: names relative
        # to a folder handle lie below it.
        outside = [path for at, path in made
                   if not (args[0] == "-d" and ((path + "/").startswith(str(work / "out") + "/")
                                                or (at.isdigit() and not path.startswith("/"))))]
        c.equal(outside, [], f"{args}: files made outside the destination")
    c.equal(unzip("-d", work / "ref", a["good"]).returncode, 0, "unzip on the plain archive")
    c.equal({n: (work / "out" / n).read_bytes() for n in files(work / "out")},
            {n: (work / "ref" / n).read_bytes() for n in files(work / "ref")}, "extracted")


def book_into_closed_pipe(c, t, work, a):
    """A book's listing into a pipe whose reader has gone ("| head"): the
    program ends by SIGPIPE as before and leaves nothing in the temporary
    folder (the payload is read in place). The listing is longer than the
    output buffer, so the signal comes in the middle of the run."""
    many = work / "many.zip"
    with zipfile.ZipFile(many, "w") as z:
        for i in range(400):
            z.writestr("member-%04d.txt" % i, b"x")
    book = work / "book.exe"
    book.write_bytes(program_image(4096) + many.read_bytes() + b"%010d" % 4096)
    tmp = work / "tmp"
    tmp.mkdir()
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        p = subprocess.run(t.command("-l", t.path(book)), stdin=subprocess.DEVNULL, stdout=write_end,
                           stderr=subprocess.PIPE, env=dict(os.environ, TMPDIR=str(tmp)), timeout=60)
    finally:
        os.close(write_end)
    c.equal(p.returncode, -signal.SIGPIPE, "ended by")
    c.equal(sorted(os.listdir(tmp)), [], "left in the temporary folder")


CASES = {
    "not-an-archive": not_an_archive,
    "listings": listings,
    "pattern-with-slash": pattern_with_slash,
    "unmatched-pattern": unmatched_pattern,
    "disk-full": disk_full,
    "read-only-folder": read_only_folder,
    "ctrl-c-in-1gib-member": interrupted("ctrl-c"),
    "ctrl-c-replacing-with-1gib-member": interrupted("ctrl-c", replacing=True),
    "test": test_archive,
    "to-standard-output": to_stdout,
    "exclude-and-combined-flags": exclude_and_flags,
    "overwrite-answers-from-stdin": overwrite_answers,
    "unsupported-method": unsupported_method,
    "escaped-names": escaped_names,
    "zip-ending-in-digits": digits_at_end,
    "publisher-escapes": publisher_escapes,
}
# A pseudo-terminal reaches a Windows program under Wine only through Wine's
# console, which draws text with escapes; the password prompt is checked natively.
NATIVE_ONLY = {"sigterm-in-1gib-member": interrupted("sigterm"), "wrong-passwords": wrong_passwords,
               "book-read-in-place": book_in_place,
               "book-listing-into-closed-pipe": book_into_closed_pipe}


def make_archives(scratch):
    work = scratch / "archives"
    work.mkdir()
    good = arc.good(work)
    return {"good": good, "damaged": arc.damaged(work, good), "cut": arc.cut(work, good),
            "notzip": arc.not_zip(work), "rnd": arc.random_member(work, 3 << 20),
            "big": arc.big(work), "aes": arc.aes(work), "names": arc.hostile_names(work),
            "ow": arc.overwrite(work), "enc": arc.encrypted(work),
            "digits": arc.digits_at_end(work)}


def check_one(results, label, fn, t, work, archives):
    work.mkdir(parents=True)
    skipped = []
    with results.check(label) as c:
        if c.expect(t.available(), f"{t.program} is not built"):
            skipped.append(fn(c, t, work, archives))
    if skipped and skipped[0]:  # a machine that refuses the setup: said, not counted
        results.checks.remove(c)
        print(f"skip {label}: {skipped[0]}")


def check_all(args, results, targets, scratch):
    archives = make_archives(scratch)
    with ThreadPoolExecutor(max_workers=max(4, args.jobs)) as pool:
        futures = []
        for t in targets:
            for name, fn in dict(CASES, **(NATIVE_ONLY if t.name == "native" else {})).items():
                label = f"{t.name}/{name}"
                if args.filter in label:
                    futures.append(pool.submit(check_one, results, label, fn, t,
                                               scratch / t.name / name, archives))
        for f in futures:
            f.result()


if __name__ == "__main__":
    sys.exit(run_suite(__doc__, "qb-cli-", check_all))
