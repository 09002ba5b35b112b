// A member's output file: created new, or beside the file it replaces and
// renamed over it only once the member passed; attributes on the open file;
// a failed member's file discarded.
#include "unzip/UnZipper.h"

#include "base/Os.h"
#include "unzip/ZipFormat.h"

#include <string>

// Writes the member to FName. A file that is there already is replaced only
// by a member that passed: the member goes to a new file beside it, which
// takes its name at the end; otherwise the old file stays as it was.
void TUnZipper::WriteMember(const std::string& FName, int32_t Index) {
    const int32_t existing = PlaceAttributes(FName);
    FRun.PlaceName.clear(); // the member's file changes what stands there
    const bool replacing = existing >= 0 && !(existing & (Os::faDirectory | Os::faReparsePoint));
    if (replacing && (existing & Os::faReadOnly) && !ReplaceReadOnly) {
        SkipMember(skipCannotCreate, FName, Index);
        return;
    }
    std::string target = FName;
    std::unique_ptr<TLFNFileStream> out;
    if (!(replacing ? CreateBeside(FName, target, out) : CreateOutput(FName, out))) {
        SkipMember(skipCannotCreate, FName, Index);
        return;
    }
    bool passed = false;
    try {
        passed = MemberPassed(DecodeMember(out));
    } catch (...) {
        if (replacing)
            Os::DeleteFile(target); // the file it was to replace stays
        throw;
    }
    if (passed && RetainAttributes)
        ApplyAttributes(out->Handle(), target);
    out.reset();
    FRun.Output = nullptr;
    if (passed && replacing && !TakePlace(target, FName, existing)) {
        Discard(target);
        SkipMember(skipCannotCreate, FName, Index);
        return;
    }
    if (passed) {
        JudgeMember(FName, Index, true);
        return;
    }
    try {
        JudgeMember(FName, Index, false);
    } catch (...) {
        if (replacing)
            Discard(target); // a handler ended the run: no stray file beside the old one
        throw;
    }
    Discard(target);
}

// Creates the output file at its final size. It is always a new file: what
// stands at the name, a link that points nowhere included, is never opened.
// A file that was created but cannot take the stated size goes again: left
// empty, it would look like an extracted member.
bool TUnZipper::CreateOutput(const std::string& FName, std::unique_ptr<TLFNFileStream>& Out) {
    bool created = false;
    try {
        Out = std::make_unique<TLFNFileStream>(FName, fmCreateNew, FlushFilesOnClose, BufferSize);
        created = true;
        Out->Reserve(FRun.Entry->UncompressedSize64());
        return true;
    } catch (const Exception&) {
        Out.reset();
        if (created)
            Os::DeleteFile(FName);
        return false;
    }
}

// The output for a member that replaces FName: a new file beside it, under a
// name no file has yet (Target).
bool TUnZipper::CreateBeside(const std::string& FName, std::string& Target,
                             std::unique_ptr<TLFNFileStream>& Out) {
    const std::string folder = FName.substr(0, FName.rfind('\\') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        Target = folder + "~qb" + std::to_string(++FRun.TempNames) + ".tmp";
        if (CreateOutput(Target, Out))
            return true;
        // Taken when something stands there. The system's last error cannot
        // tell: raising and catching the exception may have changed it.
        if (Os::FileGetAttr(Target) < 0)
            return false;
    }
    return false;
}

// Renames the passed member's file over the one it replaces, whose
// attributes (Existing) are put back when that fails. Windows renames over
// no read-only file: the attribute goes first, as ReplaceReadOnly allowed.
bool TUnZipper::TakePlace(const std::string& Target, const std::string& FName, int32_t Existing) {
    if (Existing & Os::faReadOnly)
        Os::FileSetAttr(FName, uint32_t(Existing & ~Os::faReadOnly));
    if (Os::RenameFile(Target, FName))
        return true;
    if (Existing & Os::faReadOnly)
        Os::FileSetAttr(FName, uint32_t(Existing));
    return false;
}

// Deletes a member's file that did not pass (a failure to delete is ignored).
void TUnZipper::Discard(const std::string& FName) {
    if (!Os::DeleteFile(FName)) {
        Os::FileSetAttr(FName, Os::faArchive); // stored attributes may have made it read-only
        Os::DeleteFile(FName);
    }
}

// A Unix mode stands in the high half of the attributes of an entry made on Unix.
bool TUnZipper::HasUnixMode(const TZipHeaderInfo& E) {
    return (E.VersionMadeBy >> 8) == ZipFormat::Host::Unix && (E.ExternalAttributes >> 16) != 0;
}

// On the open file: its attributes cannot reach anything else.
void TUnZipper::ApplyAttributes(Os::FileHandle H, const std::string& FName) {
    const TZipHeaderInfo& e = *FRun.Entry;
    Os::FileSetAttr(H, FName, e.ExternalAttributes, HasUnixMode(e));
}
