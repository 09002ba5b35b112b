"""The application manifest Windows reads before it runs a program: every
built program carries one, and so does every book (the player's image is
its start), a book named setup.exe included, which a system with UAC would
otherwise take for an installer and start with an elevation prompt."""
import xml.etree.ElementTree as ET

from harness import pe

from . import flows, scenario

ASM1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
DPI_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
DPI_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "10 and 11",
}


def check_manifest(check, what, data):
    manifests = [r for r in pe.resources(data) if r[0] == pe.RT_MANIFEST]
    if not check.eq(f"{what}: manifest resources (type 24, name 1)", [(r[0], r[1]) for r in manifests],
                    [(pe.RT_MANIFEST, 1)]):
        return
    try:
        root = ET.fromstring(manifests[0][3])
    except ET.ParseError as e:
        check.fail(f"{what}: the manifest is no well-formed XML: {e}")
        return
    check.eq(f"{what}: root element", root.tag, ASM1 + "assembly")
    level = root.find(f"{ASM3}trustInfo/{ASM3}security/{ASM3}requestedPrivileges/{ASM3}requestedExecutionLevel")
    check.eq(f"{what}: requested execution level",
             None if level is None else (level.get("level"), level.get("uiAccess")), ("asInvoker", "false"))
    systems = [e.get("Id") for e in root.iter(COMPAT + "supportedOS")]
    check.eq(f"{what}: supported systems", sorted(SUPPORTED_OS.get(s, s) for s in systems),
             sorted(SUPPORTED_OS.values()))
    settings = root.find(f"{ASM3}application/{ASM3}windowsSettings")
    aware = settings.find(DPI_2005 + "dpiAware") if settings is not None else None
    awareness = settings.find(DPI_2016 + "dpiAwareness") if settings is not None else None
    check.eq(f"{what}: dpiAware", None if aware is None else aware.text.strip(), "true/pm")
    check.eq(f"{what}: dpiAwareness",
             None if awareness is None else [a.strip() for a in awareness.text.split(",")],
             ["PerMonitorV2", "PerMonitor"])
    controls = [a.attrib for a in root.iter(ASM1 + "assemblyIdentity")
                if a.get("name") == "Microsoft.Windows.Common-Controls"]
    check.eq(f"{what}: common controls", [(c.get("version"), c.get("publicKeyToken")) for c in controls],
             [("6.0.0.0", "6595b64144ccf1df")])


@scenario("every program and a book named setup.exe carry the manifest: asInvoker, systems, DPI, controls 6")
def manifests(ctx, check):
    for name in ("quirebook.exe", "qbpublish.exe", "qbunzip.exe", "unit_tests.exe"):
        path = ctx.build / "win32" / name
        if check.true(f"{name} built", path.exists(), str(path)):
            check_manifest(check, name, path.read_bytes())
    book = flows.published(ctx, "setup")
    check.eq("the book's name", book.exe.name, "setup.exe")
    check_manifest(check, "setup.exe", book.exe.read_bytes())
