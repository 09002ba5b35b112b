// The CRC-32 of the ZIP format (reflected polynomial 0xEDB88320). The caller
// keeps the register: it starts at 0xFFFFFFFF and is complemented at the end.
#pragma once

#include <cstddef>
#include <cstdint>

// The 256-entry byte-wise table, also used by the traditional cipher's keys.
const uint32_t* CrcTable();

// Runs the register over count bytes of data and returns it: by carry-less
// folding where the processor has it (Crc32Fold.h), by slicing elsewhere.
uint32_t UpdateCRC(uint32_t reg, const void* data, size_t count);

// The slicing method alone, on every processor.
uint32_t UpdateCRCSliced(uint32_t reg, const void* data, size_t count);

// Runs the register over one byte (the byte-wise table step).
inline uint32_t UpdateCRCByte(uint32_t reg, uint8_t b) {
    return CrcTable()[(reg ^ b) & 0xFF] ^ (reg >> 8);
}
