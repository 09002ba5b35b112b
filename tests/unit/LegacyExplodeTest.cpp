// The implode decoder (method 6) and its decoding tables: both dictionary
// sizes, two and three trees, 7- and 8-bit distance lookups, codes up to 16
// bits through multi-level tables, and the error rules: bad trees write
// nothing, and no memory for a table shows the out-of-memory message.
#include "LegacyTestSupport.h"

#include "unzip/ExplodeTables.h"
#include "unzip/Legacy.h"
#include "unzip/ZipExceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint16_t Big = 0x0002;   // flag bit 1: 8 KiB dictionary
constexpr uint16_t Three = 0x0004; // flag bit 2: three trees

// A table allocator that counts, and fails from a chosen call on.
struct CountingMemory {
    static int calls, live, failAt; // failAt 0: never
    static void* Allocate(size_t n) {
        if (failAt != 0 && ++calls >= failAt)
            return nullptr;
        if (failAt == 0)
            ++calls;
        ++live;
        return ::operator new(n);
    }
    static void Release(void* p) {
        --live;
        ::operator delete(p);
    }
};
int CountingMemory::calls = 0;
int CountingMemory::live = 0;
int CountingMemory::failAt = 0;

// Puts the counting allocator in for one test.
class ExplodeMemoryTest : public testing::Test {
protected:
    void SetUp() override {
        CountingMemory::calls = CountingMemory::live = CountingMemory::failAt = 0;
        previous = Legacy::SetTableMemory({CountingMemory::Allocate, CountingMemory::Release});
    }
    void TearDown() override { Legacy::SetTableMemory(previous); }
    Legacy::TableMemory previous{};
};

struct Decoded {
    std::string output;
    std::vector<uint16_t> flushes;
    int outOfMemory = 0;
};

Decoded Decode(const std::string& Data, uint16_t Flags, int64_t Size) {
    FakeLegacyEngine e(Data, Size, 6, Flags);
    Legacy::ExplodeMember(e);
    return {e.Output, e.Flushes, e.OutOfMemoryReports};
}

ImplodeTree Deep(int Count) {
    return ImplodeTree(DeepLengths(Count));
}

ImplodeWriter DeepWriter(uint16_t Flags) {
    return ImplodeWriter(Flags, Deep(256), Deep(64), Deep(64));
}

// Every literal, every distance code with varying low bits, every length
// code (63 with its extra byte from 0 to 255), references in front of the
// data, then enough to wrap the 32 KiB window twice.
void WriteScript(ImplodeWriter& W) {
    for (int b = 0; b < 256; ++b)
        W.Literal(uint8_t((b * 37) & 0xFF));
    const uint32_t raw = W.MaxDistance() / 64;
    const uint32_t minMatch = uint32_t(W.MinMatch());
    for (uint32_t d = 0; d < 64; ++d)
        W.Match(d * raw + (d * 5) % raw + 1, minMatch + (d * 7) % 63);
    for (uint32_t extra : {0u, 1u, 128u, 255u})
        W.Match(W.MaxDistance(), minMatch + 63 + extra);
    for (uint32_t i = 0; W.Expected().size() < 3 * 32768; ++i) {
        for (uint32_t k = 0; k < 30; ++k)
            W.Literal(uint8_t((i * 131 + k * k) & 0xFF));
        W.Match(1 + (i * 4099) % W.MaxDistance(), minMatch + (i * 13) % 80);
    }
}

// The published vector: 4 KiB, two trees whose 64 codes are all 6 bits.
TEST(ExplodeTest, DecodesThePublishedVector) {
    const std::string data("\x03\xf5\xf5\xf5\xf5\x03\xf5\xf5\xf5\xf5\xc3\x8a\x1d\x23\xfc\x37", 16);
    EXPECT_EQ("abcabcabc", Decode(data, 0, 9).output);
}

