// Parsing one central directory record or one local file header into a
// TZipHeaderInfo. Bad or short data makes the parse fail quietly and puts the
// stream back; nothing here raises for the archive's content.
#include "unzip/NameProcessing.h"
#include "unzip/RecordIo.h"
#include "unzip/ZipHeaderInfo.h"

#include <algorithm>
#include <vector>

using namespace ZipFormat;

namespace {

// Where a failed parse leaves the stream.
struct RestorePoint {
    TStream* Stream;
    int64_t Position;
    void Restore() const { Stream->Seek(Position, soBeginning); }
};

// True when the Count bytes read so far agree with the start of Signature.
bool BeginsLike(const uint8_t* Bytes, int32_t Count, uint32_t Signature) {
    uint8_t expected[4];
    Put32(expected, Signature);
    return std::equal(Bytes, Bytes + std::min(Count, 4), expected);
}

// The 46-byte fixed part of a central record. A record cut short at the end
// of a part goes on in the next one; from then on a failure rewinds the new
// part, because the caller's hook has closed the old one.
bool FetchCentralFixedPart(TStream*& Stream, const TNextPartFunc& NextPart, uint8_t* Record,
                           RestorePoint& Restore) {
    int32_t got = ReadUpTo(Stream, Record, CentralHeaderSize);
    if (got < CentralHeaderSize && BeginsLike(Record, got, CentralSignature) && NextPart) {
        if (TStream* next = NextPart()) {
            Stream = next;
            Restore = {next, next->Position()};
            got += ReadUpTo(next, Record + got, CentralHeaderSize - got);
        }
    }
    return got == CentralHeaderSize && Get32(Record) == CentralSignature;
}

bool ReadName(TStream* Stream, uint16_t Length, std::string& Name) {
    Name.assign(Length, '\0');
    return Length == 0 || ReadUpTo(Stream, &Name[0], Length) == Length;
}

} // namespace

void TZipHeaderInfo::StartRecord() {
    FFileComment.reset();
    FZip64Info.reset(); // a block belongs to the record it came with
    Chosen = false;
}

void TZipHeaderInfo::FillFromCentral(const uint8_t* r) {
    StartRecord();
    VersionMadeBy = Get16(r + Central::VersionMadeBy);
    VersionNeeded = Get16(r + Central::VersionNeeded);
    GeneralPurposeFlag = Get16(r + Central::Flags);
    CompressionMethod = Get16(r + Central::Method);
    ModDateTime = SanitizeDosDateTime(Get32(r + Central::DateTime));
    CRC32 = Get32(r + Central::Crc);
    CompressedSize = Get32(r + Central::CompressedSize);
    UncompressedSize = Get32(r + Central::UncompressedSize);
    FileNameLength = Get16(r + Central::NameLength);
    CentralExtraLength = Get16(r + Central::ExtraLength);
    FileCommentLength = Get16(r + Central::CommentLength);
    DiskNumberStart = Get16(r + Central::DiskNumberStart);
    InternalAttributes = Get16(r + Central::InternalAttributes);
    ExternalAttributes = Get32(r + Central::ExternalAttributes);
    RelativeOffset = Get32(r + Central::RelativeOffset);
}

void TZipHeaderInfo::FillFromLocal(const uint8_t* r) {
    StartRecord();
    VersionMadeBy = 0;
    VersionNeeded = Get16(r + Local::VersionNeeded);
    GeneralPurposeFlag = Get16(r + Local::Flags);
    CompressionMethod = Get16(r + Local::Method);
    ModDateTime = SanitizeDosDateTime(Get32(r + Local::DateTime));
    CRC32 = Get32(r + Local::Crc);
    CompressedSize = Get32(r + Local::CompressedSize);
    UncompressedSize = Get32(r + Local::UncompressedSize);
    FileNameLength = Get16(r + Local::NameLength);
    LocalExtraLength = Get16(r + Local::ExtraLength);
    FileCommentLength = 0;
    DiskNumberStart = 0;
    InternalAttributes = 0;
    ExternalAttributes = 0;
    CentralOffset = 0;
}

// The fields must be filled first: the rule looks at the flags and VersionMadeBy.
void TZipHeaderInfo::ProcessName(const std::string& Raw, bool OemRuleApplies) {
    bool utf8 = (GeneralPurposeFlag & FlagUtf8Name) != 0;
    bool oem = OemRuleApplies && OemRuleConverts(OEMConvertMode, VersionMadeBy);
    SplitMemberPath(MemberPath(Raw, utf8, oem), FDirectory, FFileName);
    FileNameLength = uint16_t(FDirectory.size() + FFileName.size());
}

