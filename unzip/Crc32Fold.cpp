// Folding, in the bit-reflected order of the ZIP CRC: a 128-bit block X
// followed by n more bits is congruent, modulo the polynomial, to
// X.low * (x^(n+32) mod P) + X.high * (x^(n-32) mod P) placed under the next
// block, so blocks are folded forward with two carry-less products and an
// exclusive or. The constants are those residues, bit-reflected and shifted
// left by one (a reflected product comes out one bit high). What is left at
// the end, one 128-bit remainder, is run through the table method: its CRC
// with a zero register is the CRC of everything folded into it.
#include "unzip/Crc32Fold.h"

#include "unzip/Crc32.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define QB_CRC_FOLD 1
#endif

#if QB_CRC_FOLD

namespace {

// x^(4*128+32) and x^(4*128-32) mod P: folds a block 512 bits forward.
constexpr long long Fold512Low = 0x154442bd4LL, Fold512High = 0x1c6e41596LL;
// x^(128+32) and x^(128-32) mod P: folds a block 128 bits forward.
constexpr long long Fold128Low = 0x1751997d0LL, Fold128High = 0x0ccaa009eLL;

constexpr size_t Block = 16;

__attribute__((target("sse2,pclmul"))) inline __m128i Fold(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("sse2,pclmul"))) inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

} // namespace

bool CrcFoldAvailable() {
    static const bool available = [] {
        unsigned a, b, c, d;
        // Leaf 1: ECX bit 1 is the carry-less multiply, EDX bit 26 SSE2.
        return __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 1)) && (d & (1u << 26));
    }();
    return available;
}

__attribute__((target("sse2,pclmul"))) uint32_t UpdateCRCFold(uint32_t reg, const uint8_t* p,
                                                              size_t count, size_t* done) {
    *done = 0;
    if (count < 4 * Block)
        return reg;
    // The register enters as the first four bytes of the message.
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(int(reg)));
    __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
    size_t at = 4 * Block;
    const __m128i k512 = _mm_set_epi64x(Fold512High, Fold512Low);
    for (; count - at >= 4 * Block; at += 4 * Block) {
        x0 = _mm_xor_si128(Fold(x0, k512), Load(p + at));
        x1 = _mm_xor_si128(Fold(x1, k512), Load(p + at + 16));
        x2 = _mm_xor_si128(Fold(x2, k512), Load(p + at + 32));
        x3 = _mm_xor_si128(Fold(x3, k512), Load(p + at + 48));
    }
    const __m128i k128 = _mm_set_epi64x(Fold128High, Fold128Low);
    __m128i x = _mm_xor_si128(Fold(x0, k128), x1);
    x = _mm_xor_si128(Fold(x, k128), x2);
    x = _mm_xor_si128(Fold(x, k128), x3);
    for (; count - at >= Block; at += Block)
        x = _mm_xor_si128(Fold(x, k128), Load(p + at));
    alignas(16) uint8_t rest[Block];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    uint32_t r = 0;
    for (uint8_t b : rest)
        r = UpdateCRCByte(r, b);
    *done = at;
    return r;
}

#else

bool CrcFoldAvailable() {
    return false;
}

uint32_t UpdateCRCFold(uint32_t reg, const uint8_t*, size_t, size_t* done) {
    *done = 0;
    return reg;
}

#endif
