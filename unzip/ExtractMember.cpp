// One member from its catalogue entry to a finished file: the steps in
// order, the password check, the overwrite policy, decoding, time stamp and
// the CRC judgement. Where the member goes: MemberDestination.cpp; its
// output file: MemberOutput.cpp.
#include "unzip/UnZipper.h"

#include "base/DateTime.h"
#include "base/Os.h"
#include "unzip/Percent.h"
#include "unzip/ZipFormat.h"

#include <algorithm>
#include <string>

namespace {

MemberFormat FormatOf(const TZipHeaderInfo& e) {
    MemberFormat m;
    m.Method = e.CompressionMethod;
    m.Flags = e.GeneralPurposeFlag;
    m.Encrypted = e.IsEncrypted();
    m.CompressedSize = e.CompressedSize64();
    m.UncompressedSize = e.UncompressedSize64();
    m.Crc = e.CRC32;
    return m;
}

} // namespace

void TUnZipper::ExtractMember(int32_t Index) {
    if (!FRun.Repeat)
        FRun.Granted.clear();
    FRun.Repeat = false;
    FRun.Entry = std::make_unique<TZipHeaderInfo>();
    FRun.Entry->OEMConvertMode = OEMConvert;
    FRun.Entry->Assign(FArchive.SortedView->Entry(Index));
    TZipHeaderInfo& e = *FRun.Entry;
    // A negative stated size (a hostile Zip64 value) means no data; the
    // counts taken from it below would overflow near -2^63.
    if (e.CompressedSize64() < 0)
        e.SetCompressedSize64(0);
    const std::string storedPath = e.Directory() + e.FileName();

    if (!e.FileName().empty()) {
        // Only the name and extra lengths are used: a damaged or missing
        // header leaves the member's data where they place it.
        OpenEntryPart(e);
        FRun.Local = ReadLocalHeaderAt(*FArchive.Stream, e.RelativeOffset64());
        SkipArchiveBytes(FRun.Local.Length() - ZipFormat::LocalHeaderSize);
    }
    if (FRun.Sink) {
        if (e.FileName().empty())
            ++FRun.WrittenCount; // nothing to make
        else
            SinkMember(Index);
        return;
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
    FRun.Decoder().Begin(FormatOf(e));
    if (e.IsEncrypted() && !PasswordAccepted(Index))
        return;
    // A repeat for a new password finds the file it may replace still there:
    // the answer of the first attempt stands, as the question came then.
    const std::string offered = fname;
    if (fname != FRun.Granted && !MayOverwrite(fname, Index))
        return;
    if (fname == offered)
        FRun.Granted = fname;
    // A name the overwrite question redirected to meets the same rule.
    if (fname != offered && !PreparePlace(fname, false)) {
        SkipMember(skipCannotCreate, fname, Index);
        return;
    }
    WriteMember(fname, Index);
}

// Steps over the local name and extra field by reading: a seek would drop the
// buffered bytes, which usually hold the member's data already.
void TUnZipper::SkipArchiveBytes(int64_t Count) {
    while (Count > 0) {
        int32_t n = int32_t(std::min<int64_t>(Count, InputBufferSize));
        int32_t got = FArchive.Stream->Read(FRun.Decoder().InputBuffer(), n);
        if (got <= 0)
            return;
        Count -= got;
    }
}

void TUnZipper::SkipMember(TSkipReason Reason, const std::string& FName, int32_t Index) {
    if (OnSkippingFile)
        OnSkippingFile(this, Reason, FName, Index, FRun.Retry);
    FRun.TotalUncompressed =
        ClampedDifference(FRun.TotalUncompressed, FRun.Entry->UncompressedSize64());
}

// The encryption header check with the OnBadPassword retries; false when the
// member was given up.
bool TUnZipper::PasswordAccepted(int32_t Index) {
    FRun.PlaceName.clear(); // the handlers it may call may change the destination
    TZipHeaderInfo& e = *FRun.Entry;
    const uint8_t expected =
        e.HasDataDescriptor() ? uint8_t(e.ModDateTime >> 8) : uint8_t(e.CRC32 >> 24);
    for (;;) {
        if (FRun.Decoder().ReadEncryptionHeader(FPassword) == expected)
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
        OpenEntryPart(e);
        FArchive.Stream->Seek(FRun.Local.DataOffset(), soBeginning);
    }
}

// The overwrite policy for a destination that exists; false when the member
// was skipped.
bool TUnZipper::MayOverwrite(std::string& FName, int32_t Index) {
    if (OverwriteMode == Always)
        return true;
    // PreparePlace refused a link at FName, so a file is there when its
    // attributes show something other than a folder.
    const int32_t attr = PlaceAttributes(FName);
    if (attr < 0 || (attr & Os::faDirectory))
        return true;
    const TZipHeaderInfo& e = *FRun.Entry;
    bool overwrite = false;
    switch (OverwriteMode) {
    case Prompt:
        if (OnPromptForOverwrite) {
            OnPromptForOverwrite(this, overwrite, Index, FName);
        } else {
            std::string text =
                ZipMessage::ReplaceFileText1 + e.FileName() + ZipMessage::ReplaceFileText2;
            text = text.substr(0, 300);
            overwrite = HandleMessage(ZipMessage::ReplaceFile, text, ZipMessage::ReplaceFileCaption,
                                      Os::mbYesNo) == Os::idYes;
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
    default:
        break;
    }
    FRun.PlaceName.clear(); // a handler may have changed what stands there
    if (!overwrite)
        SkipMember(skipNotOverwritten, FName, Index);
    return overwrite;
}

// Decodes the member into Out, which stays open unless an exception ends the
// run; true when the handler ran to its end.
bool TUnZipper::DecodeMember(std::unique_ptr<TLFNFileStream>& Out) {
    const TZipHeaderInfo& e = *FRun.Entry;
    FRun.Output = Out.get();
    const bool completed = RunDecoder([this, &Out] { CutAndClose(Out); });
    if (completed) {
        // The time goes on through the open file once its last bytes are out:
        // the same result as opening it again, without a second open.
        // The last bytes may reach the file only now: a failure here is a
        // failed write, not a member that passed with a hole at its end.
        const int64_t handedOn = FRun.Decoder().BytesWritten() - Out->Pending();
        if (Out->State() == TS_BufferStream::bsWriting && !Out->DrainBuffer()) {
            CutAndClose(Out, handedOn);
            throw ECantWriteUCF(ZipText::CantWriteUCF);
        }
        Os::FileSetDate(Out->Handle(), SanitizeDosDateTime(e.ModDateTime));
    }
    FRun.Output = nullptr; // the decoder writes no more; the file stays open for its caller
    return completed;
}

// Runs the decoder over the member's data; true when it ran to its end. A
// member that overran its stated size or ran out of data is judged by its CRC
// afterwards. Data decrypted with wrong keys is garbage to the inflater: for
// an encrypted member an inflate error is a failed password check, for any
// other a broken archive. Whatever ends the run calls abandon first.
bool TUnZipper::RunDecoder(const std::function<void()>& abandon) {
    try {
        SeekToData();
        FRun.Decoder().Decode();
        return true;
    } catch (const EBiggerThanUncompressed&) {
        return false;
    } catch (const EDataExhausted&) {
        return false;
    } catch (const EZCompressionError&) {
        if (FRun.Entry->IsEncrypted())
            return false;
        abandon();
        throw;
    } catch (...) {
        abandon();
        throw;
    }
}

// To the member's data, behind the encryption header. One that ran over the
// end of the part has left the stream at the data, in the next part.
void TUnZipper::SeekToData() {
    const TZipHeaderInfo& e = *FRun.Entry;
    if (OnEntryPart(e))
        FArchive.Stream->Seek(ClampedSum(FRun.Local.DataOffset(),
                                         e.IsEncrypted() ? ZipFormat::EncryptionHeaderSize : 0),
                              soBeginning);
}

// A file member decoded into the tool's sink: the steps of a file without
// the file (no place, no overwrite question, no time or attributes); the
// events name the stored path.
void TUnZipper::SinkMember(int32_t Index) {
    const TZipHeaderInfo& e = *FRun.Entry;
    std::string name = e.Directory() + e.FileName();
    bool skip = false;
    if (OnStartUnZip)
        OnStartUnZip(this, Index, name, skip);
    if (skip)
        return;
    FRun.Decoder().Begin(FormatOf(e));
    if (e.IsEncrypted() && !PasswordAccepted(Index))
        return;
    const bool completed = RunDecoder([] {}); // nothing of the sink's to leave behind
    JudgeMember(name, Index, MemberPassed(completed));
}

// The run ends: the file stays, cut to what was really written so that its
// stated size does not make it look complete. Pending bytes go first, or
// they would land past the cut; when they cannot, the cut is at what reached
// the file.
void TUnZipper::CutAndClose(std::unique_ptr<TLFNFileStream>& Out) {
    const int64_t handedOn = FRun.Decoder().BytesWritten() - Out->Pending();
    bool drained = true;
    try {
        if (Out->State() == TS_BufferStream::bsWriting)
            drained = Out->DrainBuffer();
    } catch (const Exception&) {
        drained = false;
    }
    CutAndClose(Out, drained ? FRun.Decoder().BytesWritten() : handedOn);
    if (!drained)
        throw ECantWriteUCF(ZipText::CantWriteUCF);
}

// The same, to Length bytes: what reached the file before a write failed.
// A file that cannot be cut keeps its reserved size and would look whole:
// that is a failed write, which ends the run in place of what ended it.
void TUnZipper::CutAndClose(std::unique_ptr<TLFNFileStream>& Out, int64_t Length) {
    bool cut = true;
    try {
        Out->SetSize(Length);
    } catch (const Exception&) {
        cut = false;
    }
    Out.reset();
    FRun.Output = nullptr;
    if (!cut)
        throw ECantWriteUCF(ZipText::CantWriteUCF);
}

// The CRC check. A member whose decoded length differs from its stated
// size fails as well: its file would hold padding the archive never had. So
// does one whose decoding did not run to its end (Decoded false): data that
// overran the stated size or broke off may have flushed exactly the stated
// size with a CRC made to match.
bool TUnZipper::MemberPassed(bool Decoded) {
    const TZipHeaderInfo& e = *FRun.Entry;
    return Decoded && FRun.Decoder().Crc() == e.CRC32 &&
           FRun.Decoder().BytesWritten() == e.UncompressedSize64();
}

// The events of the judgement; the caller deletes the file of a member that failed.
void TUnZipper::JudgeMember(const std::string& FName, int32_t Index, bool Passed) {
    const TZipHeaderInfo& e = *FRun.Entry;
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
        OnBadCRC(this, int32_t(FRun.Decoder().Crc()), int32_t(e.CRC32), Index);
    }
}
