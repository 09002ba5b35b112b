// The pieces the legacy decoders share (the bit reader on the engine's bit
// buffer, the mask table, FlushWindow) and the three handlers inside whole
// extraction runs: dispatch by method, encrypted legacy members, damaged
// members that fail their check, and the out-of-memory message.
#include "LegacyTestSupport.h"
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Format.h"
#include "base/Os.h"
#include "unzip/ExplodeTables.h"
#include "unzip/LegacyBits.h"
#include "unzip/LegacyWindow.h"
#include "unzip/UnZipper.h"

#include <zlib.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

uint32_t Crc(const std::string& s) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

TEST(LegacyBitsTest, MaskTableHoldsTheLowBitMasks) {
    ASSERT_EQ(17u, Legacy::MaskBits.size());
    for (int n = 0; n <= 16; ++n)
        EXPECT_EQ((1u << n) - 1, Legacy::MaskBits[size_t(n)]) << n;
}

// Bits come from the low end of each byte; the next byte's bits follow
// above. A refill adds whole bytes until at least 25 bits are held.
TEST(LegacyBitsTest, TakeBitsReadsFromTheLowEndAndRefillsTo25Bits) {
    FakeLegacyEngine e("\xB5\x3C\x01\x02\x03\x04\x05\x06\x07\x08", 100, 1);
    EXPECT_EQ(5, Legacy::TakeBits(e, 3)); // 101 of 1011'0101
    EXPECT_EQ(4, e.BytesDelivered);
    EXPECT_EQ(29, e.State().BitCount);
    EXPECT_EQ(22 | (12 << 5), Legacy::TakeBits(e, 9)); // 10110, then 1100 of 0011'1100
    EXPECT_EQ(3, Legacy::TakeBits(e, 4));
    EXPECT_EQ(0x0201, Legacy::TakeBits(e, 16));
    EXPECT_EQ(4, e.BytesDelivered); // no refill while enough bits are held
    EXPECT_EQ(0, e.State().BitCount);
    EXPECT_EQ(0x03, Legacy::TakeBits(e, 8));
    EXPECT_EQ(8, e.BytesDelivered); // from 0 bits: four bytes
    EXPECT_EQ(0, e.State().EndOfData);
}

// The end-of-data flag is set by a refill that found not a single byte; past
// the end the bits read as zeros and the count stays at 0.
TEST(LegacyBitsTest, EndOfDataOnlyWhenNoByteArrived) {
    FakeLegacyEngine e("\xFF", 100, 1);
    EXPECT_EQ(0xFF, Legacy::TakeBits(e, 9)); // one byte came: not the end yet
    EXPECT_EQ(0, e.State().EndOfData);
    EXPECT_EQ(0, e.State().BitCount);
    EXPECT_EQ(0, Legacy::TakeBits(e, 5));
    EXPECT_EQ(1, e.State().EndOfData);
    EXPECT_EQ(0, e.State().BitCount);
    EXPECT_EQ(0, Legacy::TakeBits(e, 16));
    EXPECT_EQ(1, e.State().EndOfData);
}

// FlushWindow fills the output buffer up to 32768 bytes, flushes it, and
// leaves the rest waiting.
TEST(LegacyBitsTest, FlushWindowFillsTheOutputBufferInPieces) {
    FakeLegacyEngine e("", 100000, 2);
    EngineState& s = e.State();
    for (int i = 0; i < 30000; ++i)
        *s.OutPtr++ = 'o';
    s.OutCount = 30000;
    for (uint32_t i = 0; i < 5000; ++i)
        e.WorkArea()[i] = uint8_t('a' + i % 26);
    Legacy::FlushWindow(e, 5000);
    EXPECT_EQ(std::vector<uint16_t>{32768}, e.Flushes);
    EXPECT_EQ(2232, s.OutCount);
    e.FlushOutput();
    EXPECT_EQ((std::vector<uint16_t>{32768, 2232}), e.Flushes);
    std::string window;
    for (uint32_t i = 0; i < 5000; ++i)
        window += char('a' + i % 26);
    EXPECT_EQ(std::string(30000, 'o') + window, e.Output);
}

using BadCrc = std::tuple<int32_t, int32_t, int32_t>; // calculated, stored, index
using Message = std::tuple<int32_t, std::string, std::string, uint32_t>; // id, text, caption, flags

