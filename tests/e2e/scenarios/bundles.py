"""The release bundles (./dev dist; ./dev test makes them before this suite)
as a publisher gets them: each unpacked into an empty folder outside the
build tree, where nothing of the build tree can be found, publishes the
sample book with --web-player using only its own programs (the Windows one
with its qbpublish.exe under Wine, the Linux one natively), and the book
plays and turns its pages in headless Chromium. Also what each bundle
holds: one folder, the programs, the emulator, the movie, the README and
the licences, and one version in the file name, --version and the version
resources."""
import shutil
import subprocess
import tempfile
from pathlib import Path

from harness import books, bundles
from harness.chromium import Chromium
from harness.player import Player

from . import flows, reading, scenario, web_flows

PROGRAMS = {"windows": ["qbpublish.exe", "qbunzip.exe", "quirebook.exe"],
            "linux": ["qbpublish", "qbunzip", "quirebook.exe"]}
# Every licence file, and a phrase of the licence it must hold.
LICENCES = {
    "zlib.txt": "Jean-loup Gailly",
    "boost.txt": "Boost Software License - Version 1.0",
    "mingw-w64-runtime.txt": "winpthreads",
    "gcc-runtime-windows.txt": "GCC RUNTIME LIBRARY EXCEPTION",
    "stb.txt": "Sean Barrett",
    "haxe-std.txt": "Permission is hereby granted, free of charge",
    "web-player-LICENSE_APACHE.txt": "Apache License",
    "web-player-LICENSE_MIT.txt": "Permission is hereby granted, free of charge",
}
LINUX_LICENCES = {"gcc-runtime-linux.txt": "GCC RUNTIME LIBRARY EXCEPTION"}
# What the Linux tools may load: the C library and nothing else.
C_LIBRARY = {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"}


def unpacked(ctx, check, kind, into):
    """The bundle unpacked into the folder into; gives its top folder, or None."""
    archive = bundles.archive(ctx.build, ctx.root, kind)
    if not check.true(f"the {kind} bundle exists", archive.is_file(), f"{archive} (./dev dist makes it)"):
        return None, []
    names = bundles.unpack(archive, into)
    return into / f"quirebook-{bundles.version(ctx.root)}", names


def z_path(path: Path):
    """A Unix path as Wine's drive Z: shows it."""
    return "Z:" + str(path).replace("/", "\\")


@scenario("release bundles: one folder quirebook-VERSION, the programs, web-player, movie, README, licences; "
          "the version in the names, --version and the version resources", needs_player=False)
def bundle_contents(ctx, check):
    ver = bundles.version(ctx.root)
    movie = (ctx.root / "samples" / "book" / "main.swf").read_bytes()
    for kind in ("windows", "linux"):
        with tempfile.TemporaryDirectory(prefix="qb-bundle-") as empty:
            top, names = unpacked(ctx, check, kind, Path(empty))
            if not top:
                continue
            check.eq(f"{kind}: top folders", sorted({n.split("/")[0] for n in names}), [top.name])
            for name in PROGRAMS[kind]:
                check.true(f"{kind}: {name}", (top / name).is_file())
            web = sorted(p.name for p in (top / "web-player").iterdir()) if (top / "web-player").is_dir() else []
            check.true(f"{kind}: web-player holds ruffle.js, one .wasm module and the licences",
                       "ruffle.js" in web and sum(n.endswith(".wasm") for n in web) == 1 and
                       any(n.startswith("LICENSE") for n in web), str(web))
            check.eq(f"{kind}: web-player files a browser does not load",
                     [n for n in web if n.endswith((".map", ".md")) or n == "package.json"], [])
            check.true(f"{kind}: movie/main.swf is the built-in movie",
                       (top / "movie" / "main.swf").is_file() and (top / "movie" / "main.swf").read_bytes() == movie)
            readme = (top / "README.txt").read_bytes() if (top / "README.txt").is_file() else b""
            check.true(f"{kind}: README.txt names the version", f"Quirebook {ver}".encode() in readme, readme[:80])
            lone = readme.replace(b"\r\n", b"").count(b"\n")
            if kind == "windows":
                check.eq("windows: README.txt lines that do not end in CR LF", lone, 0)
            else:
                check.eq("linux: README.txt lines ending in CR LF", readme.count(b"\r\n"), 0)
            wanted = dict(LICENCES, **(LINUX_LICENCES if kind == "linux" else {}))
            check.eq(f"{kind}: licence files", sorted(p.name for p in (top / "licenses").glob("*")), sorted(wanted))
            for name, phrase in wanted.items():
                path = top / "licenses" / name
                text = path.read_text(encoding="utf-8", errors="replace") if path.is_file() else ""
                check.true(f"{kind}: {name} holds its licence", phrase in text, text[:120])
            if kind == "windows":
                for name in PROGRAMS[kind]:
                    exe = (top / name).read_bytes()
                    check.eq(f"{name}: version resource", bundles.resource_strings(exe),
                             {"FileVersion": ver, "ProductVersion": ver, "OriginalFilename": name,
                              "ProductName": "Quirebook"})
                    check.eq(f"{name}: version numbers", bundles.fixed_versions(exe), (ver + ".0", ver + ".0"))
            else:
                for name in ("qbpublish", "qbunzip"):
                    r = subprocess.run([str(top / name), "--version"], capture_output=True, text=True, timeout=30)
                    check.eq(f"{name} --version", r.stdout.strip(), f"{name} {ver}")
                    dynamic = subprocess.run(["readelf", "-d", str(top / name)], capture_output=True,
                                             text=True, timeout=30).stdout
                    needed = {line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines()
                              if "(NEEDED)" in line}
                    check.true(f"{name} loads only the C library", needed and needed <= C_LIBRARY, str(needed))


def publish_from_bundle(ctx, check, kind, top, source, out):
    """qbpublish of the bundle, as its user types it: the bundle's player, the
    emulator (and the built-in movie) it finds beside itself. source is
    ("book", BOOKDIR) or ("pages", PAGES). Gives the new book, or None."""
    what, folder = source
    paths = (lambda p: z_path(p)) if kind == "windows" else str
    args = (["--pages", paths(folder)] if what == "pages" else []) + ["--web-player", "--title", web_flows.TITLE,
                                                                      paths(top / "quirebook.exe")]
    args += [paths(folder)] if what == "book" else []
    if kind == "windows":
        r = ctx.wine.run([z_path(top / "qbpublish.exe"), *args, ctx.wine.win(out)], timeout=180)
    else:
        r = subprocess.run([str(top / "qbpublish"), *args, str(out)], capture_output=True, cwd=top.parent,
                           timeout=180)
    if not check.eq(f"{kind} bundle: qbpublish exit code", r.returncode, 0):
        check.fail(r.stderr.decode(errors="replace"))
        return None
    _, payload, _ = books.split(out.read_bytes())
    members = books.stored_members(payload)
    check.true("the book carries the bundle's emulator",
               members.get("quirebook-web\\ruffle.js", (None,))[0] == (top / "web-player" / "ruffle.js").read_bytes())
    if what == "pages":
        check.true("the book's movie is the bundle's built-in movie",
                   members.get("main.swf", (None,))[0] == (top / "movie" / "main.swf").read_bytes())
        order = [members.get(f"content\\pages\\page{n:02d}.png", (None,))[0] == (folder / f"scan{n}.png").read_bytes()
                 for n in range(1, SCANS + 1)]
        check.true("page NN of the book is scanN.png (natural order: scan2 before scan10)", all(order), str(order))
    return flows.Book(out, ctx.wine.win(out), payload)


SCANS = 20   # the sample book's pages, as scan1.png ... scan20.png


def bundle_plays(ctx, check, kind, what):
    ctx.set_flash(False)
    with tempfile.TemporaryDirectory(prefix="qb-bundle-") as empty:
        folder = Path(empty)
        top, _ = unpacked(ctx, check, kind, folder)
        if not top:
            return
        if kind == "windows":
            r = ctx.wine.run([z_path(top / "qbpublish.exe"), "--version"], timeout=60)
            check.eq("qbpublish.exe --version", r.stdout.decode(errors="replace").strip(),
                     f"qbpublish {bundles.version(ctx.root)}")
        sample = ctx.root / "samples" / "book"
        if what == "book":
            source = folder / "My Book"
            shutil.copytree(sample, source)
        else:
            source = folder / "Scanned pages"
            source.mkdir()
            for n in range(1, SCANS + 1):
                shutil.copyfile(sample / "content" / "pages" / f"page{n:02d}.png", source / f"scan{n}.png")
        book = publish_from_bundle(ctx, check, kind, top, (what, source), ctx.book(f"Bundle-{kind}-{what}.exe"))
    if book:
        plays_and_turns(ctx, check, book, f"bundle-{kind}-{what}")


def plays_and_turns(ctx, check, book, name):
    """Played without a control: the page handed to the browser opens in
    Chromium and turns its pages (the cover, pages 2 and 3 after a click on
    its edge, 4 and 5 on the Right key; the web player scenarios read the
    rest), and no request leaves 127.0.0.1."""
    log = web_flows.record_browser(ctx, name)
    player = Player(ctx, book.exe_win, ctx.mock_log(name), env={"QB_BROWSER_LOG": str(log)})
    if check.true("an address handed to the browser",
                  player.wait_until(lambda: web_flows.urls(log), flows.PLAY_TIMEOUT), flows.describe(player)):
        url = web_flows.urls(log)[0]
        with Chromium() as browser:
            reader = reading.open_book(check, browser, url, book.payload)
            if reader and reading.cover(reader) is not None and reading.edge_click(reader) is not None:
                reading.right_key(reader)
            browser.pump()
            requests = list(browser.requests)
        reading.check_requests(check, url, requests)
    flows.close_and_finish(ctx, check, player)


def register_plays():
    programs = {"windows": "its qbpublish.exe under Wine", "linux": "its qbpublish"}
    sources = {"book": "the sample book with --web-player", "pages": "the sample's page images with --pages --web-player"}
    for kind, program in programs.items():
        for what, published in sources.items():
            @scenario(f"no Flash control, the {kind.capitalize()} bundle unpacked into an empty folder: {program} "
                      f"publishes {published}, Chromium plays it and turns pages")
            def plays(ctx, check, kind=kind, what=what):
                bundle_plays(ctx, check, kind, what)


register_plays()
