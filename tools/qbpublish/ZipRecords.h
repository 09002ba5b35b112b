// The three ZIP records the writer produces, encoded little-endian exactly as
// the format lays them out: local file header, central directory record and
// end of central directory record. No extra fields, no comments. Signatures,
// sizes and offsets are the reader's (unzip/ZipFormat.h).
#pragma once

#include "unzip/ZipFormat.h"

#include <cstdint>
#include <string>

// What the local header and the central record of one member share.
struct MemberRecord {
    std::string name;            // forward slashes
    uint16_t versionMadeBy = 20; // high byte 0: MS-DOS host, low byte: format 2.0
    uint16_t versionNeeded = 20; // deflate
    uint16_t flags = 0;
    uint16_t method = 8;
    uint32_t dosDateTime = 0; // time in the low half, date in the high half
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t externalAttributes = 0;
    uint32_t localHeaderOffset = 0; // from the payload's first byte
};

std::string EncodeLocalHeader(const MemberRecord& m);
std::string EncodeCentralRecord(const MemberRecord& m);
// The CRC and the two sizes, as they stand at ZipFormat::Local::Crc of the
// local header.
std::string EncodeCrcAndSizes(const MemberRecord& m);
// The signed data descriptor: its signature, the CRC and the two sizes.
std::string EncodeDataDescriptor(const MemberRecord& m);
std::string EncodeEndRecord(uint16_t entries, uint32_t directorySize, uint32_t directoryOffset);