// A component extracting every member of a built archive into <scratch>\out,
// recording bad CRCs, messages and the last percentage of each member.
class LegacyHandlersTest : public testing::Test {
protected:
    LegacyHandlersTest() : dest(dir.File("out")), z(nullptr) {
        z.SetDestDir(dest);
        z.DoAll = true;
        z.OverwriteMode = Always;
        z.OnBadCRC = [this](TUnZipper*, int32_t calc, int32_t stored, int32_t i) {
            badCrcs.emplace_back(calc, stored, i);
        };
        z.OnStartUnZip = [this](TUnZipper*, int32_t i, std::string&, bool&) { current = i; };
        z.OnFilePercentDone = [this](TUnZipper*, int32_t p) { percents[current] = p; };
    }
    int32_t Run(ZipBuilder& b) {
        const std::string path = dir.File(Format("a%d.zip", {++archives}));
        b.Write(path);
        z.SetZipName(path);
        return z.UnZip();
    }
    void RecordMessages() {
        z.OnHandleMessage = [this](TUnZipper*, int32_t id, const std::string& text,
                                   const std::string& caption, uint32_t flags, int32_t& ret) {
            messages.emplace_back(id, text, caption, flags);
            ret = Os::idOk;
        };
    }
    std::string Out(const std::string& name) const { return dest + "\\" + name; }

    ScratchDir dir;
    std::string dest;
    TUnZipper z;
    int archives = 0;
    int32_t current = -1;
    std::vector<BadCrc> badCrcs;
    std::vector<Message> messages;
    std::map<int32_t, int32_t> percents;
};

// A member whose stored bytes are Data (method and flags as given) and whose
// content is Content.
ZipMember Packed(const std::string& Name, uint16_t Method, const std::string& Data,
                 const std::string& Content, uint16_t Flags = 0) {
    ZipMember m;
    m.name = Name;
    m.method = Method;
    m.data = Data;
    m.flags = Flags;
    m.crc = Crc(Content);
    m.uncompressedSize = int64_t(Content.size());
    return m;
}

std::string Mixed(size_t Size) {
    std::string s;
    for (uint32_t x = 12345; s.size() < Size;) {
        x = x * 1103515245u + 12345u;
        s += (x >> 28) < 10 ? char(x >> 20) : "lorem ipsum "[(x >> 16) % 12];
    }
    return s;
}

ReduceWriter ReduceOf(int Factor, const std::string& Content) {
    ReduceWriter w(Factor);
    w.Followers(' ', "lip").Followers('o', "r").Followers('l', "o");
    for (size_t i = 0; i < Content.size();) {
        const size_t back = size_t(256) << Factor;
        if (i >= back && i + 12 <= Content.size() &&
            Content.compare(i, 12, Content, i - back, 12) == 0) {
            w.Match(uint32_t(back), 12);
            i += 12;
        } else {
            w.Literal(uint8_t(Content[i++]));
        }
    }
    return w;
}

ImplodeWriter ImplodeOf(uint16_t Flags, int Seed) {
    ImplodeWriter w(Flags, ImplodeTree(DeepLengths(256)), ImplodeTree(DeepLengths(64)),
                    ImplodeTree(DeepLengths(64)));
    for (int i = 0; w.Expected().size() < 70000; ++i) {
        for (int k = 0; k < 20; ++k)
            w.Literal(uint8_t("implode "[(i + k * Seed) % 8]));
        w.Match(uint32_t(1 + (i * 577) % w.MaxDistance()), uint32_t(w.MinMatch() + i % 70));
    }
    return w;
}

// Methods 1 to 6 reach their decoders: every member is written with its
// content, passes its check, and its progress reaches 100.
TEST_F(LegacyHandlersTest, EveryLegacyMethodIsDecoded) {
    ZipBuilder b;
    std::map<std::string, std::string> contents;
    auto add = [&](const ZipMember& m, const std::string& content) {
        b.Add(m);
        contents[m.name] = content;
    };
    add(Packed("shrunk.txt", 1, std::string("\x41\x84\x04\x1c\x08", 5), "ABABABA"), "ABABABA");
    for (int factor = 1; factor <= 4; ++factor) {
        const ReduceWriter w = ReduceOf(factor, Mixed(50000));
        add(Packed(Format("reduced%d.bin", {factor}), uint16_t(factor + 1), w.Bytes(),
                   w.Expected()),
            w.Expected());
    }
    for (uint16_t flags : {0, 2, 4, 6}) {
        const ImplodeWriter w = ImplodeOf(flags, flags + 1);
        add(Packed(Format("imploded%d.bin", {int(flags)}), 6, w.Bytes(), w.Expected(), flags),
            w.Expected());
    }
    EXPECT_EQ(int32_t(contents.size()), Run(b));
    EXPECT_TRUE(badCrcs.empty());
    for (const auto& c : contents) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(c.second, ReadFileBytes(Out(c.first)));
    }
    for (int32_t i = 0; i < int32_t(contents.size()); ++i)
        EXPECT_EQ(100, percents[i]) << i;
}

