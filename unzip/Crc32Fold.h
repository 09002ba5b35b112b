// The CRC-32 by carry-less multiplication: where the processor multiplies
// polynomials over GF(2) in one instruction, 64 bytes are folded into four
// 128-bit remainders per step instead of being looked up byte by byte. The
// result is bit for bit that of the table method.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether this processor has the instructions (asked once, at run time).
bool CrcFoldAvailable();

// Runs the register over count bytes; only to be called where
// CrcFoldAvailable() holds. The tail that does not fill a 16-byte block is
// handed back: *done tells how many bytes were taken.
uint32_t UpdateCRCFold(uint32_t reg, const uint8_t* data, size_t count, size_t* done);