// All four flag combinations, each once with the 7-bit distance lookup and
// once with the 8-bit one that members above 200000 compressed bytes get
// (the data padded behind its end).
TEST(ExplodeTest, DecodesEveryDictionaryAndTreeCount) {
    for (uint16_t flags : {uint16_t(0), Big, Three, uint16_t(Big | Three)}) {
        ImplodeWriter w = DeepWriter(flags);
        WriteScript(w);
        const std::string data = w.Bytes();
        ASSERT_LT(data.size(), 200000u);
        for (const std::string& member : {data, data + std::string(200001 - data.size(), '\x5a')}) {
            SCOPED_TRACE(testing::Message()
                         << "flags " << flags << ", " << member.size() << " bytes");
            const Decoded d = Decode(member, flags, int64_t(w.Expected().size()));
            EXPECT_EQ(w.Expected(), d.output);
            ASSERT_FALSE(d.flushes.empty());
            for (size_t i = 0; i + 1 < d.flushes.size(); ++i)
                EXPECT_EQ(32768, d.flushes[i]) << "flush " << i;
        }
    }
}

// A match that would carry the output past its stated size stops there.
TEST(ExplodeTest, AMatchIsCutAtTheStatedSize) {
    ImplodeWriter w = DeepWriter(Big | Three);
    w.Literal('a').Literal('b').Match(2, 300);
    EXPECT_EQ(w.Expected().substr(0, 50), Decode(w.Bytes(), Big | Three, 50).output);
}

// Past the end of the data the last byte is read again: decoding goes on to
// the stated size and ends.
TEST(ExplodeTest, DataThatEndsTooSoonStopsAtTheStatedSize) {
    ImplodeWriter w = DeepWriter(Three);
    WriteScript(w);
    const std::string data = w.Bytes();
    const std::string out =
        Decode(data.substr(0, data.size() / 2), Three, int64_t(w.Expected().size())).output;
    EXPECT_EQ(w.Expected().size(), out.size());
    EXPECT_NE(w.Expected(), out);
}

// DeepLengths(64) with one 16-bit code made 15 bits long, or one shorter
// code made a bit longer.
std::vector<uint8_t> OverSubscribed64() {
    std::vector<uint8_t> v = DeepLengths(64);
    v[16] = 15;
    return v;
}
std::vector<uint8_t> Incomplete64() {
    std::vector<uint8_t> v = DeepLengths(64);
    ++v.back();
    return v;
}

struct BadTreeCase {
    const char* name;
    uint16_t flags;
    std::vector<uint8_t> literals, lengths, distances;
};

// A description that does not cover its alphabet exactly, or a tree that is
// not complete, ends the member before anything is written.
TEST(ExplodeTest, BadTreesWriteNothing) {
    const std::vector<uint8_t> ok64 = DeepLengths(64), ok256 = DeepLengths(256);
    const std::vector<BadTreeCase> cases = {
        {"literal description for 255 symbols", Three, DeepLengths(255), ok64, ok64},
        {"literal description for 257 symbols", Three, DeepLengths(257), ok64, ok64},
        {"length description for 63 symbols", 0, {}, DeepLengths(63), ok64},
        {"length description for 65 symbols", Big, {}, DeepLengths(65), ok64},
        {"over-subscribed length tree", 0, {}, std::vector<uint8_t>(64, 5), ok64},
        {"over-subscribed distance tree", Three, ok256, ok64, OverSubscribed64()},
        {"incomplete length tree", Big | Three, ok256, Incomplete64(), ok64},
        {"incomplete distance tree", Big, {}, ok64, std::vector<uint8_t>(64, 7)},
        {"incomplete literal tree", Big | Three, std::vector<uint8_t>(256, 9), ok64, ok64},
    };
    for (const BadTreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImplodeWriter w(c.flags, ImplodeTree(c.literals), ImplodeTree(c.lengths),
                        ImplodeTree(c.distances));
        for (int i = 0; i < 100; ++i)
            w.Literal('x');
        const Decoded d = Decode(w.Bytes(), c.flags, 100);
        EXPECT_EQ("", d.output);
        EXPECT_TRUE(d.flushes.empty());
        EXPECT_EQ(0, d.outOfMemory);
    }
}

// Data that ends inside the first description: the byte read again makes
// runs that do not fit.
TEST(ExplodeTest, DataEndingInsideADescriptionWritesNothing) {
    for (const std::string& data :
         {std::string(), std::string("\x10"), std::string("\x00\x3f", 2)}) {
        SCOPED_TRACE(data.size());
        EXPECT_EQ("", Decode(data, Three, 100).output);
        EXPECT_EQ("", Decode(data, 0, 100).output);
    }
}

