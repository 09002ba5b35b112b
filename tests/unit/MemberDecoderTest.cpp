// The member decoder on memory: a port over a byte string and an output
// string, no archive file, no component.
#include "LegacyTestSupport.h"
#include "PasswordSupport.h"
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "unzip/MemberDecoder.h"
#include "unzip/ZipExceptions.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kChunk = ChunkSize;
const std::string kNext = "PK\x03\x04 the next member"; // behind the member's data

// The archive is Input from Position on; written bytes collect in Output.
class MemoryPort : public MemberPort {
public:
    explicit MemoryPort(std::string In) : Input(std::move(In)) {}

    int32_t Read(uint8_t* Buffer, int32_t Count) override {
        const auto n = int32_t(std::min<size_t>(size_t(Count), Input.size() - Position));
        std::memcpy(Buffer, Input.data() + Position, size_t(n));
        Position += size_t(n);
        return n;
    }
    int32_t Write(const uint8_t* Data, int32_t Count) override {
        const int32_t n = std::min(Count, WriteRoom);
        Output.append(reinterpret_cast<const char*>(Data), size_t(n));
        WriteRoom -= n;
        return n;
    }
    bool DecryptByHandler(uint8_t*, int32_t Count) override {
        DecryptCalls.push_back(Count);
        return HandlerDecrypts;
    }
    void Progress(int64_t Written, int64_t Size, int32_t Count) override {
        Reports.push_back(Written);
        EXPECT_EQ(Written, int64_t(Output.size()));
        EXPECT_EQ(StatedSize, Size);
        EXPECT_GT(Count, 0);
    }
    void Idle() override { ++Idles; }
    void Notice(int32_t MessageID, const std::string&, const std::string&) override {
        Notices.push_back(MessageID);
    }

    std::string Input;
    size_t Position = 0;
    std::string Output;
    int32_t WriteRoom = 1 << 30; // what Write still takes
    bool HandlerDecrypts = false;
    int64_t StatedSize = 0;
    std::vector<int32_t> DecryptCalls;
    std::vector<int64_t> Reports; // Written at each progress report
    std::vector<int32_t> Notices;
    int Idles = 0;
};

MemberFormat Member(uint16_t Method, size_t Compressed, size_t Uncompressed,
                    bool Encrypted = false) {
    MemberFormat m;
    m.Method = Method;
    m.Encrypted = Encrypted;
    m.CompressedSize = int64_t(Compressed);
    m.UncompressedSize = int64_t(Uncompressed);
    return m;
}

struct MethodCase {
    const char* label;
    uint16_t method;
    std::string stored; // the member's bytes in the archive
    std::string content;
};

std::vector<MethodCase> MethodCases() {
    const std::string text = TestText(100000, 1), noise = TestNoise(kChunk, 2);
    return {
        {"stored over four chunks", 0, text, text},
        {"stored, exactly one chunk", 0, noise, noise},
        {"stored, empty", 0, "", ""},
        {"deflated over many chunks", 8, RawDeflate(text), text},
        {"deflated, incompressible", 8, RawDeflate(noise), noise},
        {"shrunk", 1, ShrinkWriter().Codes({65, 66, 67, 257}).Bytes(), "ABCAB"},
    };
}

} // namespace

// One decoder serves member after member, each read up to its own end only.
TEST(MemberDecoder, DecodesEachMethodAndReadsNoFurtherThanTheMember) {
    MemoryPort port("");
    TMemberDecoder d(port);
    for (const MethodCase& c : MethodCases()) {
        SCOPED_TRACE(c.label);
        port = MemoryPort(c.stored + kNext);
        port.StatedSize = int64_t(c.content.size());
        d.Begin(Member(c.method, c.stored.size(), c.content.size()));
        d.Decode();
        EXPECT_EQ(c.content, port.Output);
        EXPECT_EQ(c.stored.size(), port.Position);
        EXPECT_EQ(ZlibCrc(c.content), d.Crc());
        EXPECT_EQ(int64_t(c.content.size()), d.BytesWritten());
        EXPECT_TRUE(port.Notices.empty());
    }
}

