// On-disk layout of the ZIP records the reader knows: signatures, record
// sizes, field offsets, and a bounds-checked little-endian cursor to read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ZipFormat {

// Record signatures as 32-bit little-endian values.
constexpr uint32_t CentralSignature = 0x02014B50;
constexpr uint32_t LocalSignature = 0x04034B50;
constexpr uint32_t EndSignature = 0x06054B50;
constexpr uint32_t DataDescriptorSignature = 0x08074B50;
constexpr uint32_t Zip64EndSignature = 0x06064B50;
constexpr uint32_t Zip64LocatorSignature = 0x07064B50;

// Fixed parts of the records.
constexpr int LocalHeaderSize = 30;
constexpr int CentralHeaderSize = 46;
constexpr int EndRecordSize = 22;
constexpr int Zip64LocatorSize = 20;
constexpr int Zip64EndReadSize = 56;
constexpr int Zip64InfoSize = 32;
constexpr int MaxCommentLength = 65535;
constexpr int EndSearchSize = EndRecordSize + MaxCommentLength; // 65557
// The traditional cipher's header in front of an encrypted member's data.
constexpr int EncryptionHeaderSize = 12;

// Local file header field offsets.
namespace Local {
constexpr int VersionNeeded = 4, Flags = 6, Method = 8, DateTime = 10, Crc = 14,
              CompressedSize = 18, UncompressedSize = 22, NameLength = 26, ExtraLength = 28;
}
// Central directory header field offsets.
namespace Central {
constexpr int VersionMadeBy = 4, VersionNeeded = 6, Flags = 8, Method = 10, DateTime = 12, Crc = 16,
              CompressedSize = 20, UncompressedSize = 24, NameLength = 28, ExtraLength = 30,
              CommentLength = 32, DiskNumberStart = 34, InternalAttributes = 36,
              ExternalAttributes = 38, RelativeOffset = 42;
}
// End-of-central-directory record field offsets.
namespace End {
constexpr int DiskNumber = 4, DirectoryDisk = 6, DiskEntryCount = 8, EntryCount = 10,
              DirectorySize = 12, DirectoryOffset = 16, CommentLength = 20;
}
// Zip64 locator and end record field offsets.
namespace Zip64Locator {
constexpr int EndRecordDisk = 4, EndRecordOffset = 8, TotalDisks = 16;
}
namespace Zip64End {
constexpr int RemainingSize = 4, VersionMadeBy = 12, VersionNeeded = 14, DiskNumber = 16,
              DirectoryDisk = 20, DiskEntryCount = 24, EntryCount = 32, DirectorySize = 40,
              DirectoryOffset = 48;
}
// The in-memory Zip64 information block: fixed positions whatever the file held.
namespace Zip64Info {
constexpr int Tag = 0, DataSize = 2, UncompressedSize = 4, CompressedSize = 12, RelativeOffset = 20,
              DiskNumberStart = 28;
}
constexpr uint16_t Zip64ExtraTag = 1;
// A Zip64 end record's size field counts what follows its first 12 bytes.
constexpr uint64_t Zip64EndRemainingSize = Zip64EndReadSize - 12;
// The version that brought Zip64 (4.5), as made-by and needed versions.
constexpr uint16_t Zip64Version = 45;
// A data descriptor as the scan steps over it: signature, CRC, two sizes.
constexpr int DataDescriptorSize = 16;

// Compression methods.
namespace Method {
constexpr uint16_t Stored = 0, Shrunk = 1, Reduced1 = 2, Reduced4 = 5, Imploded = 6, Deflated = 8,
                   Deflate64 = 9, Bzip2 = 12, Lzma = 14, Zstandard = 93, Xz = 95, Ppmd = 98,
                   Aes = 99;
}
// Host systems, the high byte of the version made by.
namespace Host {
constexpr uint8_t MsDos = 0, Unix = 3;
}

// General purpose flag bits.
constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t FlagDataDescriptor = 0x0008;
constexpr uint16_t FlagStrongEncryption = 0x0040;
constexpr uint16_t FlagUtf8Name = 0x0800;

// Little-endian loads and stores at a byte pointer.
inline uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) {
    return Get32(p) | (uint64_t(Get32(p + 4)) << 32);
}
inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    Put16(p, uint16_t(v));
    Put16(p + 2, uint16_t(v >> 16));
}
inline void Put64(uint8_t* p, uint64_t v) {
    Put32(p, uint32_t(v));
    Put32(p + 4, uint32_t(v >> 32));
}

// Reads fields in sequence from a block of known length; a read past the end
// yields 0 and marks the cursor as overrun instead of touching memory outside.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    uint16_t U16() { return Take(2) ? Get16(FData + FPos - 2) : 0; }
    uint32_t U32() { return Take(4) ? Get32(FData + FPos - 4) : 0; }
    uint64_t U64() { return Take(8) ? Get64(FData + FPos - 8) : 0; }
    void Skip(size_t n) { Take(n); }
    size_t Position() const { return FPos; }
    size_t Remaining() const { return FSize - FPos; }
    bool Overrun() const { return FOverrun; }

private:
    bool Take(size_t n) {
        if (n > FSize - FPos) {
            FOverrun = true;
            FPos = FSize;
            return false;
        }
        FPos += n;
        return true;
    }
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
    bool FOverrun = false;
};

} // namespace ZipFormat
