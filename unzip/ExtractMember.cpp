// One member from its catalogue entry to a finished file: destination,
// folders, password check, overwrite policy, output file, decoding, time
// stamp, attributes and the CRC judgement. Below the destination folder
// nothing is written or changed through a link, and a file that a member
// replaces keeps its place until the member has passed its check.
#include "unzip/UnZipper.h"

#include "base/DateTime.h"
#include "base/Os.h"
#include "base/Strings.h"
#include "unzip/Percent.h"
#include "unzip/ZipFormat.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A folder component that Windows would resolve to the parent: "..", and the
// same with trailing dots or spaces, which Windows strips from names. What
// follows a ':' names a stream of it: NTFS takes '..:$I30:$INDEX_ALLOCATION'
// for the parent's index, so only the part before the ':' counts.
bool IsParentComponent(const std::string& component) {
    const std::string c = component.substr(0, component.find(':'));
    size_t dots = 0;
    for (char ch : c) {
        if (ch == '.')
            ++dots;
        else if (ch != ' ')
            return false;
    }
    return dots >= 2 && c.compare(0, 2, "..") == 0;
}

// A name Windows opens as a device in every folder: CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, CONIN$, CONOUT$, in any letter case, also with an extension
// or a stream after it and with spaces before those, which Windows drops.
// Refused on every system, so that an archive extracts alike everywhere.
bool IsDeviceName(const std::string& component) {
    std::string c = component.substr(0, component.find_first_of(".:"));
    while (!c.empty() && c.back() == ' ')
        c.pop_back();
    for (char& ch : c)
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
    if (c == "CON" || c == "PRN" || c == "AUX" || c == "NUL" || c == "CONIN$" || c == "CONOUT$")
        return true;
    return c.size() == 4 && (c.compare(0, 3, "COM") == 0 || c.compare(0, 3, "LPT") == 0) &&
           c[3] >= '1' && c[3] <= '9';
}

// A folder component that leads out of the destination or to a device.
bool HasRefusedComponent(const std::string& folder) {
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = folder.find('\\', start);
        if (end == std::string::npos)
            end = folder.size();
        const std::string component = folder.substr(start, end - start);
        if (IsParentComponent(component) || IsDeviceName(component))
            return true;
        start = end + 1;
    }
    return false;
}

// Where the member's encryption header or data begins: behind its local
// header, in the part that holds that header.
// Clamped: a hostile Zip64 offset may lie near 2^63, and a seek there fails.
int64_t LocalHeaderEnd(const TZipHeaderInfo& e, const uint8_t* LocalHeader) {
    return ClampedSum(e.RelativeOffset64(), 30 + ZipFormat::Get16(LocalHeader + 26) +
                                                ZipFormat::Get16(LocalHeader + 28));
}

} // namespace

