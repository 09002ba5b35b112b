// The decompression engine through whole runs: stored and deflated data
// across chunk boundaries, broken and cut-short data, the stated-size bound
// and the progress events.
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Format.h"
#include "base/Os.h"
#include "unzip/UnZipper.h"

#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr size_t kChunk = 32768;

// Field offsets patched below, in the central record and the local header.
constexpr size_t kCentralCompressedSize = 20;
constexpr size_t kLocalCompressedSize = 18;

// A raw deflate stream of stored blocks of at most blockSize bytes each:
// block header byte (bit 0 final, type 00), LEN, NLEN, the bytes. Each
// block costs 5 bytes, so the stream length can be chosen exactly.
std::string StoredBlocks(const std::string& data, size_t blockSize) {
    std::string out;
    for (size_t at = 0; at < data.size() || at == 0; at += blockSize) {
        size_t n = std::min(blockSize, data.size() - at);
        bool last = at + n >= data.size();
        out += char(last ? 1 : 0);
        out += char(n & 0xFF);
        out += char(n >> 8);
        out += char(~n & 0xFF);
        out += char((~n >> 8) & 0xFF);
        out += data.substr(at, n);
        if (last)
            break;
    }
    return out;
}

// A member given as ready-made deflate bytes that decode to content.
ZipMember RawDeflated(const std::string& name, const std::string& bytes,
                      const std::string& content) {
    ZipMember m;
    m.name = name;
    m.data = bytes;
    m.method = 8;
    m.raw = true;
    m.crc = ZlibCrc(content);
    m.uncompressedSize = int64_t(content.size());
    return m;
}

ZipMember Member(const std::string& name, const std::string& data, uint16_t method) {
    ZipMember m;
    m.name = name;
    m.data = data;
    m.method = method;
    return m;
}

using BadCrc = std::tuple<int32_t, int32_t, int32_t>; // calculated, stored, index

// Compares without printing whole files: sizes and the first difference.
testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual) {
    if (expected == actual)
        return testing::AssertionSuccess();
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    return testing::AssertionFailure() << "expected " << expected.size() << " bytes, got "
                                       << actual.size() << ", first difference at " << at;
}

// Extracts every member into <scratch>\out, recording results and progress.
class EngineTest : public testing::Test {
protected:
    EngineTest() : dest(dir.File("out")), z(nullptr) {
        z.SetDestDir(dest);
        z.DoAll = true;
        z.RecreateDirs = true;
        z.OverwriteMode = Always; // tables extract the same names again
        z.OnBadCRC = [this](TUnZipper*, int32_t calc, int32_t stored, int32_t i) {
            badCrcs.emplace_back(calc, stored, i);
        };
        z.OnEndUnZip = [this](TUnZipper*, int32_t, const std::string& name) {
            ended.push_back(name);
        };
        z.OnUnZipComplete = [this](TUnZipper*, int32_t n) { completed.push_back(n); };
    }

    // Writes bytes under a new archive name and extracts it.
    int32_t Run(const std::string& bytes) {
        std::string path = dir.File(Format("a%d.zip", {++archives}));
        WriteFileBytes(path, bytes);
        z.SetZipName(path);
        return z.UnZip();
    }
    int32_t Run(ZipBuilder& b) { return Run(b.Build()); }
    std::string Out(const std::string& rel) const { return dest + "\\" + rel; }

    ScratchDir dir; // first: outlives the component, which may hold the archive open
    std::string dest;
    TUnZipper z;
    int archives = 0;
    std::vector<BadCrc> badCrcs;
    std::vector<std::string> ended;
    std::vector<int32_t> completed;
};

struct InflateCase {
    const char* label;
    std::string bytes;     // the member's deflate data
    std::string content;   // what it decodes to
    size_t compressedSize; // checked, so that a changed fixture cannot miss its boundary
};

std::vector<InflateCase> InflateCases() {
    const std::string a = TestNoise(32763, 1), b = TestNoise(2 * 32763, 2), c = TestText(300000, 3),
                      d = TestNoise(100000, 4), e = TestText(5000, 5);
    return {
        {"one stored block of exactly 32768 bytes", StoredBlocks(a, 32763), a, kChunk},
        {"two stored blocks of exactly 65536 bytes", StoredBlocks(b, 32763), b, 2 * kChunk},
        {"zlib stream over many input and output chunks", RawDeflate(c), c, RawDeflate(c).size()},
        {"incompressible data", RawDeflate(d), d, RawDeflate(d).size()},
        {"bytes after the stream end", RawDeflate(e) + "left unread", e, RawDeflate(e).size() + 11},
    };
}

} // namespace

