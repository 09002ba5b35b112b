"""A code-signed book: a published book signed with osslsigncode and a
certificate made by openssl at test time (a test CA and a code-signing
certificate it issued). The signature verifies against that CA; the signed
book lists as before and plays, although its trailer is no longer at the
end of the file."""
import subprocess

from harness import books

from . import flows, scenario

EXTENSIONS = "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=codeSigning\n"


def run(command, cwd):
    return subprocess.run([str(c) for c in command], cwd=cwd, capture_output=True, timeout=120)


def make_certificates(folder):
    """A test CA and a code-signing key and certificate issued by it; gives
    the failing step's output, or None."""
    (folder / "signing.cnf").write_text(EXTENSIONS)
    steps = [
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key",
         "-out", "ca.crt", "-days", "2", "-subj", "/CN=Quirebook Test CA"],
        ["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key",
         "-out", "signer.csr", "-subj", "/CN=Quirebook Test Publisher"],
        ["openssl", "x509", "-req", "-in", "signer.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
         "-CAcreateserial", "-out", "signer.crt", "-days", "2", "-extfile", "signing.cnf"],
    ]
    for step in steps:
        r = run(step, folder)
        if r.returncode != 0:
            return f"{' '.join(step)}: {r.stderr.decode(errors='replace')}"
    return None


def listing(ctx, exe):
    """What qbpublish --list and qbunzip -l say of a book."""
    qbunzip = ctx.build / "native" / "qbunzip"
    return [run([ctx.qbpublish, "--list", exe], exe.parent), run([qbunzip, "-l", exe], exe.parent)]


@scenario("a code-signed book: the signature verifies, the book lists as before and plays")
def signed_book_plays(ctx, check):
    ctx.set_flash(True)
    book = flows.published(ctx, "Unsigned")
    keys = ctx.scratch("signing")
    problem = make_certificates(keys)
    if not check.true("test certificates made by openssl", problem is None, problem):
        return
    signed = ctx.book("Signed.exe")
    signed.unlink(missing_ok=True)  # osslsigncode writes no file that exists
    r = run(["osslsigncode", "sign", "-certs", "signer.crt", "-key", "signer.key", "-n", "Signed book",
             "-in", book.exe, "-out", signed], keys)
    if not check.true("osslsigncode signed it", r.returncode == 0 and signed.exists(),
                      r.stdout.decode(errors="replace") + r.stderr.decode(errors="replace")):
        return
    data = signed.read_bytes()
    check.true("the signature is after the trailer", data[-books.TRAILER:] != book.exe.read_bytes()[-books.TRAILER:])
    r = run(["osslsigncode", "verify", "-CAfile", "ca.crt", "-in", signed], keys)
    check.true("osslsigncode verify accepts it with the test CA", r.returncode == 0,
               r.stdout.decode(errors="replace")[-600:] + r.stderr.decode(errors="replace"))
    before, after = listing(ctx, book.exe), listing(ctx, signed)
    for tool, b, a in zip(("qbpublish --list", "qbunzip -l"), before, after):
        check.true(f"{tool} reads the signed book", a.returncode == 0, a.stderr.decode(errors="replace"))
        check.eq(f"{tool}: members as before signing",
                 a.stdout.decode(errors="replace").replace("Signed.exe", "BOOK"),
                 b.stdout.decode(errors="replace").replace("Unsigned.exe", "BOOK"))
    flows.play_book(ctx, check, "signed", flows.Book(signed, ctx.wine.win(signed), book.payload))