// The legacy decoders take their bytes through the engine's decryption.
TEST_F(LegacyHandlersTest, EncryptedLegacyMembersAreDecrypted) {
    const ImplodeWriter imploded = ImplodeOf(6, 3);
    const ReduceWriter reduced = ReduceOf(2, Mixed(20000));
    ZipMember a = Packed("imploded.bin", 6, imploded.Bytes(), imploded.Expected(), 6);
    ZipMember b = Packed("reduced.bin", 3, reduced.Bytes(), reduced.Expected());
    a.password = b.password = "secret";
    ZipBuilder zb;
    zb.Add(a);
    zb.Add(b);
    z.SetPassword("secret");
    EXPECT_EQ(2, Run(zb));
    EXPECT_EQ(imploded.Expected(), ReadFileBytes(Out("imploded.bin")));
    EXPECT_EQ(reduced.Expected(), ReadFileBytes(Out("reduced.bin")));
}

// Damaged members end without an exception and fail their check; the run
// goes on with the next member. CalcCRC 0 is the untouched register: the
// decoder wrote nothing.
TEST_F(LegacyHandlersTest, DamagedMembersFailTheirCheck) {
    const ReduceWriter reduced = ReduceOf(4, Mixed(40000));
    const std::string reducedData = reduced.Bytes();
    ImplodeWriter badTree(4, ImplodeTree(DeepLengths(256)),
                          ImplodeTree(std::vector<uint8_t>(64, 5)), ImplodeTree(DeepLengths(64)));
    badTree.Literal('x').Literal('y');
    ShrinkWriter fifthWidening;
    fifthWidening.Code('a');
    for (int i = 0; i < 5; ++i)
        fifthWidening.Widen();
    fifthWidening.Code('b');

    ZipBuilder b;
    b.Add(Packed("tree.bin", 6, badTree.Bytes(), "xy", 4));
    b.Add(Packed("cut.bin", 5, reducedData.substr(0, reducedData.size() / 3), reduced.Expected()));
    b.Add(Packed("wide.txt", 1, fifthWidening.Bytes(), "ab"));
    b.Add(Packed("long.txt", 1, std::string("\x41\x84\x04\x1c\x08", 5), "ABABAB")); // one byte more
    b.AddStored("after.txt", "after");

    EXPECT_EQ(1, Run(b));
    ASSERT_EQ(4u, badCrcs.size());
    EXPECT_EQ(BadCrc(0, int32_t(Crc("xy")), 0), badCrcs[0]);
    EXPECT_EQ(1, std::get<2>(badCrcs[1]));
    EXPECT_EQ(BadCrc(int32_t(Crc("a")), int32_t(Crc("ab")), 2), badCrcs[2]);
    EXPECT_EQ(3, std::get<2>(badCrcs[3]));
    EXPECT_EQ(100, percents[1]); // the cut reduced member still produced its stated size
    for (const char* name : {"tree.bin", "cut.bin", "wide.txt", "long.txt"})
        EXPECT_FALSE(Os::FileExists(Out(name))) << name;
    EXPECT_EQ("after", ReadFileBytes(Out("after.txt")));
}

void* NoMemory(size_t) {
    return nullptr;
}
void NothingToRelease(void*) {}

// No memory for a decoding table: message 193 through the message routine,
// nothing written, the member fails its check and the run goes on.
TEST_F(LegacyHandlersTest, NoMemoryForATableShowsMessage193) {
    const ImplodeWriter w = ImplodeOf(2, 5);
    ZipBuilder b;
    b.Add(Packed("imploded.bin", 6, w.Bytes(), w.Expected(), 2));
    b.Add(Packed("shrunk.txt", 1, std::string("\x41\x84\x04\x1c\x08", 5), "ABABABA"));
    RecordMessages();
    const Legacy::TableMemory previous = Legacy::SetTableMemory({NoMemory, NothingToRelease});
    const int32_t written = Run(b);
    Legacy::SetTableMemory(previous);

    EXPECT_EQ(1, written);
    EXPECT_EQ(std::vector<Message>{Message(193, "*** inflate out of memory ***", "Error", 0)},
              messages);
    EXPECT_EQ(std::vector<BadCrc>{BadCrc(0, int32_t(Crc(w.Expected())), 0)}, badCrcs);
    EXPECT_FALSE(Os::FileExists(Out("imploded.bin")));
    EXPECT_EQ("ABABABA", ReadFileBytes(Out("shrunk.txt")));
}

} // namespace
