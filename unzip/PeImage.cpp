/*
 * Reads the fixed header, then the four bytes it points to, moving the stream's position and
 * leaving it there.
 */
#include "unzip/PeImage.h"

#include <cstring>

namespace {
constexpr int64_t kLfanewAt = 0x3C;
constexpr int64_t kDosHeaderSize = 0x40;
} // namespace

bool IsPeImage(TStream& file, int64_t imageLength) {
    if (imageLength < kDosHeaderSize)
        return false;
    uint8_t header[kDosHeaderSize];
    file.SetPosition(0);
    file.ReadBuffer(header, int32_t(kDosHeaderSize));
    if (header[0] != 'M' || header[1] != 'Z')
        return false;
    uint32_t lfanew = uint32_t(header[kLfanewAt]) | uint32_t(header[kLfanewAt + 1]) << 8 |
                      uint32_t(header[kLfanewAt + 2]) << 16 | uint32_t(header[kLfanewAt + 3]) << 24;
    // Widened to 64 bits first: an lfanew of 0xFFFFFFFF plus 4 would wrap to 3 in 32 bits and
    // pass.
    if (int64_t(lfanew) + 4 > imageLength)
        return false;
    char signature[4];
    file.SetPosition(lfanew);
    file.ReadBuffer(signature, 4);
    return std::memcmp(signature, "PE\0\0", 4) == 0;
}
