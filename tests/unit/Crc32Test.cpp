// The ZIP CRC-32 (its table, known vectors, the fast path against the
// byte-wise method and against zlib) and the progress percentage.
#include "unzip/Crc32.h"
#include "unzip/Crc32Fold.h"
#include "unzip/Percent.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The byte-wise table method, the reference the fast path must equal.
uint32_t ByteWiseCRC(uint32_t reg, const uint8_t* p, size_t count) {
    const uint32_t* table = CrcTable();
    for (size_t i = 0; i < count; ++i)
        reg = table[(reg ^ p[i]) & 0xFF] ^ (reg >> 8);
    return reg;
}

uint32_t CrcOf(const std::string& s) {
    return ~UpdateCRC(0xFFFFFFFFu, s.data(), s.size());
}

std::vector<uint8_t> RandomBytes(size_t count, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(gen());
    return bytes;
}

TEST(Crc32, TableIsTheBitwiseDivisionByThePolynomial) {
    const uint32_t* table = CrcTable();
    for (uint32_t b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        uint32_t r = b;
        for (int bit = 0; bit < 8; ++bit)
            r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1)));
        EXPECT_EQ(r, table[b]);
    }
    EXPECT_EQ(0x77073096u, table[1]);
    EXPECT_EQ(0xEDB88320u, table[128]);
    EXPECT_EQ(0x2D02EF8Du, table[255]);
}

TEST(Crc32, KnownVectors) {
    const struct {
        std::string data;
        uint32_t crc;
    } rows[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {std::string(1, '\0'), 0xD202EF8Du},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.data);
        EXPECT_EQ(r.crc, CrcOf(r.data));
        uint32_t reg = 0xFFFFFFFFu;
        for (char c : r.data)
            reg = UpdateCRCByte(reg, static_cast<uint8_t>(c));
        EXPECT_EQ(r.crc, ~reg);
    }
}

TEST(Crc32, EmptyInputLeavesTheRegister) {
    EXPECT_EQ(0x12345678u, UpdateCRC(0x12345678u, nullptr, 0));
}

// Every short length at every alignment, to reach each split between the
// sixteen-byte blocks and the byte-wise tail.
TEST(Crc32, FastPathEqualsByteWiseAtEveryLengthAndAlignment) {
    const std::vector<uint8_t> bytes = RandomBytes(100 + 8, 1);
    for (size_t offset = 0; offset < 8; ++offset)
        for (size_t length = 0; length <= 100; ++length) {
            SCOPED_TRACE("offset " + std::to_string(offset) + " length " + std::to_string(length));
            const uint8_t* p = bytes.data() + offset;
            EXPECT_EQ(ByteWiseCRC(0xFFFFFFFFu, p, length), UpdateCRC(0xFFFFFFFFu, p, length));
            EXPECT_EQ(ByteWiseCRC(0x0u, p, length), UpdateCRC(0x0u, p, length));
        }
}

TEST(Crc32, LargeBufferAgreesWithByteWiseAndZlib) {
    const std::vector<uint8_t> bytes = RandomBytes(1 << 20, 2);
    const uint32_t fast = UpdateCRC(0xFFFFFFFFu, bytes.data(), bytes.size());
    EXPECT_EQ(ByteWiseCRC(0xFFFFFFFFu, bytes.data(), bytes.size()), fast);
    EXPECT_EQ(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())), ~fast);
}

// Both fast methods against the byte-wise one over random lengths (short,
// around the block sizes of the folding, and long) at every alignment of a
// 16-byte lane, from random registers. Where the processor lacks the
// carry-less multiply only the slicing runs, and the dispatch is checked on it.
TEST(Crc32, FoldingAndSlicingEqualByteWiseOverRandomLengthsAndAlignments) {
    const std::vector<uint8_t> bytes = RandomBytes(9000, 4);
    std::mt19937 gen(5);
    for (int round = 0; round < 600; ++round) {
        const size_t offset = gen() % 16;
        const size_t length = round < 300 ? gen() % 300 : gen() % (bytes.size() - 16);
        const uint32_t reg = gen();
        SCOPED_TRACE("offset " + std::to_string(offset) + " length " + std::to_string(length));
        const uint8_t* p = bytes.data() + offset;
        const uint32_t expected = ByteWiseCRC(reg, p, length);
        EXPECT_EQ(expected, UpdateCRCSliced(reg, p, length));
        EXPECT_EQ(expected, UpdateCRC(reg, p, length));
        if (CrcFoldAvailable()) {
            size_t done = 0;
            uint32_t folded = UpdateCRCFold(reg, p, length, &done);
            EXPECT_EQ(length < 64 ? 0 : length - length % 16, done);
            EXPECT_EQ(expected, ByteWiseCRC(folded, p + done, length - done));
        }
    }
}

// The engine feeds the register buffer by buffer; the pieces must chain.
TEST(Crc32, RegisterCarriesAcrossPieces) {
    const std::vector<uint8_t> bytes = RandomBytes(1000, 3);
    const uint32_t whole = UpdateCRC(0xFFFFFFFFu, bytes.data(), bytes.size());
    for (size_t split : {1u, 7u, 8u, 13u, 500u, 999u}) {
        SCOPED_TRACE(split);
        uint32_t reg = UpdateCRC(0xFFFFFFFFu, bytes.data(), split);
        reg = UpdateCRC(reg, bytes.data() + split, bytes.size() - split);
        EXPECT_EQ(whole, reg);
    }
}

TEST(PercentOf, RoundsHalvesToEvenAndStaysInRange) {
    const int64_t big = int64_t(1) << 62;
    const int64_t max = INT64_MAX;
    const struct {
        int64_t done, total;
        int32_t expected;
    } rows[] = {
        {3, 8, 38}, // 37.5
        {1, 8, 12}, // 12.5
        {5, 8, 62}, // 62.5
        {7, 8, 88}, // 87.5
        {1, 3, 33},
        {2, 3, 67},
        {1, 200, 0},
        {3, 200, 2},
        {199, 200, 100},
        {1, 201, 0},
        {0, 8, 0},
        {8, 8, 100},
        {9, 8, 100},
        {max, 1, 100},
        {5, 0, 0},
        {5, -8, 0},
        {0, 0, 0},
        {-3, 8, 0},
        {big / 2, big, 50},
        {big, max, 50},
        {big / 8, big, 12},
        {big / 8 * 3, big, 38},
        {big / 8 * 5, big, 62},
        {big - 1, big, 100},
        {max / 2, max, 50},  // just below a half
        {max / 200, max, 0}, // just below 0.5
        {max / 200 + 1, max, 1},
        {max - 1, max, 100},
        {1, max, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.done) + " of " + std::to_string(r.total));
        EXPECT_EQ(r.expected, PercentOf(r.done, r.total));
    }
}

} // namespace
