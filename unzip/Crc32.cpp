// CRC-32 by slicing: table k maps a byte to its contribution after k more zero
// bytes, so sixteen input bytes are folded into the register with sixteen
// independent look-ups instead of a chain of sixteen dependent ones. The result
// is bit for bit that of the byte-wise method. Sixteen tables take 16 KB, which
// still fits the first-level cache; eight were measurably slower.
#include "unzip/Crc32.h"

#include "unzip/Crc32Fold.h"

namespace {

constexpr uint32_t Polynomial = 0xEDB88320u;
constexpr int Slices = 16;
constexpr size_t FoldThreshold = 256;

struct CrcTables {
    uint32_t t[Slices][256];
};

constexpr CrcTables BuildTables() {
    CrcTables tables{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t r = b;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? (r >> 1) ^ Polynomial : r >> 1;
        tables.t[0][b] = r;
    }
    for (int k = 1; k < Slices; ++k)
        for (int b = 0; b < 256; ++b) {
            uint32_t prev = tables.t[k - 1][b];
            tables.t[k][b] = (prev >> 8) ^ tables.t[0][prev & 0xFF];
        }
    return tables;
}

constexpr CrcTables Tables = BuildTables();

// Little-endian 32-bit value from four bytes, independent of the host's order
// and alignment; compilers turn this into one load on little-endian machines.
inline uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Folds p[0..15] into the register: the register meets the first four bytes,
// the rest enter by their distance from the end of the block.
inline uint32_t Fold16(uint32_t reg, const uint8_t* p) {
    const auto& t = Tables.t;
    uint32_t w0 = reg ^ Load32(p);
    uint32_t w1 = Load32(p + 4), w2 = Load32(p + 8), w3 = Load32(p + 12);
    return t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF] ^ t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24] ^
           t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^ t[8][w1 >> 24] ^
           t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24] ^
           t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24];
}

} // namespace

const uint32_t* CrcTable() {
    return Tables.t[0];
}

uint32_t UpdateCRCSliced(uint32_t reg, const void* data, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (; count >= Slices; count -= Slices, p += Slices)
        reg = Fold16(reg, p);
    for (; count > 0; --count)
        reg = Tables.t[0][(reg ^ *p++) & 0xFF] ^ (reg >> 8);
    return reg;
}

// Long runs go to the carry-less folding where the processor has it; below
// a few blocks its set-up costs more than it saves.
uint32_t UpdateCRC(uint32_t reg, const void* data, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (count >= FoldThreshold && CrcFoldAvailable()) {
        size_t done = 0;
        reg = UpdateCRCFold(reg, p, count, &done);
        p += done;
        count -= done;
    }
    return UpdateCRCSliced(reg, p, count);
}
