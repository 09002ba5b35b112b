// TZipHeaderInfo: defaults, the fields that may live in the Zip64 block, the
// name and comment setters, assignment, and the MS-DOS date/time clamp.
#include "unzip/ZipHeaderInfo.h"

using namespace ZipFormat;

// Unpacks the time from the low 16 bits and the date from the high 16, clamps each part on its own
// and repacks only if something changed. A zero value has month 0 and day 0; both become 1, giving
// 0x00210000, 1 January 1980 at midnight.
uint32_t SanitizeDosDateTime(uint32_t Value) {
    uint32_t hour = (Value >> 11) & 31, minute = (Value >> 5) & 63, halfSeconds = Value & 31;
    uint32_t year = (Value >> 25) & 127, month = (Value >> 21) & 15, day = (Value >> 16) & 31;
    bool clamped = false;
    auto clamp = [&clamped](uint32_t& part, bool outOfRange, uint32_t replacement) {
        if (outOfRange) {
            part = replacement;
            clamped = true;
        }
    };
    clamp(hour, hour > 23, 23);
    clamp(minute, minute > 59, 59);
    // Seconds are stored in units of two: 29 means 58 and passes, while 30 would mean 60 and
    // becomes 29.
    clamp(halfSeconds, halfSeconds * 2 > 59, 29);
    // The stored year counts from 1980 and its seven bits reach 2107, so 120 to 127 all become
    // 119.
    clamp(year, year + 1980 > 2099, 2099 - 1980);
    clamp(month, month > 12, 12);
    clamp(month, month == 0, 1);
    clamp(day, day == 0, 1);
    if (!clamped)
        return Value;
    uint32_t time = (hour << 11) | (minute << 5) | halfSeconds;
    uint32_t date = (year << 9) | (month << 5) | day;
    return (date << 16) | time;
}

TZipHeaderInfo::TZipHeaderInfo() = default;

// Creates the block at most once, so a value that one setter stored survives when another setter
// needs the block too. The entry keeps ownership of the memory returned.
uint8_t* TZipHeaderInfo::EnsureZip64Info() {
    if (!FZip64Info) {
        FZip64Info = std::make_unique<std::array<uint8_t, Zip64InfoSize>>();
        FZip64Info->fill(0);
        Put16(FZip64Info->data() + Zip64Info::Tag, Zip64ExtraTag);
    }
    return FZip64Info->data();
}

// Without a block, all ones is taken literally and comes back as 4294967295; the field is
// unsigned, so widening never makes it negative.
int64_t TZipHeaderInfo::CompressedSize64() const {
    if (CompressedSize == 0xFFFFFFFF && FZip64Info)
        return int64_t(Get64(FZip64Info->data() + Zip64Info::CompressedSize));
    return CompressedSize;
}

int64_t TZipHeaderInfo::UncompressedSize64() const {
    if (UncompressedSize == 0xFFFFFFFF && FZip64Info)
        return int64_t(Get64(FZip64Info->data() + Zip64Info::UncompressedSize));
    return UncompressedSize;
}

int64_t TZipHeaderInfo::RelativeOffset64() const {
    if (RelativeOffset == 0xFFFFFFFF && FZip64Info)
        return int64_t(Get64(FZip64Info->data() + Zip64Info::RelativeOffset));
    return RelativeOffset;
}

// This field is 16 bits wide, so its marker is 0xFFFF, while the block holds the number in four
// bytes.
uint32_t TZipHeaderInfo::DiskNumberStart32() const {
    if (DiskNumberStart == 0xFFFF && FZip64Info)
        return Get32(FZip64Info->data() + Zip64Info::DiskNumberStart);
    return DiskNumberStart;
}

// All ones in the field means "see the block", so 0xFFFFFFFF itself must go there too.
void TZipHeaderInfo::StoreWide(uint32_t& Field, int At, int64_t Value) {
    // The unsigned comparison also sends negative values to the block: -1 is stored there as 64
    // one bits and reads back as -1.
    if (uint64_t(Value) >= 0xFFFFFFFFu) {
        Put64(EnsureZip64Info() + At, uint64_t(Value));
        Field = 0xFFFFFFFF;
    } else {
        // An older value may remain in the block; the getters ignore it because the field no
        // longer holds all ones.
        Field = uint32_t(Value);
    }
}

