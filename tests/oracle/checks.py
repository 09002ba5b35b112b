"""The checks of one case: the archive is what the row says, then for every
build of qbunzip its extraction and its listing against the references."""
from archive_facts import members
from extraction_checks import check_extraction, reference_trees
from listing_checks import check_listing


def archive_problems(case, archive):
    infos = members(archive)
    data = archive.read_bytes()
    found = {i.compress_type for i in infos if not i.is_dir()}
    problems = [f"no member uses method {m} (has {sorted(found)})"
                for m in case.methods if m not in found]
    if case.flags and not any(i.flag_bits & case.flags == case.flags for i in infos):
        problems.append(f"no member has flags {case.flags:#x}")
    if case.zip64 and (b"PK\x06\x06" not in data or b"PK\x06\x07" not in data):
        problems.append("no Zip64 end record")
    return problems


def check_case(results, case, targets, work, trees_):
    work.mkdir(parents=True)
    archive = None
    with results.check(f"{case.name}/archive") as c:
        archive = case.make(work, trees_)
        c.extend(archive_problems(case, archive))
    if archive is None:
        return
    refs = reference_trees(results, case, archive, work) if case.extract else {}
    for t in targets:
        if case.extract:
            check_extraction(results, case, t, archive, work, refs)
        check_listing(results, case, t, archive)
