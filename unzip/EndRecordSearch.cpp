// TEndCentral::Locate: finding the end-of-central-directory record at the end
// of an archive, and the Zip64 locator and end record in front of it.
#include "unzip/EndCentral.h"

#include "unzip/RecordIo.h"
#include "unzip/ZipFormat.h"

#include <algorithm>
#include <vector>

using namespace ZipFormat;

namespace {

constexpr uint8_t SignatureFirstByte = uint8_t(EndSignature & 0xFF); // 'P'

// Position of the end record nearest the end of Tail, or -1. The last place
// a whole record fits is Size - 22; a signature after it is not a record.
// A signature whose comment would run past the end of the file is passed
// over for one further down whose comment fits (the false one lies in the
// real record's comment or in member data); bytes appended after a whole
// comment are allowed. When no comment fits, the signature nearest the end
// stands: a cut comment does not make the archive unreadable.
int32_t FindEndSignature(const uint8_t* Tail, int32_t Size) {
    int32_t nearest = -1;
    for (int32_t k = Size - EndRecordSize; k >= 0; --k) {
        if (Tail[k] != SignatureFirstByte || Get32(Tail + k) != EndSignature)
            continue;
        if (k + EndRecordSize + Get16(Tail + k + End::CommentLength) <= Size)
            return k;
        if (nearest < 0)
            nearest = k;
    }
    return nearest;
}

} // namespace

bool TEndCentral::Locate(TStream* Stream) {
    int64_t size = Stream->Size();
    if (size < EndRecordSize)
        return size == 0; // an empty file is an empty archive
    int32_t n = int32_t(std::min<int64_t>(EndSearchSize, size));
    std::vector<uint8_t> tail(size_t(n), 0);
    Stream->Seek(size - n, soBeginning);
    if (ReadUpTo(Stream, tail.data(), n) != n)
        return false;
    int32_t k = FindEndSignature(tail.data(), n);
    if (k < 0)
        return false;
    CopyEndRecord(tail.data() + k);
    CommentPosition = size - n + k + EndRecordSize;
    // The locator counts only when it ends exactly where the end record begins.
    if (k >= Zip64LocatorSize &&
        Get32(tail.data() + k - Zip64LocatorSize) == Zip64LocatorSignature) {
        ReadZip64Records(Stream, tail.data() + k - Zip64LocatorSize);
    } else {
        // Copies from an archive read earlier would otherwise answer for the
        // all-ones fields of this one (an archive of exactly 65535 members).
        FZip64End.reset();
        FZip64Locator.reset();
    }
    return true;
}

void TEndCentral::CopyEndRecord(const uint8_t* r) {
    RecDiskNumber = Get16(r + End::DiskNumber);
    RecDirectoryDisk = Get16(r + End::DirectoryDisk);
    DiskEntryCount = Get16(r + End::DiskEntryCount);
    RecEntryCount = Get16(r + End::EntryCount);
    DirectorySize = Get32(r + End::DirectorySize);
    RecDirectoryOffset = Get32(r + End::DirectoryOffset);
    CommentLength = Get16(r + End::CommentLength);
}

// The Zip64 end record is read where the locator says, from the start of the
// stream, without testing its signature. Bytes that are not there (an offset
// past the end, a file cut short) read as 0.
void TEndCentral::ReadZip64Records(TStream* Stream, const uint8_t* Locator) {
    std::copy(Locator, Locator + Zip64LocatorSize, EnsureZip64Locator());
    uint8_t* end = EnsureZip64End();
    std::fill(end, end + Zip64EndReadSize, uint8_t(0));
    uint64_t at = Get64(Locator + Zip64Locator::EndRecordOffset);
    if (at < uint64_t(Stream->Size()) && Stream->Seek(int64_t(at), soBeginning) == int64_t(at))
        ReadUpTo(Stream, end, Zip64EndReadSize);
}