void TZipHeaderInfo::SetCompressedSize64(int64_t v) {
    StoreWide(CompressedSize, Zip64Info::CompressedSize, v);
}

void TZipHeaderInfo::SetUncompressedSize64(int64_t v) {
    StoreWide(UncompressedSize, Zip64Info::UncompressedSize, v);
}

void TZipHeaderInfo::SetRelativeOffset64(int64_t v) {
    StoreWide(RelativeOffset, Zip64Info::RelativeOffset, v);
}

// FileNameLength covers directory and name together: "docs\" with "a.txt" gives 10. An unchanged
// name returns early and leaves the length as it was.
void TZipHeaderInfo::SetFileName(const std::string& v) {
    if (v == FFileName)
        return;
    FFileName = v;
    FileNameLength = uint16_t(FDirectory.size() + FFileName.size());
}

void TZipHeaderInfo::SetDirectory(const std::string& v) {
    std::string dir = v;
    if (!dir.empty() && dir.back() != '\\')
        dir += '\\';
    // Compared after the backslash is added, so setting "docs" over a stored "docs\" counts as no
    // change.
    if (dir == FDirectory)
        return;
    FDirectory = dir;
    FileNameLength = uint16_t(FDirectory.size() + FFileName.size());
}

void TZipHeaderInfo::SetFileComment(const std::string& v) {
    // Empty text is held as null, so HasLoadedComment then reports false.
    FFileComment = v.empty() ? nullptr : std::make_unique<std::string>(v);
    FileCommentLength = uint16_t(v.size());
}

void TZipHeaderInfo::SetLoadedComment(const std::string& v) {
    // SetFileComment overwrites the length with the text's size, so the stored one is saved around
    // the call. If 100 bytes were stated and 40 were read, it stays 100.
    uint16_t length = FileCommentLength;
    SetFileComment(v);
    FileCommentLength = length;
}

std::string ReadStoredComment(TStream* Stream, uint16_t Length) {
    std::string text(Length, '\0');
    int32_t got = text.empty() ? 0 : Stream->Read(&text[0], int32_t(text.size()));
    // A negative read result counts as nothing read and yields an empty string.
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}

void TZipHeaderInfo::Assign(const TPersistent* Source) {
    auto src = dynamic_cast<const TZipHeaderInfo*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    VersionMadeBy = src->VersionMadeBy;
    VersionNeeded = src->VersionNeeded;
    GeneralPurposeFlag = src->GeneralPurposeFlag;
    CompressionMethod = src->CompressionMethod;
    ModDateTime = src->ModDateTime;
    CRC32 = src->CRC32;
    CompressedSize = src->CompressedSize;
    UncompressedSize = src->UncompressedSize;
    FileNameLength = src->FileNameLength;
    CentralExtraLength = src->CentralExtraLength;
    LocalExtraLength = src->LocalExtraLength;
    FileCommentLength = src->FileCommentLength;
    DiskNumberStart = src->DiskNumberStart;
    InternalAttributes = src->InternalAttributes;
    ExternalAttributes = src->ExternalAttributes;
    RelativeOffset = src->RelativeOffset;
    CentralOffset = src->CentralOffset;
    // The setters run after FileNameLength was copied: they recompute it only where a name part
    // differs, and otherwise the source's length stands.
    SetFileName(src->FFileName);
    SetDirectory(src->FDirectory);
    // A source without a block leaves ours: a rebuilt entry keeps what its
    // local header said when the central record has nothing to add.
    if (src->FZip64Info) {
        // Makes sure there is a block to copy into; the bytes are copied whole, so the two entries
        // never share one.
        EnsureZip64Info();
        *FZip64Info = *src->FZip64Info;
    }
    // Set directly rather than through SetFileComment, which would replace the copied
    // FileCommentLength with the size of the loaded text.
    if (src->FileCommentLength != 0 && src->FFileComment)
        FFileComment = std::make_unique<std::string>(*src->FFileComment);
    Chosen = src->Chosen;
}

// The reverse direction goes through Assign, which recognises this entry's type and copies at
// once, so the call does not bounce back here.
void TZipHeaderInfo::AssignTo(TPersistent* Dest) const {
    if (auto dest = dynamic_cast<TZipHeaderInfo*>(Dest)) {
        dest->Assign(this);
        return;
    }
    TPersistent::AssignTo(Dest);
}