TEST_F(EngineTest, InflatesWholeMembersAcrossChunkBoundaries) {
    for (const InflateCase& c : InflateCases()) {
        SCOPED_TRACE(c.label);
        ended.clear();
        ZipBuilder b;
        b.Add(RawDeflated("m.bin", c.bytes, c.content));
        b.Build();
        ASSERT_EQ(c.compressedSize, b.CompressedSize(0));

        EXPECT_EQ(1, Run(b));
        EXPECT_TRUE(SameBytes(c.content, ReadFileBytes(Out("m.bin"))));
        EXPECT_TRUE(badCrcs.empty());
    }
}

TEST_F(EngineTest, StoredMemberIsCopiedAcrossChunkBoundaries) {
    for (size_t size : {kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 17}) {
        SCOPED_TRACE(size);
        const std::string data = TestNoise(size, uint32_t(size));
        ZipBuilder b;
        b.AddStored("s.bin", data);
        EXPECT_EQ(1, Run(b));
        EXPECT_TRUE(SameBytes(data, ReadFileBytes(Out("s.bin"))));
    }
    EXPECT_TRUE(badCrcs.empty());
}

namespace {

// A file left by an exception holds the bytes flushed before it, whole
// chunks of the content, and not the stated size.
void ExpectWrittenPrefix(const std::string& path, const std::string& content, size_t atLeast) {
    std::string left = ReadFileBytes(path);
    EXPECT_GE(left.size(), atLeast);
    EXPECT_LT(left.size(), content.size());
    EXPECT_EQ(0u, left.size() % kChunk);
    EXPECT_TRUE(SameBytes(content.substr(0, left.size()), left));
}

} // namespace