TEST(MemberDecoder, ReportsProgressAfterEveryChunkWritten) {
    const std::string text = TestText(3 * kChunk + 5, 3);
    for (uint16_t method : {uint16_t(0), uint16_t(8)}) {
        SCOPED_TRACE(method);
        const std::string stored = method == 0 ? text : RawDeflate(text);
        MemoryPort port(stored);
        port.StatedSize = int64_t(text.size());
        TMemberDecoder d(port);
        d.Begin(Member(method, stored.size(), text.size()));
        d.Decode();
        EXPECT_EQ((std::vector<int64_t>{kChunk, 2 * kChunk, 3 * kChunk, int64_t(text.size())}),
                  port.Reports);
        EXPECT_GE(port.Idles, 1);
    }
}

// The header check byte, then the data under the keys the header left.
TEST(MemberDecoder, EncryptedMembersDecodeAfterTheirHeader) {
    const std::string text = TestText(70000, 4);
    for (uint16_t method : {uint16_t(0), uint16_t(8)}) {
        SCOPED_TRACE(method);
        const std::string stored = EncryptedBytes(text, "secret", method, 0x5A);
        MemoryPort port(stored + kNext);
        port.StatedSize = int64_t(text.size());
        TMemberDecoder d(port);
        d.Begin(Member(method, stored.size(), text.size(), true));
        EXPECT_NE(0x5A, d.ReadEncryptionHeader("wrong"));
        port.Position = 0; // back at the header, as the component seeks
        EXPECT_EQ(0x5A, d.ReadEncryptionHeader("secret"));
        d.Decode();
        EXPECT_EQ(stored.size(), port.Position);
        EXPECT_TRUE(text == port.Output);
        EXPECT_EQ(ZlibCrc(text), d.Crc());
    }
}

// A handler that decrypts takes every fetched chunk, then a closing call
// with length 0 once a deflated member has ended. Stored data never goes to it.
TEST(MemberDecoder, DecryptingHandlerSeesEveryChunkAndTheEnd) {
    const std::string text = TestNoise(kChunk + 100, 5);
    const std::string deflated = RawDeflate(text);
    const std::string stored = std::string(12, 'h') + deflated; // plain data behind a header
    MemoryPort port(stored);
    port.StatedSize = int64_t(text.size());
    port.HandlerDecrypts = true;
    TMemberDecoder d(port);
    d.Begin(Member(8, stored.size(), text.size(), true));
    d.ReadEncryptionHeader("");
    d.Decode();
    EXPECT_TRUE(text == port.Output);
    const int32_t rest = int32_t(deflated.size()) - kChunk;
    EXPECT_EQ((std::vector<int32_t>{kChunk, rest, 0}), port.DecryptCalls);

    MemoryPort storedPort(std::string(12, 'h') + text);
    storedPort.StatedSize = int64_t(text.size());
    storedPort.HandlerDecrypts = true;
    TMemberDecoder s(storedPort);
    s.Begin(Member(0, text.size() + 12, text.size(), true));
    s.ReadEncryptionHeader("");
    s.Decode();
    EXPECT_TRUE(storedPort.DecryptCalls.empty());
}

