// The shrink decoder (method 1) on hand-made code streams: code-size
// increases up to 13 bits, the partial clear, the KwKwK case, the output
// buffer rules, and malformed streams that must stop it safely.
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

// Decodes a member of Data with a stated size large enough for any case.
Decoded Decode(const std::string& Data) {
    FakeLegacyEngine e(Data, int64_t(1) << 40, 1);
    Legacy::UnshrinkMember(e);
    return {e.Output, e.Flushes};
}

std::string Unshrink(const std::string& Data) {
    return Decode(Data).output;
}

std::string Bytes(std::initializer_list<int> List) {
    std::string s;
    for (int b : List)
        s += char(b);
    return s;
}

struct StreamCase {
    const char* name;
    std::string data;
    std::string expected;
};

// The published vectors and hand-made streams; codes are 9 bits wide unless
// widened.
std::vector<StreamCase> StreamCases() {
    return {
        {"KwKwK: 259 is the code about to be defined", Bytes({0x41, 0x84, 0x04, 0x1c, 0x08}),
         "ABABABA"},
        {"256,1 widens the codes to 10 bits", Bytes({0x41, 0x84, 0x00, 0x0c, 0x10, 0xd0, 0x40}),
         "ABABABA"},
        {"256,2 frees the leaves; the free codes are reused from the lowest up",
         Bytes({0x41, 0x84, 0x04, 0x0c, 0x02, 0x50, 0xc0, 0x10, 0x81, 0x04, 0x01}), "ABABACACACA"},
        // 259 (ABBC) takes the freed 261 (ABB) as parent: the clear came
        // right after 261 was decoded, and 261's slot is not handed out again
        // before 259 is used.
        {"a freed parent keeps its string until its slot is reused",
         ShrinkWriter()
             .Codes({65, 66, 67, 68, 257, 258, 261})
             .PartialClear()
             .Codes({67, 259})
             .Bytes(),
         "ABCDABBCABBCABBC"},
        // After the first clear 259 (CC) is in use above the free pointer;
        // the second clear frees it as a leaf, so 259 comes back as the next
        // free code (KwKwK: AA).
        {"a clear also frees leaves above the free pointer",
         ShrinkWriter()
             .Codes({65, 66, 67, 259, 65})
             .PartialClear()
             .Code(66)
             .PartialClear()
             .Codes({67, 65, 259})
             .Bytes(),
         "ABCCCABCAAA"},
        {"an escape with another sub-code is ignored",
         ShrinkWriter().Code(65).Escape(7).Codes({66, 257}).Bytes(), "ABAB"},
        {"empty data writes nothing", "", ""},
        {"a first code that is no byte writes nothing", ShrinkWriter().Codes({300, 65}).Bytes(),
         ""},
        {"data ending inside an escape stops there", ShrinkWriter().Codes({65, 66, 256}).Bytes(),
         "AB"},
        {"a code cut off by the end of the data is not decoded", Bytes({0x41, 0x84, 0x04, 0x1c}),
         "ABAB"},
        // Codes never defined: one is taken like the code about to be
        // defined; an entry built on it has a parent chain that never ends.
        {"an undefined code is taken as the code about to be defined",
         ShrinkWriter().Code(65).Widen().Widen().Widen().Widen().Codes({8191, 66}).Bytes(), "AAAB"},
        {"a chain through an undefined code stops the decoding",
         ShrinkWriter().Code(65).Widen().Widen().Widen().Widen().Codes({8191, 66, 258, 65}).Bytes(),
         "AAAB"},
        // 257 becomes its own parent: it was decoded last before the clear
        // and is the lowest code the clear freed.
        {"a cycle of parent codes stops the decoding",
         ShrinkWriter().Codes({65, 66, 257}).PartialClear().Codes({67, 257, 66}).Bytes(), "ABABC"},
    };
}

TEST(UnshrinkTest, DecodesTheStreams) {
    for (const StreamCase& c : StreamCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Unshrink(c.data));
    }
}

// Literals only: every code adds the entry of its byte and the next, so
// entry 257 + i is b[i] b[i+1]. The encoder widens when the next free code
// reaches 512, 1024, 2048 and 4096.
struct LiteralRun {
    std::string bytes;
    ShrinkWriter stream;
};

LiteralRun Literals(int Count) {
    LiteralRun run;
    for (int i = 0; i < Count; ++i) {
        run.bytes += char((i * 7 + i / 13) & 0xFF);
        run.stream.Code(uint8_t(run.bytes.back()));
        if (257 + i == (1 << run.stream.Width()) - 1)
            run.stream.Widen();
    }
    return run;
}

TEST(UnshrinkTest, FourWideningsReachThirteenBitCodes) {
    LiteralRun run = Literals(4200);
    ASSERT_EQ(13, run.stream.Width());
    const int code = 257 + 4100; // above 4095: needs all 13 bits
    run.stream.Code(code);
    EXPECT_EQ(run.bytes + run.bytes.substr(4100, 2), Unshrink(run.stream.Bytes()));
}

// A fifth widening would make 14-bit codes, beyond the tables: the decoding
// ends, and what came before stays.
TEST(UnshrinkTest, AFifthWideningStopsTheDecoding) {
    LiteralRun run = Literals(4200);
    run.stream.Widen().Code(65);
    EXPECT_EQ(run.bytes, Unshrink(run.stream.Bytes()));
}

// One long run of 'a': each code is the KwKwK code, one byte longer than the
// one before, up to strings above 2048 bytes. Short strings go to the output
// buffer as one block, long ones byte by byte; either way the buffer never
// overflows (the stand-in checks every flush) and every flush but the last
// is a full one.
TEST(UnshrinkTest, LongStringsFillTheOutputBufferExactly) {
    ShrinkWriter w;
    w.Code('a');
    size_t total = 1;
    for (int code = 257; code < 257 + 2100; ++code) {
        if (code >= (1 << w.Width()))
            w.Widen();
        w.Code(code);
        total += size_t(code - 257 + 2);
    }
    const Decoded d = Decode(w.Bytes());
    EXPECT_EQ(std::string(total, 'a'), d.output);
    ASSERT_FALSE(d.flushes.empty());
    for (size_t i = 0; i + 1 < d.flushes.size(); ++i)
        ASSERT_EQ(32768, d.flushes[i]) << "flush " << i;
}

} // namespace