// No memory for any one table block: the message is asked for once,
// nothing is written, and every block built so far is released.
TEST_F(ExplodeMemoryTest, NoMemoryForATableReportsAndWritesNothing) {
    ImplodeWriter w = DeepWriter(Big | Three);
    WriteScript(w);
    const std::string data = w.Bytes();
    const int64_t size = int64_t(w.Expected().size());
    ASSERT_EQ(w.Expected(), Decode(data, Big | Three, size).output);
    const int blocks = CountingMemory::calls;
    ASSERT_GT(blocks, 3);
    EXPECT_EQ(0, CountingMemory::live);
    for (int failAt = 1; failAt <= blocks; ++failAt) {
        SCOPED_TRACE(failAt);
        CountingMemory::calls = 0;
        CountingMemory::failAt = failAt;
        const Decoded d = Decode(data, Big | Three, size);
        EXPECT_EQ(1, d.outOfMemory);
        EXPECT_EQ("", d.output);
        EXPECT_EQ(0, CountingMemory::live);
    }
}

// An engine whose output file refuses more bytes.
class FullDiskEngine : public FakeLegacyEngine {
public:
    using FakeLegacyEngine::FakeLegacyEngine;
    void FlushOutput() override { throw ECantWriteUCF(ZipText::CantWriteUCF); }
};

// Exceptions of the output sink pass through, and the tables go with them.
TEST_F(ExplodeMemoryTest, AnOutputErrorPassesAndReleasesTheTables) {
    ImplodeWriter w = DeepWriter(Three);
    WriteScript(w);
    FullDiskEngine e(w.Bytes(), int64_t(w.Expected().size()), 6, Three);
    EXPECT_THROW(Legacy::ExplodeMember(e), ECantWriteUCF);
    EXPECT_GT(CountingMemory::calls, 0);
    EXPECT_EQ(0, CountingMemory::live);
}

// --- the decoding tables on their own -------------------------------------

struct ResultCase {
    const char* name;
    std::vector<uint8_t> lengths;
    Legacy::TableResult result;
};

TEST(ExplodeTablesTest, JudgesTheBitLengths) {
    using R = Legacy::TableResult;
    const std::vector<ResultCase> cases = {
        {"one and two bits, twice two", {1, 2, 2}, R::Complete},
        {"the deep chain to 16 bits", DeepLengths(17), R::Complete},
        {"256 symbols of 8 bits", std::vector<uint8_t>(256, 8), R::Complete},
        {"a code left free", {1, 2}, R::Incomplete},
        {"a shorter code made longer", Incomplete64(), R::Incomplete},
        {"a 16-bit code made shorter", OverSubscribed64(), R::OverSubscribed},
        {"no code at all", {0, 0, 0}, R::Incomplete},
        {"one code too many", {1, 2, 2, 2}, R::OverSubscribed},
        {"three codes of one bit", {1, 1, 1}, R::OverSubscribed},
        {"a length above 16", {1, 17}, R::OverSubscribed},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> ops(c.lengths.size(), 0);
        const std::vector<uint16_t> values(c.lengths.size(), 0);
        Legacy::DecodingTable t;
        EXPECT_EQ(c.result,
                  t.Build(c.lengths.data(), int(c.lengths.size()), 7, ops.data(), values.data()));
    }
}

// Follows the table along bits given in stream order; Pad fills the bits
// beyond the code. Returns the final entry and the bits it took.
const Legacy::TableEntry* Walk(const Legacy::DecodingTable& T, const std::vector<int>& Bits,
                               int Pad, int& Used, int& Levels) {
    auto bit = [&](size_t i) { return i < Bits.size() ? Bits[i] : Pad; };
    int width = T.RootBits();
    const Legacy::TableEntry* block = T.Root();
    Used = 0;
    Levels = 0;
    for (;;) {
        uint32_t index = 0;
        for (int i = 0; i < width; ++i)
            index |= uint32_t(bit(size_t(Used + i))) << i;
        const Legacy::TableEntry* e = block + index;
        ++Levels;
        Used += e->Bits;
        if (e->Op <= Legacy::OpLiteral || e->Op == Legacy::OpInvalid)
            return e;
        width = e->Op - Legacy::OpLinkBase;
        block = e->Next;
    }
}

