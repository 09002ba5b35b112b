// One member from its catalogue entry to a finished file: destination,
// folders, password check, overwrite policy, output file, decoding, time
// stamp, attributes and the CRC judgement.
#include "unzip/UnZipper.h"

#include "base/DateTime.h"
#include "base/Os.h"
#include "base/Strings.h"
#include "unzip/Percent.h"
#include "unzip/ZipFormat.h"

#include <algorithm>
#include <cstring>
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

bool HasParentComponent(const std::string& folder) {
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = folder.find('\\', start);
        if (end == std::string::npos)
            end = folder.size();
        if (IsParentComponent(folder.substr(start, end - start)))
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

MemberFormat FormatOf(const TZipHeaderInfo& e) {
    MemberFormat m;
    m.Method = e.CompressionMethod;
    m.Flags = e.GeneralPurposeFlag;
    m.Encrypted = e.IsEncrypted();
    m.CompressedSize = e.CompressedSize64();
    m.UncompressedSize = e.UncompressedSize64();
    return m;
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
        if (!Os::DirectoryExists(folder))
            MakeFolders(folder);
        if (RetainAttributes)
            Os::FileSetAttr(ExcludeTrailingBackslash(folder), e.ExternalAttributes,
                            (e.VersionMadeBy >> 8) == 3 && (e.ExternalAttributes >> 16) != 0);
        ++FRun.WrittenCount;
        return;
    }
    std::string fname = folder + e.FileName();
    bool skip = false;
    if (OnStartUnZip)
        OnStartUnZip(this, Index, fname, skip);
    if (skip)
        return;
    std::string parent = ExtractFilePath(fname);
    if (!parent.empty() && !Os::DirectoryExists(ExcludeTrailingBackslash(parent)))
        MakeFolders(parent);
    FDecoder->Begin(FormatOf(e));
    if (e.IsEncrypted() && !PasswordAccepted(Index))
        return;
    if (!MayOverwrite(fname, Index))
        return;
    std::unique_ptr<TLFNFileStream> out;
    if (!CreateOutput(fname, out)) {
        SkipMember(skipCannotCreate, fname, Index);
        return;
    }
    const bool decoded = DecodeMember(fname, out);
    if (decoded)
        ApplyAttributes(fname);
    JudgeMember(fname, Index, decoded);
}

// Steps over the local name and extra field by reading: a seek would drop the
// buffered bytes, which usually hold the member's data already.
void TUnZipper::SkipArchiveBytes(int64_t Count) {
    while (Count > 0) {
        int32_t n = int32_t(std::min<int64_t>(Count, InputBufferSize));
        int32_t got = FArchiveStream->Read(FDecoder->InputBuffer(), n);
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
        if (FDecoder->ReadEncryptionHeader(FPassword) == expected)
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

// Creates the output file at its final size; one retry after clearing a
// read-only attribute when ReplaceReadOnly allows it. A file that was created
// but cannot take the stated size goes again: left empty, it would look like
// an extracted member.
bool TUnZipper::CreateOutput(const std::string& FName, std::unique_ptr<TLFNFileStream>& Out) {
    for (bool firstTry = true;; firstTry = false) {
        bool created = false;
        try {
            Out = std::make_unique<TLFNFileStream>(FName, fmCreate, FlushFilesOnClose, BufferSize);
            created = true;
            Out->SetSize(FCurrentEntry->UncompressedSize64());
            Out->SetPosition(0);
            return true;
        } catch (const EFCreateError&) {
            Out.reset();
            if (!ReplaceReadOnly || !firstTry)
                return false;
            int32_t attr = Os::FileGetAttr(FName);
            if (attr >= 0 && (attr & Os::faReadOnly))
                Os::FileSetAttr(FName, uint32_t(attr & ~Os::faReadOnly));
        } catch (const Exception&) {
            Out.reset();
            if (created)
                Os::DeleteFile(FName);
            return false;
        }
    }
}

// Decodes the member into Out and closes it; true when the handler ran to its end.
bool TUnZipper::DecodeMember(const std::string&, std::unique_ptr<TLFNFileStream>& Out) {
    const TZipHeaderInfo& e = *FCurrentEntry;
    FOutput = Out.get();
    bool completed = false;
    try {
        // An encryption header that ran over the end of the part has left the
        // stream at the data, in the next part.
        if (FEndCentral.DiskNumber() == 0 || uint32_t(FCurrentDisk) == e.DiskNumberStart32())
            FArchiveStream->Seek(
                ClampedSum(LocalHeaderEnd(e, FLocalHeader), e.IsEncrypted() ? 12 : 0),
                soBeginning);
        FDecoder->Decode();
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
    Out.reset();
    FOutput = nullptr;
    return completed;
}

// The run ends: the file stays, cut to what was really written so that its
// stated size does not make it look complete.
void TUnZipper::CutAndClose(std::unique_ptr<TLFNFileStream>& Out) {
    try {
        if (Out->State() == TS_BufferStream::bsWriting)
            Out->DrainBuffer(); // pending bytes first, or they would land past the cut
        Out->SetSize(FDecoder->BytesWritten());
    } catch (...) {
    }
    Out.reset();
    FOutput = nullptr;
}

void TUnZipper::ApplyAttributes(const std::string& FName) {
    const TZipHeaderInfo& e = *FCurrentEntry;
    if (RetainAttributes)
        Os::FileSetAttr(FName, e.ExternalAttributes,
                        (e.VersionMadeBy >> 8) == 3 && (e.ExternalAttributes >> 16) != 0);
}

// The CRC judgement. A member whose decoded length differs from its stated
// size fails as well: its file would hold padding the archive never had. So
// does one whose decoding did not run to its end (Decoded false): data that
// overran the stated size or broke off may have flushed exactly the stated
// size with a CRC made to match.
void TUnZipper::JudgeMember(const std::string& FName, int32_t Index, bool Decoded) {
    const TZipHeaderInfo& e = *FCurrentEntry;
    const uint32_t crc = FDecoder->Crc();
    const bool sizeRight = FDecoder->BytesWritten() == e.UncompressedSize64();
    if (Decoded && crc == e.CRC32 && sizeRight) {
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
        OnBadCRC(this, int32_t(crc), int32_t(e.CRC32), Index);
    }
    // The stored attributes were applied after decoding; a read-only one
    // would keep the failed file from being deleted.
    Os::FileSetAttr(FName, Os::faArchive);
    Os::DeleteFile(FName);
}

bool TUnZipper::DestinationFolder(std::string& Folder) const {
    const TZipHeaderInfo& e = *FCurrentEntry;
    // The system reads a path only up to a NUL byte, so a stored 'x\..\0\'
    // would reach it as 'x\..', past the '..' rule below: no destination.
    if (e.Directory().find('\0') != std::string::npos ||
        e.FileName().find('\0') != std::string::npos)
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
    if (HasParentComponent(d))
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