// zlib's error ends the whole run; the next member is not touched.
TEST_F(EngineTest, BrokenDeflateDataEndsTheRun) {
    const std::string content = TestText(200000, 9);
    const std::string deflated = RawDeflate(content);
    struct Case {
        const char* label;
        std::string bytes;
        size_t flushedAtLeast;
    };
    const Case cases[] = {
        {"stream cut short inside the member", deflated.substr(0, deflated.size() * 6 / 10),
         2 * kChunk},
        {"reserved block type 3", std::string("\x07\x00\x00\x00", 4), 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        completed.clear();
        const std::string dirName = Format("r%d", {++n});
        ZipBuilder b;
        b.AddStored(dirName + "/first.txt", "first");
        b.Add(RawDeflated(dirName + "/broken.bin", c.bytes, content));
        b.AddStored(dirName + "/after.txt", "after");

        EXPECT_THROW_MSG(Run(b), "EZCompressionError", "error");
        EXPECT_EQ(std::vector<int32_t>{1}, completed);
        ExpectWrittenPrefix(Out(dirName + "\\broken.bin"), content, c.flushedAtLeast);
        EXPECT_FALSE(Os::FileExists(Out(dirName + "\\after.txt")));
    }
}

// The last member claims far more data than the file holds.
TEST_F(EngineTest, ArchiveEndingInsideMemberDataIsFatal) {
    for (uint16_t method : {uint16_t(0), uint16_t(8)}) {
        SCOPED_TRACE(method);
        completed.clear();
        const std::string content = TestNoise(100000, method);
        const std::string dirName = Format("m%d", {int(method)});
        ZipBuilder b;
        b.AddStored(dirName + "/first.txt", "first");
        b.Add(Member(dirName + "/last.bin", content, method));
        std::string bytes = b.Build();
        PutLe32(bytes, b.LocalOffset(1) + kLocalCompressedSize, 1000000);
        PutLe32(bytes, b.CentralOffset(1) + kCentralCompressedSize, 1000000);

        EXPECT_THROW_MSG(Run(bytes), "EFatalUnzipError", "Premature end of file reached");
        EXPECT_EQ(std::vector<int32_t>{1}, completed);
        ExpectWrittenPrefix(Out(dirName + "\\last.bin"), content, 2 * kChunk);
    }
}

// The chunk that would cross the stated size is not written (the CRC covers
// what was), the member fails its check and the run goes on.
TEST_F(EngineTest, OutputBeyondTheStatedSizeFailsTheMemberOnly) {
    struct Case {
        const char* label;
        uint16_t method;
        size_t actual, stated, written;
    };
    const Case cases[] = {
        {"stored, first chunk too big", 0, 5000, 1000, 0},
        {"deflated, one byte too many", 8, 1001, 1000, 0},
        {"deflated, first chunk too big", 8, 5000, 1000, 0},
        {"deflated, second chunk crosses", 8, 100000, 40000, kChunk},
        {"stored, third chunk crosses", 0, 100000, 70000, 2 * kChunk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        badCrcs.clear();
        ended.clear();
        const std::string content = TestText(c.actual, uint32_t(c.actual));
        ZipMember m = Member("big.bin", content, c.method);
        m.uncompressedSize = int64_t(c.stated);
        ZipBuilder b;
        b.Add(m);
        b.AddStored("after.txt", "after");
        bool judgedOnDisk = false;
        z.OnBadCRC = [&](TUnZipper*, int32_t calc, int32_t stored, int32_t i) {
            badCrcs.emplace_back(calc, stored, i);
            // Still there, and without the member's time.
            judgedOnDisk =
                Os::FileExists(Out("big.bin")) && Os::FileAge(Out("big.bin")) != int64_t(m.dosTime);
        };

        EXPECT_EQ(1, Run(b));
        EXPECT_TRUE(judgedOnDisk);
        EXPECT_EQ(std::vector<BadCrc>{BadCrc(int32_t(ZlibCrc(content.substr(0, c.written))),
                                             int32_t(ZlibCrc(content)), 0)},
                  badCrcs);
        EXPECT_FALSE(Os::FileExists(Out("big.bin")));
        EXPECT_EQ(std::vector<std::string>{Out("after.txt")}, ended);
    }
}

// Decoded length must equal the stated size: a member that comes out short
// is not counted even when its CRC matches, and its zero-padded file goes.
TEST_F(EngineTest, OutputShorterThanTheStatedSizeIsNeverCounted) {
    struct Case {
        const char* label;
        uint16_t method;
        size_t actual, stated;
    };
    const Case cases[] = {
        {"stored", 0, 1000, 2000},
        {"deflated", 8, 1000, 2000},
        {"deflated over chunks", 8, 70000, 70001},
        {"empty, stated 10", 8, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        badCrcs.clear();
        ended.clear();
        const std::string content = TestText(c.actual, 77);
        ZipMember m = Member("short.bin", content, c.method);
        m.uncompressedSize = int64_t(c.stated);
        ZipBuilder b;
        b.Add(m);

        EXPECT_EQ(0, Run(b));
        EXPECT_TRUE(ended.empty());
        EXPECT_EQ(
            std::vector<BadCrc>{BadCrc(int32_t(ZlibCrc(content)), int32_t(ZlibCrc(content)), 0)},
            badCrcs);
        EXPECT_FALSE(Os::FileExists(Out("short.bin")));
    }
}

TEST_F(EngineTest, FilePercentReachesHundredOnTheLastFlushOnly) {
    struct Case {
        const char* label;
        uint16_t method;
        size_t size;
        std::vector<int32_t> percents;
    };
    const Case cases[] = {
        {"stored over four chunks", 0, 100000, {33, 66, 98, 100}},
        {"deflated over four chunks", 8, 100000, {33, 66, 98, 100}},
        {"deflated over three chunks", 8, 70000, {47, 94, 100}},
        {"stored, exactly one chunk", 0, kChunk, {100}},
        {"stored, empty", 0, 0, {}},
        {"deflated, empty", 8, 0, {}},
    };
    ZipBuilder b;
    for (size_t i = 0; i < std::size(cases); ++i)
        b.Add(Member(Format("f%d.bin", {int(i)}), TestText(cases[i].size, uint32_t(i)),
                     cases[i].method));
    std::vector<std::vector<int32_t>> seen;
    z.OnStartUnZip = [&](TUnZipper*, int32_t, std::string&, bool&) { seen.emplace_back(); };
    z.OnFilePercentDone = [&](TUnZipper*, int32_t percent) { seen.back().push_back(percent); };

    EXPECT_EQ(int32_t(std::size(cases)), Run(b));
    ASSERT_EQ(std::size(cases), seen.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(cases[i].percents, seen[i]);
    }
}

// A member given up before it is written leaves the total, so the total
// still ends at 100; it never goes back.
TEST_F(EngineTest, TotalPercentReachesHundredWithAMemberSkipped) {
    for (bool byPolicy : {true, false}) {
        SCOPED_TRACE(byPolicy ? "not overwritten" : "cannot be created");
        const std::string folder = byPolicy ? "policy" : "create";
        Os::CreateDir(dest);
        Os::CreateDir(Out(folder));
        if (byPolicy)
            WriteFileBytes(Out(folder + "\\b.txt"), "old");
        else
            Os::CreateDir(Out(folder + "\\b.txt"));
        z.OverwriteMode = Never;
        ZipBuilder b;
        b.AddDeflated(folder + "/a.txt", TestText(5000, 1));
        b.AddDeflated(folder + "/b.txt", TestText(7000, 2));
        b.AddDeflated(folder + "/c.txt", TestText(80000, 3));
        b.AddStored(folder + "/d.txt", TestText(3000, 4));
        std::vector<int32_t> totals;
        z.OnTotalPercentDone = [&](TUnZipper*, int32_t percent) { totals.push_back(percent); };

        EXPECT_EQ(3, Run(b));
        ASSERT_FALSE(totals.empty());
        EXPECT_EQ(100, totals.back());
        for (size_t i = 1; i < totals.size(); ++i)
            EXPECT_LE(totals[i - 1], totals[i]) << "at report " << i;
    }
}