// Every symbol's canonical code (the complement of the stored one) leads to
// its own value with exactly its length, whatever follows; 16-bit codes
// under a 7-bit root take three levels.
TEST(ExplodeTablesTest, EveryCodeReachesItsSymbol) {
    for (int rootBits : {7, 8, 9}) {
        const std::vector<uint8_t> lengths = DeepLengths(64);
        const ImplodeTree tree(lengths);
        std::vector<uint8_t> ops(64, 0);
        std::vector<uint16_t> values(64);
        for (int s = 0; s < 64; ++s)
            values[size_t(s)] = uint16_t(1000 + s);
        ops[63] = 8;
        Legacy::DecodingTable t;
        ASSERT_EQ(Legacy::TableResult::Complete,
                  t.Build(lengths.data(), 64, rootBits, ops.data(), values.data()));
        for (int s = 0; s < 64; ++s) {
            SCOPED_TRACE(testing::Message() << "root " << rootBits << ", symbol " << s);
            BitWriter stored;
            tree.Write(stored, s);
            std::vector<int> bits;
            for (size_t i = 0; i < stored.BitCount(); ++i)
                bits.push_back(((uint8_t(stored.Bytes()[i / 8]) >> (i % 8)) & 1) ^ 1);
            for (int pad : {0, 1}) {
                int used = 0, levels = 0;
                const Legacy::TableEntry* e = Walk(t, bits, pad, used, levels);
                EXPECT_EQ(1000 + s, e->Value);
                EXPECT_EQ(ops[size_t(s)], e->Op);
                EXPECT_EQ(int(lengths[size_t(s)]), used);
                if (rootBits == 7 && lengths[size_t(s)] == 16) {
                    EXPECT_EQ(3, levels);
                }
            }
        }
    }
}

// In an incomplete tree the bits no code starts with lead to the invalid
// operation.
TEST(ExplodeTablesTest, UnusedCodesOfAnIncompleteTreeAreInvalid) {
    const uint8_t lengths[] = {1, 2};
    const uint8_t ops[] = {0, 0};
    const uint16_t values[] = {10, 11};
    Legacy::DecodingTable t;
    ASSERT_EQ(Legacy::TableResult::Incomplete, t.Build(lengths, 2, 2, ops, values));
    // Canonical codes: 0 and 10; the index holds the first bit lowest.
    EXPECT_EQ(10, t.Root()[0].Value);
    EXPECT_EQ(10, t.Root()[2].Value);
    EXPECT_EQ(11, t.Root()[1].Value);
    EXPECT_EQ(2, t.Root()[1].Bits);
    EXPECT_EQ(Legacy::OpInvalid, t.Root()[3].Op);
}

TEST_F(ExplodeMemoryTest, ReleaseFreesEveryBlockOfATable) {
    const std::vector<uint8_t> lengths = DeepLengths(256);
    const std::vector<uint8_t> ops(256, Legacy::OpLiteral);
    const std::vector<uint16_t> values(256, 0);
    {
        Legacy::DecodingTable t;
        ASSERT_EQ(Legacy::TableResult::Complete,
                  t.Build(lengths.data(), 256, 9, ops.data(), values.data()));
        EXPECT_GT(CountingMemory::live, 1);
        t.Release();
        EXPECT_EQ(0, CountingMemory::live);
        EXPECT_EQ(nullptr, t.Root());
        ASSERT_EQ(Legacy::TableResult::Complete,
                  t.Build(lengths.data(), 256, 9, ops.data(), values.data()));
    }
    EXPECT_EQ(0, CountingMemory::live);
    CountingMemory::calls = 0;
    CountingMemory::failAt = 2;
    Legacy::DecodingTable t;
    EXPECT_EQ(Legacy::TableResult::OutOfMemory,
              t.Build(lengths.data(), 256, 9, ops.data(), values.data()));
    EXPECT_EQ(0, CountingMemory::live);
    EXPECT_EQ(nullptr, t.Root());
}

} // namespace
