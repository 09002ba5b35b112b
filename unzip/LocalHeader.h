// A member's local header: where it was looked for, what arrived there and
// where the member's data begins behind it. The one place that works this
// out, for extraction, the overlap check and the republisher.
#pragma once

#include "base/Streams.h"
#include "unzip/ZipFormat.h"

#include <cstdint>

struct TLocalHeader {
    int64_t Offset = 0;      // where the header was looked for
    int32_t Arrived = 0;     // bytes of its fixed part that were there (up to 30)
    bool Signed = false;     // those bytes begin with the local header signature
    uint16_t NameLength = 0; // missing bytes count as 0
    uint16_t ExtraLength = 0;

    // A whole fixed part that begins with the signature.
    bool Valid() const { return Arrived == ZipFormat::LocalHeaderSize && Signed; }
    // The header with its name and extra field.
    int64_t Length() const {
        return int64_t(ZipFormat::LocalHeaderSize) + NameLength + ExtraLength;
    }
    // Where the encryption header or the data begins. Clamped: a hostile
    // Zip64 offset may lie near 2^63.
    int64_t DataOffset() const;
};

// The header from the Arrived bytes of its fixed part found at Offset.
TLocalHeader ParseLocalHeader(int64_t Offset, const uint8_t* Bytes, int32_t Arrived);
// Reads the fixed part at the stream's position, which the caller has put
// at Offset (by a seek, or by reading over a short gap). Never raises for a
// header cut short: what did not arrive reads as 0.
TLocalHeader ReadLocalHeaderHere(TStream& Stream, int64_t Offset);
// Seeks to Offset first; an offset before the file reads as nothing there.
TLocalHeader ReadLocalHeaderAt(TStream& Stream, int64_t Offset);
