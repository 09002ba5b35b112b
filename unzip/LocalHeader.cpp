/*
 * Both readers end in ParseLocalHeader, which turns however many bytes arrived into a
 * TLocalHeader; callers test Valid() before trusting its lengths or DataOffset().
 */
#include "unzip/LocalHeader.h"

#include "unzip/Percent.h"
#include "unzip/RecordIo.h"

#include <cstring>

using namespace ZipFormat;

int64_t TLocalHeader::DataOffset() const {
    return ClampedSum(Offset, Length());
}

TLocalHeader ParseLocalHeader(int64_t Offset, const uint8_t* Bytes, int32_t Arrived) {
    // Zeroed because a short read fills only the front: of 28 bytes, the name length is real and
    // the extra length 0.
    uint8_t fixed[LocalHeaderSize] = {};
    // The test also keeps memcpy off the null Bytes that ReadLocalHeaderAt passes with a count of
    // 0.
    if (Arrived > 0)
        std::memcpy(fixed, Bytes, size_t(Arrived < LocalHeaderSize ? Arrived : LocalHeaderSize));
    TLocalHeader h;
    h.Offset = Offset;
    h.Arrived = Arrived < 0 ? 0 : Arrived > LocalHeaderSize ? LocalHeaderSize : Arrived;
    h.Signed = h.Arrived >= 4 && Get32(fixed) == LocalSignature;
    h.NameLength = Get16(fixed + Local::NameLength);
    h.ExtraLength = Get16(fixed + Local::ExtraLength);
    return h;
}

TLocalHeader ReadLocalHeaderHere(TStream& Stream, int64_t Offset) {
    uint8_t fixed[LocalHeaderSize];
    const int32_t arrived = ReadUpTo(&Stream, fixed, LocalHeaderSize);
    return ParseLocalHeader(Offset, fixed, arrived);
}

TLocalHeader ReadLocalHeaderAt(TStream& Stream, int64_t Offset) {
    if (Offset < 0 || Stream.Seek(Offset, soBeginning) != Offset)
        return ParseLocalHeader(Offset, nullptr, 0);
    return ReadLocalHeaderHere(Stream, Offset);
}