void TUnZipper::ExtractMember(int32_t Index) {
    FRun.Repeat = false;
    FCurrentEntry = std::make_unique<TZipHeaderInfo>();
    FCurrentEntry->OEMConvertMode = OEMConvert;
    FCurrentEntry->Assign(FSortedView->Entry(Index));
    TZipHeaderInfo& e = *FCurrentEntry;
    // A negative stated size (a hostile Zip64 value) means no data; the
    // counts taken from it below would overflow near -2^63.
    if (e.CompressedSize64() < 0)
        e.SetCompressedSize64(0);
    const std::string storedPath = e.Directory() + e.FileName();

    if (!e.FileName().empty()) {
        if (FEndCentral.DiskNumber() != 0 && uint32_t(FCurrentDisk) != e.DiskNumberStart32())
            OpenPart(int32_t(e.DiskNumberStart32()) + 1);
        std::memset(FLocalHeader, 0, sizeof FLocalHeader);
        FArchiveStream->Seek(e.RelativeOffset64(), soBeginning);
        FArchiveStream->Read(FLocalHeader, sizeof FLocalHeader);
        SkipArchiveBytes(int64_t(ZipFormat::Get16(FLocalHeader + 26)) +
                         ZipFormat::Get16(FLocalHeader + 28));
    }
    std::string folder;
    if (!DestinationFolder(folder)) {
        SkipMember(skipCannotCreate, storedPath, Index);
        return;
    }
    if (e.FileName().empty()) {
        ExtractFolderEntry(folder, Index);
        return;
    }
    std::string fname = folder + e.FileName();
    bool skip = false;
    if (OnStartUnZip)
        OnStartUnZip(this, Index, fname, skip);
    if (skip)
        return;
    if (!PreparePlace(fname, true)) {
        SkipMember(skipCannotCreate, fname, Index);
        return;
    }
    if (e.IsEncrypted() && !PasswordAccepted(Index))
        return;
    FEngine.CompressedLeft = e.CompressedSize64();
    FEngine.UncompressedSize = e.UncompressedSize64();
    const std::string offered = fname;
    if (!MayOverwrite(fname, Index))
        return;
    // A name the overwrite question redirected to meets the same rule.
    if (fname != offered && !PreparePlace(fname, false)) {
        SkipMember(skipCannotCreate, fname, Index);
        return;
    }
    WriteMember(fname, Index);
}

// A folder entry counts when its folder is there afterwards. Its attributes
// go only onto a folder this run made: never onto the destination folder
// itself (an entry named '', '/', './' or 'C:'), nor onto a folder that was
// there before. A link or a file in its way skips it as not creatable.
void TUnZipper::ExtractFolderEntry(const std::string& Folder, int32_t Index) {
    const std::string path = ExcludeTrailingBackslash(Folder);
    const Os::FolderWalk walk = Os::WalkFolders(FDestDir, Folder.substr(FDestDir.size() + 1), true);
    FRun.CreatedFolders.insert(walk.created.begin(), walk.created.end());
    if (walk.end == Os::weFolder && walk.depth == 0)
        return;
    if (walk.end != Os::weFolder) {
        SkipMember(skipCannotCreate, path, Index);
        return;
    }
    const TZipHeaderInfo& e = *FCurrentEntry;
    if (RetainAttributes && FRun.CreatedFolders.count(walk.reached) != 0)
        Os::FileSetAttr(path, e.ExternalAttributes, HasUnixMode(e));
    ++FRun.WrittenCount;
}

// Makes the folders of FName (when Create is set) and checks its way: false
// when a link or a file stands where a folder of it belongs below the
// destination folder, or a link where the file goes. A place a handler chose
// outside the destination folder is the caller's: its folders are made as
// they are named.
bool TUnZipper::PreparePlace(const std::string& FName, bool Create) {
    const std::string prefix = FDestDir + "\\";
    const size_t cut = FName.rfind('\\');
    if (cut == std::string::npos || cut + 1 < prefix.size() ||
        FName.compare(0, prefix.size(), prefix) != 0) {
        const std::string parent = ExtractFilePath(FName);
        if (Create && !parent.empty() && !Os::DirectoryExists(ExcludeTrailingBackslash(parent)))
            MakeFolders(parent);
        return true;
    }
    const std::string rel = cut < prefix.size() ? std::string() : FName.substr(prefix.size(), cut - prefix.size());
    const Os::FolderWalk walk = Os::WalkFolders(FDestDir, rel, Create);
    FRun.CreatedFolders.insert(walk.created.begin(), walk.created.end());
    if (walk.end == Os::weLink || walk.end == Os::weNotFolder)
        return false;
    const int32_t attr = Os::FileGetAttr(FName);
    return attr < 0 || !(attr & Os::faReparsePoint);
}

