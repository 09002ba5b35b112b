// The reduce decoder (methods 2 to 5) on hand-made streams: follower sets
// and their index widths, the length and distance rules of every factor,
// zeros for references in front of the data, the 16 KiB window, and data
// that ends too soon.
#include "LegacyTestSupport.h"

#include "unzip/Legacy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Decoded {
    std::string output;
    std::vector<uint16_t> flushes;
};

Decoded Decode(const std::string& Data, int Factor, int64_t Size) {
    FakeLegacyEngine e(Data, Size, uint16_t(Factor + 1));
    Legacy::UnreduceMember(e);
    return {e.Output, e.Flushes};
}

std::string Unreduce(const std::string& Data, int Factor, int64_t Size) {
    return Decode(Data, Factor, Size).output;
}

// Deterministic bytes with every value, 144 included.
std::string Noise(size_t Size, uint32_t Seed) {
    std::string s;
    for (uint32_t x = Seed * 2654435761u + 1; s.size() < Size;) {
        x = x * 1103515245u + 12345u;
        s += char(x >> 23);
    }
    return s;
}

// The published vector: factor 1, 256 empty follower sets, three literals,
// a 5-byte copy from 3 back that overlaps itself, an escaped 144.
TEST(UnreduceTest, DecodesThePublishedVector) {
    const std::string data = std::string(192, '\0') + "\x61\x62\x63\x90\x02\x02\x90\x00";
    EXPECT_EQ("abcabcab\x90", Unreduce(data, 1, 9));
}

struct FactorCase {
    int factor;
    uint32_t maxDistance; // 256 << factor
    uint32_t maxLength;   // mask + 3 + 255
};

// For every factor: references at the largest distance, lengths that need
// the extension byte up to the longest, and overlapping copies.
TEST(UnreduceTest, EveryFactorReachesItsLargestDistanceAndLength) {
    for (const FactorCase c : {FactorCase{1, 512, 385}, FactorCase{2, 1024, 321},
                               FactorCase{3, 2048, 289}, FactorCase{4, 4096, 273}}) {
        SCOPED_TRACE(c.factor);
        ReduceWriter w(c.factor);
        for (char ch : Noise(c.maxDistance + 100, uint32_t(c.factor)))
            w.Literal(uint8_t(ch));
        const uint32_t mask = 0xFFu >> c.factor;
        w.Match(c.maxDistance, 3)
            .Match(c.maxDistance, c.maxLength)
            .Match(c.maxDistance - 1, mask + 2)     // the longest without extension
            .Match(c.maxDistance / 2 + 7, mask + 3) // extension byte 0
            .Match(1, 40)
            .Match(257, 3)
            .Literal(144);
        EXPECT_EQ(w.Expected(), Unreduce(w.Bytes(), c.factor, int64_t(w.Expected().size())));
    }
}

// The previous byte's set decides: an empty set means 8 bits; otherwise one
// bit, then 8 bits or an index of the set's width (1 bit for one or two
// bytes, 2 for three or four, ..., 5 for up to 32).
TEST(UnreduceTest, FollowerSetsPredictTheNextByte) {
    ReduceWriter w(2);
    w.Followers(0, "x")
        .Followers('x', "ab")
        .Followers('a', "xyz")
        .Followers('b', "abcde")
        .Followers('c', "0123456789abcdef")
        .Followers('y', "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef")
        .Followers(144, "\x01\x02\x03")
        .Followers('z', std::string(1, char(144)));
    for (char ch : std::string("xaxbcfcgbbeacyfyzz\x90yQyyxa"))
        w.Literal(uint8_t(ch));
    w.Match(5, 9).Literal('c').Literal('9');
    EXPECT_EQ(w.Expected(), Unreduce(w.Bytes(), 2, int64_t(w.Expected().size())));
}

// Format note: sources in front of the first byte read as zeros, even where
// the work area holds other bytes (the stand-in fills it with a pattern).
TEST(UnreduceTest, ReferencesBeforeTheStartGiveZeros) {
    ReduceWriter w(4);
    w.Literal('x').Literal('y').Literal('z');
    w.Match(5, 8).Match(4096, 10).Literal('!');
    const std::string expected =
        std::string("xyz") + std::string("\0\0xyz\0\0x", 8) + std::string(10, '\0') + "!";
    ASSERT_EQ(expected, w.Expected());
    EXPECT_EQ(w.Expected(), Unreduce(w.Bytes(), 4, int64_t(w.Expected().size())));
}

// A script long enough to wrap the 16 KiB window several times, with copies
// that cross its end and read across it.
ReduceWriter LongScript(int Factor) {
    ReduceWriter w(Factor);
    const std::string noise = Noise(60000, 99);
    const uint32_t maxDistance = 256u << Factor;
    for (uint32_t i = 0; i < 800; ++i) {
        for (uint32_t k = 0; k < 40; ++k)
            w.Literal(uint8_t(noise[i * 40 + k]));
        w.Match(1 + (i * 997) % maxDistance, 4 + (i * 31) % 260);
    }
    return w;
}

TEST(UnreduceTest, TheWindowWrapsAndFlushesFullBuffers) {
    const ReduceWriter w = LongScript(4);
    ASSERT_GT(w.Expected().size(), 3u * 16384);
    const Decoded d = Decode(w.Bytes(), 4, int64_t(w.Expected().size()));
    EXPECT_EQ(w.Expected(), d.output);
    ASSERT_FALSE(d.flushes.empty());
    for (size_t i = 0; i + 1 < d.flushes.size(); ++i)
        EXPECT_EQ(32768, d.flushes[i]) << "flush " << i;
}

// No validity test: the bits past the end read as zeros, and the member
// still comes out at its stated size (and fails its CRC comparison later).
TEST(UnreduceTest, DataThatEndsTooSoonStillGivesTheStatedSize) {
    const ReduceWriter w = LongScript(3);
    const std::string full = w.Bytes();
    const int64_t size = int64_t(w.Expected().size());
    for (size_t keep : {size_t(0), size_t(100), full.size() / 2, full.size() - 1}) {
        SCOPED_TRACE(keep);
        const std::string out = Unreduce(full.substr(0, keep), 3, size);
        EXPECT_EQ(size_t(size), out.size());
        EXPECT_NE(w.Expected(), out);
    }
}

// A copy that would carry the output past its stated size stops there.
TEST(UnreduceTest, ACopyIsCutAtTheStatedSize) {
    ReduceWriter w(1);
    w.Literal('a').Literal('b').Match(2, 300);
    EXPECT_EQ(w.Expected().substr(0, 100), Unreduce(w.Bytes(), 1, 100));
}

// The count of bytes to produce is the low 32 bits of the stated size, taken
// as a signed number.
TEST(UnreduceTest, TheSizeCountsByItsLow32Bits) {
    ReduceWriter w(1);
    for (char ch : std::string("abcdefgh"))
        w.Literal(uint8_t(ch));
    const std::string data = w.Bytes();
    EXPECT_EQ("abcde", Unreduce(data, 1, (int64_t(1) << 32) + 5));
    EXPECT_EQ("", Unreduce(data, 1, int64_t(1) << 31));
    EXPECT_EQ("", Unreduce(data, 1, 0));
}

} // namespace