// What ends a member early, and what it leaves written.
TEST(MemberDecoder, FailuresRaiseWithTheWholeChunksWrittenBefore) {
    const std::string text = TestText(100000, 6);
    struct Case {
        const char* label;
        uint16_t method;
        size_t cut;        // archive bytes available of the member
        size_t stated;     // stated uncompressed size
        int32_t writeRoom; // bytes the output takes
        const char* cls;
        const char* msg;
        int64_t written;
    };
    const Case cases[] = {
        {"archive ends inside stored data", 0, 70000, 100000, 1 << 30, "EFatalUnzipError",
         "Premature end of file reached", 2 * kChunk},
        {"stored data over the stated size", 0, 100000, 40000, 1 << 30, "EBiggerThanUncompressed",
         "File is larger than uncompressed size!", kChunk},
        {"deflated data over the stated size", 8, 0, 99999, 1 << 30, "EBiggerThanUncompressed",
         "File is larger than uncompressed size!", 3 * kChunk},
        {"short write", 0, 100000, 100000, kChunk + 10, "ECantWriteUCF",
         "Cant write uncompressed file", kChunk},
        {"failing first write", 8, 0, 100000, 0, "ECantWriteUCF", "Cant write uncompressed file",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string stored = c.method == 0 ? text : RawDeflate(text);
        MemoryPort port(c.cut ? stored.substr(0, c.cut) : stored);
        port.StatedSize = int64_t(c.stated);
        port.WriteRoom = c.writeRoom;
        TMemberDecoder d(port);
        d.Begin(Member(c.method, stored.size(), c.stated));
        EXPECT_THROW_MSG(d.Decode(), c.cls, c.msg);
        EXPECT_EQ(c.written, d.BytesWritten());
        EXPECT_EQ(ZlibCrc(text.substr(0, size_t(c.written))), d.Crc());
    }
}

// A deflated member within the bound is decoded in one call when its data
// decode to what its entry states; one with another CRC is decoded
// streaming from the bytes already read. Out of the bound, or with whole
// decoding off, it is streamed. The bytes read, the reports, the count and
// the CRC are the same each way.
TEST(MemberDecoder, DeflatedMemberWithinTheBoundIsDecodedWhole) {
    const std::string text = TestRepeats(5 * kChunk + 7, 8);
    const std::string stored = RawDeflate(text);
    const std::string big = TestRepeats(size_t(TWholeInflater::SizeLimit) + 1, 9);
    struct Case {
        const char* label;
        const std::string& content;
        uint32_t crc;
        bool enabled;
        bool decodedWhole;
    };
    const Case cases[] = {
        {"within the bound", text, ZlibCrc(text), true, true},
        {"another CRC", text, ZlibCrc(text) ^ 1, true, false},
        {"whole decoding off", text, ZlibCrc(text), false, false},
        {"over the bound", big, ZlibCrc(big), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string data = &c.content == &text ? stored : RawDeflate(big);
        MemoryPort port(data + kNext);
        port.StatedSize = int64_t(c.content.size());
        TMemberDecoder d(port);
        MemberFormat m = Member(8, data.size(), c.content.size());
        m.Crc = c.crc;
        TWholeInflater::SetEnabled(c.enabled);
        d.Begin(m);
        d.Decode();
        TWholeInflater::SetEnabled(true);
        EXPECT_EQ(c.decodedWhole, d.DecodedWhole());
        EXPECT_TRUE(c.content == port.Output);
        EXPECT_EQ(data.size(), port.Position);
        EXPECT_EQ(ZlibCrc(c.content), d.Crc());
        std::vector<int64_t> reports;
        for (int64_t at = kChunk; at < int64_t(c.content.size()); at += kChunk)
            reports.push_back(at);
        reports.push_back(int64_t(c.content.size()));
        EXPECT_EQ(reports, port.Reports);
    }
}

// A write that fails part way through a member decoded whole leaves the
// count and the CRC at the chunks written, as the streaming way does.
TEST(MemberDecoder, FailedWriteOfAWholeMemberCountsTheChunksWritten) {
    const std::string text = TestRepeats(100000, 10);
    const std::string stored = RawDeflate(text);
    MemoryPort port(stored);
    port.StatedSize = int64_t(text.size());
    port.WriteRoom = 2 * kChunk + 10;
    TMemberDecoder d(port);
    MemberFormat m = Member(8, stored.size(), text.size());
    m.Crc = ZlibCrc(text);
    d.Begin(m);
    EXPECT_THROW_MSG(d.Decode(), "ECantWriteUCF", "Cant write uncompressed file");
    EXPECT_TRUE(d.DecodedWhole());
    EXPECT_EQ(2 * kChunk, d.BytesWritten());
    EXPECT_EQ(ZlibCrc(text.substr(0, 2 * kChunk)), d.Crc());
}

TEST(MemberDecoder, UnknownMethodIsAnnouncedAndReadsNothing) {
    MemoryPort port("data");
    TMemberDecoder d(port);
    d.Begin(Member(99, 4, 4));
    d.Decode();
    EXPECT_EQ(std::vector<int32_t>{ZipMessage::UnknownMethod}, port.Notices);
    EXPECT_EQ(0u, port.Position);
    EXPECT_EQ(0, d.BytesWritten());
}

// An old method's decoder goes on to the stated size when its data end too
// soon; the decoder gives the member up a little past the end of its data.
TEST(MemberDecoder, LegacyDecoderRunningPastItsDataIsStopped) {
    MemoryPort port("\x01\x02\x03" + kNext);
    port.StatedSize = int64_t(1) << 30;
    TMemberDecoder d(port);
    d.Begin(Member(2, 3, size_t(1) << 30)); // reduced
    EXPECT_THROW_MSG(d.Decode(), "EDataExhausted", "Member data exhausted");
    EXPECT_EQ(3u, port.Position);
    EXPECT_GT(d.BytesWritten(), 0);
    EXPECT_LE(d.BytesWritten(), (int64_t(1) << 16) + 2 * kChunk);
}