// Writes the member to FName. A file that is there already is replaced only
// by a member that passed: the member goes to a new file beside it, which
// takes its name at the end; otherwise the old file stays as it was.
void TUnZipper::WriteMember(const std::string& FName, int32_t Index) {
    const int32_t existing = Os::FileGetAttr(FName);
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
        passed = MemberPassed(DecodeMember(target, out));
    } catch (...) {
        if (replacing)
            Os::DeleteFile(target); // the file it was to replace stays
        throw;
    }
    if (passed && RetainAttributes)
        ApplyAttributes(out->Handle(), target);
    out.reset();
    FEngine.Output = nullptr;
    if (passed && replacing && !TakePlace(target, FName, existing)) {
        Discard(target);
        SkipMember(skipCannotCreate, FName, Index);
        return;
    }
    JudgeMember(FName, Index, passed);
    if (!passed)
        Discard(target);
}

// Steps over the local name and extra field by reading: a seek would drop the
// buffered bytes, which usually hold the member's data already.
void TUnZipper::SkipArchiveBytes(int64_t Count) {
    while (Count > 0) {
        int32_t n = int32_t(std::min<int64_t>(Count, InputBufferSize));
        int32_t got = FArchiveStream->Read(FInputBuffer.get(), n);
        if (got <= 0)
            return;
        Count -= got;
    }
}

void TUnZipper::SkipMember(TSkipReason Reason, const std::string& FName, int32_t Index) {
    if (OnSkippingFile)
        OnSkippingFile(this, Reason, FName, Index, FRun.Retry);
    FRun.TotalUncompressed =
        ClampedDifference(FRun.TotalUncompressed, FCurrentEntry->UncompressedSize64());
}

// The encryption header check with the OnBadPassword retries; false when the
// member was given up.
bool TUnZipper::PasswordAccepted(int32_t Index) {
    TZipHeaderInfo& e = *FCurrentEntry;
    const uint8_t expected = e.HasDataDescriptor() ? uint8_t(e.ModDateTime >> 8)
                                                   : uint8_t(e.CRC32 >> 24);
    for (;;) {
        if (ReadHeaderCheck() == expected)
            return true;
        std::string offered = FPassword;
        if (OnBadPassword)
            OnBadPassword(this, Index, offered);
        if (!OnBadPassword || offered == FPassword) {
            SkipMember(skipBadPassword, e.Directory() + e.FileName(), Index);
            return false;
        }
        FPassword = offered;
        // Back to the header, in the part that holds the local header: the
        // header may have run into the next part.
        if (FEndCentral.DiskNumber() != 0 && uint32_t(FCurrentDisk) != e.DiskNumberStart32())
            OpenPart(int32_t(e.DiskNumberStart32()) + 1);
        FArchiveStream->Seek(LocalHeaderEnd(e, FLocalHeader), soBeginning);
        e.SetCompressedSize64(e.CompressedSize64() + 12);
    }
}

