/*
 * Keeps one folder per process, in which each input becomes an archive and is extracted beside it.
 * For a run, Prepare comes first, then the extraction, then CheckUntouched with the same bytes,
 * and ClearDest before the next extraction. Removal first restores folder permissions and ignores
 * errors, whereas a folder or archive that cannot be written, or a failed check, aborts the
 * process.
 */
#include "FuzzScratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives every folder below Path (and Path itself) its owner's permissions
// back: a folder entry may have taken them away, and a non-root user could
// not empty it then.
void AllowRemoval(const fs::path& Path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder elsewhere is neither walked nor
    // given new permissions.
    if (!fs::is_directory(fs::symlink_status(Path, ec)))
        return;
    // Must come before the listing, which needs read and search permission on this folder.
    fs::permissions(Path, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(Path, ec), end; !ec && it != end; it.increment(ec))
        AllowRemoval(it->path());
}

void RemoveAll(const fs::path& Path) {
    AllowRemoval(Path);
    std::error_code ec;
    fs::remove_all(Path, ec);
}

[[noreturn]] void Fail(const std::string& What) {
    std::fprintf(stderr, "fuzz scratch: %s\n", What.c_str());
    std::abort();
}

} // namespace

FuzzScratch& FuzzScratch::Instance() {
    // Built at the first call. std::abort runs no destructors, so after a failure the folder stays
    // on disk.
    static FuzzScratch scratch;
    return scratch;
}

FuzzScratch::FuzzScratch() {
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = fs::weakly_canonical(tmp && *tmp ? tmp : "/tmp");
    fs::path root = base / ("qbfuzz-" + std::to_string(getpid()));
    // Process ids are reused, so an old folder may bear this name. create_directories returns
    // false for an existing folder, which would end in Fail.
    RemoveAll(root);
    std::error_code ec;
    if (!fs::create_directories(root, ec))
        Fail("cannot create " + root.string());
    FRoot = root.string();
    FArchive = (root / "in.zip").string();
    FDest = (root / "out").string();
}

FuzzScratch::~FuzzScratch() {
    RemoveAll(FRoot);
}

void FuzzScratch::Prepare(const uint8_t* Data, size_t Size) {
    std::error_code ec;
    // Empties the root but keeps the folder itself, since the archive is written straight into it.
    for (fs::directory_iterator it(FRoot, ec), end; !ec && it != end; it.increment(ec))
        RemoveAll(it->path());
    std::ofstream out(FArchive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
    // Write errors may only show when the buffer is flushed, so the stream is checked after that.
    if (!out.flush())
        Fail("cannot write " + FArchive);
}

void FuzzScratch::ClearDest() {
    RemoveAll(FDest);
}

void FuzzScratch::CheckUntouched(const uint8_t* Data, size_t Size) const {
    std::error_code ec;
    for (fs::directory_iterator it(FRoot, ec), end; !ec && it != end; it.increment(ec)) {
        // Entries are spelled as FRoot plus a name, the same way FArchive and FDest were built, so
        // comparing strings is enough. A missing destination folder passes.
        const std::string name = it->path().string();
        if (name != FArchive && name != FDest)
            Fail("found " + name + " beside the destination folder");
    }
    std::ifstream in(FArchive, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An archive that was deleted or cannot be opened reads as empty, so it fails here too unless
    // the input was empty.
    if (bytes != std::string(reinterpret_cast<const char*>(Data), Size))
        Fail("the archive was changed");
}