bool TZipHeaderInfo::ReadCentralRecord(TStream*& Stream, const TNextPartFunc& NextPart) {
    int64_t start = Stream->Position();
    RestorePoint restore{Stream, start};
    uint8_t record[CentralHeaderSize] = {};
    std::string name;
    if (!FetchCentralFixedPart(Stream, NextPart, record, restore) ||
        !ReadName(Stream, Get16(record + Central::NameLength), name)) {
        restore.Restore();
        return false;
    }
    FillFromCentral(record);
    CentralOffset = start;
    ProcessName(name, (VersionMadeBy >> 8) == 0); // host 0: MS-DOS names are OEM text
    if (CentralExtraLength != 0) {
        int64_t extraStart = Stream->Position();
        ParseCentralExtra(Stream);
        Stream->Seek(extraStart, soBeginning);
    }
    return true;
}

// Walks the extra field block by block; only the Zip64 block (tag 1) means
// anything here. Everything is read from the CentralExtraLength bytes that
// arrived, never from what follows them.
void TZipHeaderInfo::ParseCentralExtra(TStream* Stream) {
    std::vector<uint8_t> extra(CentralExtraLength);
    int32_t got = ReadUpTo(Stream, extra.data(), CentralExtraLength);
    Cursor walk(extra.data(), size_t(got));
    while (walk.Remaining() >= 4) {
        uint16_t tag = walk.U16();
        uint16_t size = walk.U16();
        if (tag == Zip64ExtraTag && TakeZip64Values(walk, size))
            continue;
        walk.Skip(size);
    }
}

// Takes, in order, the values whose header field holds all ones. The walk
// goes on right after the last value taken, not after the declared size. A
// value that the field no longer holds whole is not taken (it stays 0) and
// ends the walk. False when the header wants no value: the block is then
// skipped by its declared size like any other.
bool TZipHeaderInfo::TakeZip64Values(Cursor& Extra, uint16_t DeclaredSize) {
    struct Wanted {
        bool Needed;
        size_t Width;
        int At;
    };
    const Wanted values[] = {
        {UncompressedSize == 0xFFFFFFFF, 8, Zip64Info::UncompressedSize},
        {CompressedSize == 0xFFFFFFFF, 8, Zip64Info::CompressedSize},
        {RelativeOffset == 0xFFFFFFFF, 8, Zip64Info::RelativeOffset},
        {DiskNumberStart == 0xFFFF, 4, Zip64Info::DiskNumberStart},
    };
    bool any = false;
    for (const Wanted& v : values) {
        if (!v.Needed)
            continue;
        uint8_t* info = EnsureZip64Info();
        if (!any)
            Put16(info + Zip64Info::DataSize, DeclaredSize);
        any = true;
        if (Extra.Remaining() < v.Width) {
            Extra.Skip(Extra.Remaining());
            break;
        }
        if (v.Width == 8)
            Put64(info + v.At, Extra.U64());
        else
            Put32(info + v.At, Extra.U32());
    }
    return any;
}

bool TZipHeaderInfo::ReadLocalHeader(TStream* Stream) {
    int64_t start = Stream->Position();
    uint8_t record[LocalHeaderSize];
    std::string name;
    if (ReadUpTo(Stream, record, LocalHeaderSize) != LocalHeaderSize ||
        Get32(record) != LocalSignature ||
        !ReadName(Stream, Get16(record + Local::NameLength), name)) {
        Stream->Seek(start, soBeginning);
        return false;
    }
    FillFromLocal(record);
    ProcessName(name, true);
    if (LocalExtraLength != 0) {
        int64_t extraStart = Stream->Position();
        ReadLocalZip64(Stream);
        Stream->Seek(extraStart, soBeginning);
    }
    // After the block is settled: a header beyond 4 GiB keeps its offset in it.
    SetRelativeOffset64(start);
    return true;
}

// A local Zip64 block is taken as it lies: its first 32 bytes at the fixed
// positions of the in-memory block. Bytes past the block's own size or past
// the extra field (another block, the member's data) are no Zip64 values and
// stay 0.
void TZipHeaderInfo::ReadLocalZip64(TStream* Stream) {
    auto block = std::make_unique<std::array<uint8_t, Zip64InfoSize>>();
    block->fill(0);
    int32_t want = std::min<int32_t>(Zip64InfoSize, LocalExtraLength);
    if (want < 4 || ReadUpTo(Stream, block->data(), want) != want ||
        Get16(block->data() + Zip64Info::Tag) != Zip64ExtraTag)
        return;
    size_t inBlock = 4 + size_t(Get16(block->data() + Zip64Info::DataSize));
    if (inBlock < block->size())
        std::fill(block->begin() + inBlock, block->end(), uint8_t(0));
    FZip64Info = std::move(block);
}