// The overwrite policy for a destination that exists; false when the member
// was skipped.
bool TUnZipper::MayOverwrite(std::string& FName, int32_t Index) {
    if (OverwriteMode == Always || !Os::FileExists(FName))
        return true;
    const TZipHeaderInfo& e = *FCurrentEntry;
    bool overwrite = false;
    switch (OverwriteMode) {
    case Prompt:
        if (OnPromptForOverwrite) {
            OnPromptForOverwrite(this, overwrite, Index, FName);
        } else {
            std::string text = ZipMessage::ReplaceFileText1 + e.FileName() +
                               ZipMessage::ReplaceFileText2;
            text = text.substr(0, 300);
            overwrite = HandleMessage(ZipMessage::ReplaceFile, text,
                                      ZipMessage::ReplaceFileCaption, Os::mbYesNo) == Os::idYes;
        }
        break;
    case ifNewer:
    case ifOlder: {
        TDateTime member = FileDateToDateTime(SanitizeDosDateTime(e.ModDateTime));
        int64_t age = Os::FileAge(FName);
        // No MS-DOS time (0: before 1980, as reproducible builds date files)
        // compares as the oldest time instead of failing the conversion.
        TDateTime existing = age > 0 ? FileDateToDateTime(uint32_t(age)) : 0;
        overwrite = OverwriteMode == ifNewer ? member > existing : member < existing;
        break;
    }
    default: break;
    }
    if (!overwrite)
        SkipMember(skipNotOverwritten, FName, Index);
    return overwrite;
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
        Out->SetSize(FCurrentEntry->UncompressedSize64());
        Out->SetPosition(0);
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
        const uint32_t error = Os::LastError();
        if (error != Os::errAlreadyExists && error != Os::errFileExists)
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

// Decodes the member into Out, which stays open unless an exception ends the
// run; true when the handler ran to its end.
bool TUnZipper::DecodeMember(const std::string&, std::unique_ptr<TLFNFileStream>& Out) {
    TZipHeaderInfo& e = *FCurrentEntry;
    FEngine = EngineState();
    FEngine.CompressedLeft = e.CompressedSize64();
    FEngine.UncompressedSize = e.UncompressedSize64();
    FEngine.InPtr = FInputBuffer.get();
    FEngine.OutPtr = FOutputBuffer.get();
    FEngine.Archive = FArchiveStream.get();
    FEngine.Output = Out.get();
    FRunningCRC = 0xFFFFFFFF;
    bool completed = false;
    try {
        // An encryption header that ran over the end of the part has left the
        // stream at the data, in the next part.
        if (FEndCentral.DiskNumber() == 0 || uint32_t(FCurrentDisk) == e.DiskNumberStart32())
            FArchiveStream->Seek(
                ClampedSum(LocalHeaderEnd(e, FLocalHeader), e.IsEncrypted() ? 12 : 0),
                soBeginning);
        switch (e.CompressionMethod) {
        case 0: CopyStored(); break;
        case 1: UnshrinkMember(); break;
        case 2:
        case 3:
        case 4:
        case 5: UnreduceMember(); break;
        case 6: ExplodeMember(); break;
        case 8: InflateMember(); break;
        default:
            HandleMessage(ZipMessage::UnknownMethod, ZipMessage::UnknownMethodText,
                          ZipMessage::UnknownMethodCaption, Os::mbOk);
            break;
        }
        completed = true;
    } catch (const EBiggerThanUncompressed&) {
        completed = false; // judged by its CRC below
    } catch (const EDataExhausted&) {
        completed = false; // the same
    } catch (const EZCompressionError&) {
        // Data decrypted with wrong keys is garbage to the inflater: for an
        // encrypted member that is a failed password check, not a broken archive.
        if (!e.IsEncrypted()) {
            CutAndClose(Out);
            throw;
        }
        completed = false;
    } catch (...) {
        CutAndClose(Out);
        throw;
    }
    if (completed) {
        // The time goes on through the open file once its last bytes are out:
        // the same result as opening it again, without a second open.
        if (Out->State() == TS_BufferStream::bsWriting)
            Out->DrainBuffer();
        Os::FileSetDate(Out->Handle(), SanitizeDosDateTime(e.ModDateTime));
    }
    return completed;
}

// The run ends: the file stays, cut to what was really written so that its
// stated size does not make it look complete.
void TUnZipper::CutAndClose(std::unique_ptr<TLFNFileStream>& Out) {
    try {
        if (Out->State() == TS_BufferStream::bsWriting)
            Out->DrainBuffer(); // pending bytes first, or they would land past the cut
        Out->SetSize(FEngine.BytesWritten);
    } catch (...) {
    }
    Out.reset();
    FEngine.Output = nullptr;
}

// A Unix mode stands in the high half of the attributes of an entry made on Unix.
bool TUnZipper::HasUnixMode(const TZipHeaderInfo& E) {
    return (E.VersionMadeBy >> 8) == 3 && (E.ExternalAttributes >> 16) != 0;
}

// On the open file: its attributes cannot reach anything else.
void TUnZipper::ApplyAttributes(Os::FileHandle H, const std::string& FName) {
    const TZipHeaderInfo& e = *FCurrentEntry;
    Os::FileSetAttr(H, FName, e.ExternalAttributes, HasUnixMode(e));
}

// The CRC check. A member whose decoded length differs from its stated
// size fails as well: its file would hold padding the archive never had. So
// does one whose decoding did not run to its end (Decoded false): data that
// overran the stated size or broke off may have flushed exactly the stated
// size with a CRC made to match.
bool TUnZipper::MemberPassed(bool Decoded) {
    const TZipHeaderInfo& e = *FCurrentEntry;
    FRunningCRC = ~FRunningCRC;
    return Decoded && FRunningCRC == e.CRC32 && FEngine.BytesWritten == e.UncompressedSize64();
}

// The events of the judgement; the caller deletes the file of a member that failed.
void TUnZipper::JudgeMember(const std::string& FName, int32_t Index, bool Passed) {
    const TZipHeaderInfo& e = *FCurrentEntry;
    if (Passed) {
        if (OnEndUnZip)
            OnEndUnZip(this, Index, FName);
        ++FRun.WrittenCount;
        return;
    }
    if (e.IsEncrypted()) {
        std::string offered = FPassword;
        if (OnBadPassword) {
            OnBadPassword(this, Index, offered);
            if (offered != FPassword) {
                FPassword = offered;
                FRun.Repeat = true;
            }
        }
        if (!FRun.Repeat && OnSkippingFile)
            OnSkippingFile(this, skipBadPassword, e.Directory() + e.FileName(), Index, FRun.Retry);
    } else if (OnBadCRC) {
        OnBadCRC(this, int32_t(FRunningCRC), int32_t(e.CRC32), Index);
    }
}

bool TUnZipper::DestinationFolder(std::string& Folder) const {
    const TZipHeaderInfo& e = *FCurrentEntry;
    // The system reads a path only up to a NUL byte, so a stored 'x\..\0\'
    // would reach it as 'x\..', past the '..' rule below: no destination.
    if (e.Directory().find('\0') != std::string::npos ||
        e.FileName().find('\0') != std::string::npos || IsDeviceName(e.FileName()))
        return false;
    std::string d = e.Directory();
    if (!RecreateDirs || d.empty()) {
        Folder = FDestDir + "\\";
        return true;
    }
    if (FRelativePathList.Count() > 0)
        StripRelativePath(d);
    if (d.empty()) {
        Folder = FDestDir + "\\";
        return true;
    }
    if (d.size() >= 2 && d[1] == ':')
        d.erase(0, 2); // a stored drive lands under DestDir like a relative path
    size_t lead = d.find_first_not_of('\\');
    d.erase(0, lead == std::string::npos ? d.size() : lead);
    if (HasRefusedComponent(d))
        return false;
    Folder = FDestDir + "\\" + d;
    return true;
}

void TUnZipper::StripRelativePath(std::string& Folder) const {
    for (int32_t i = 0; i < FRelativePathList.Count(); ++i) {
        const std::string& prefix = FRelativePathList.Strings(i);
        if (Folder.size() >= prefix.size() && AnsiSameText(Folder.substr(0, prefix.size()), prefix)) {
            Folder.erase(0, prefix.size());
            return;
        }
    }
}

void TUnZipper::MakeFolders(const std::string& Path) {
    // Walks up to the first folder that exists, then creates downwards: a loop,
    // not recursion, since a stored name may hold tens of thousands of levels;
    // only the lengths of the missing folders are kept.
    const std::string p = ExcludeTrailingBackslash(Path);
    std::vector<size_t> missing;
    size_t length = p.size();
    while (length > 2 && !Os::DirectoryExists(p.substr(0, length))) {
        missing.push_back(length);
        // The parent ends at the last separator before the end, so it is always
        // shorter. A ':' is no boundary here: for the folder 'a.txt:' of a stored
        // name 'a.txt:evil' the path rules would make the folder its own parent.
        size_t cut = p.find_last_of("\\/", length - 2);
        if (cut == std::string::npos)
            break;
        length = cut; // the parent without its trailing separator
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        Os::CreateDir(p.substr(0, *it));
}
