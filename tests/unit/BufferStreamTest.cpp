// The buffered streams: TS_BufferStream over an in-memory stream that records
// every transfer, and both classes over real files in a scratch folder.
#include "TestSupport.h"

#include "base/Os.h"
#include "base/Streams.h"
#include "unzip/BufferStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A stream over a string that records the size of every Read and Write call
// and can be told to run out of room, like a disk that fills up.
class MemoryStream : public TStream {
public:
    explicit MemoryStream(std::string data = std::string()) : Data(std::move(data)) {}

    // The requested size is recorded before it is clamped, so a read at the end of the data still
    // shows up in Reads. The tests count loads this way, including those that return nothing.
    int32_t Read(void* buffer, int32_t count) override {
        Reads.push_back(count);
        // Seek may leave Pos past the end, which makes the remaining length negative: 10 bytes of
        // data with Pos at 12 gives -2, clamped here to 0.
        int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(Data.size()) - Pos));
        if (n > 0)
            std::memcpy(buffer, Data.data() + Pos, size_t(n));
        Pos += n;
        return int32_t(n);
    }

    // A full stream shows as a short count, not as an exception. With Room at 3, a write of 5
    // bytes records 5 in Writes, stores 3 and returns 3; the next one returns 0.
    int32_t Write(const void* buffer, int32_t count) override {
        Writes.push_back(count);
        int64_t n = std::min<int64_t>(count, Room);
        Room -= n;
        // The string has to grow first, because replace throws when its start lies past the end. A
        // gap left by a seek is filled with zero bytes.
        if (Pos + n > int64_t(Data.size()))
            Data.resize(size_t(Pos + n));
        Data.replace(size_t(Pos), size_t(n), static_cast<const char*>(buffer), size_t(n));
        Pos += n;
        return int32_t(n);
    }

    int64_t Seek(int64_t offset, int origin) override {
        int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? Pos : int64_t(Data.size());
        // A target before the start is refused with -1 and Pos stays where it was.
        if (base + offset < 0)
            return -1;
        Pos = base + offset;
        return Pos;
    }

    std::string Data;
    int64_t Pos = 0;
    int64_t Room = INT64_MAX; // bytes still accepted by Write
    std::vector<int32_t> Reads;
    std::vector<int32_t> Writes;
};

// Bytes that do not repeat within a buffer, so a misplaced block shows.
std::string Pattern(size_t n) {
    // Each byte depends on its index alone, so a shorter pattern is a prefix of a longer one and
    // tests can compare with substr. Since 7 and 26 share no factor, 26 neighbours are all
    // different letters; the next 26 are the same ones in upper case, so the text repeats after 52
    // bytes.
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + (i * 7) % 26 + (i / 26) % 2 * ('A' - 'a'));
    return s;
}

// The result is cut to the number of bytes delivered, so a read at the end of the stream gives a
// shorter or empty string.
std::string ReadString(TStream& s, int32_t count) {
    std::string out(size_t(count), '\0');
    out.resize(size_t(s.Read(count ? &out[0] : nullptr, count)));
    return out;
}

int32_t WriteString(TStream& s, const std::string& bytes) {
    return s.Write(bytes.data(), int32_t(bytes.size()));
}

// Lets a test ask for the commit to disk, which only TLFNFileStream sets otherwise.
class FlushingStream : public TS_BufferStream {
public:
    // The flag matters only at destruction, so it is early enough to set it once the base class
    // has been constructed.
    FlushingStream(TStream* stream, bool flush) : TS_BufferStream(stream, 8) {
        FFlushOnDestroy = flush;
    }
};

// Inherits the constructors unchanged and only makes the protected flag readable.
class FlushFlagProbe : public TLFNFileStream {
public:
    using TLFNFileStream::TLFNFileStream;
    bool FlushOnDestroy() const { return FFlushOnDestroy; }
};

} // namespace

// --- reading ---------------------------------------------------------------------

TEST(TS_BufferStream, ReadOfZeroBytesFetchesNothing) {
    MemoryStream mem(Pattern(20));
    TS_BufferStream s(&mem, 8);
    EXPECT_EQ(0, s.Read(nullptr, 0));
    EXPECT_TRUE(mem.Reads.empty());
    EXPECT_EQ(Pattern(3), ReadString(s, 3));
    EXPECT_EQ(0, s.Read(nullptr, 0));
    // The one load came from the 3-byte read; the empty reads before and after it added none.
    EXPECT_EQ(1u, mem.Reads.size());
}

TEST(TS_BufferStream, ReadAcrossLoadsAsksForWholeBuffers) {
    MemoryStream mem(Pattern(50));
    TS_BufferStream s(&mem, 8);
    EXPECT_EQ(Pattern(50), ReadString(s, 50));
    EXPECT_EQ(std::vector<int32_t>(7, 8), mem.Reads); // six full loads and one of 2 bytes
    EXPECT_EQ("", ReadString(s, 5));
    // The seventh load delivered just the 2 bytes still wanted, so the end had not been noticed
    // yet. This further read has to ask once more and gets nothing.
    EXPECT_EQ(8u, mem.Reads.size());
    EXPECT_EQ(TS_BufferStream::bsIdle, s.State());
    EXPECT_EQ(50, s.Position());
}

TEST(TS_BufferStream, SizeKeepsTheReadPosition) {
    MemoryStream mem(Pattern(50));
    TS_BufferStream s(&mem, 8);
    ReadString(s, 3);
    EXPECT_EQ(50, s.Size());
    EXPECT_EQ(3, s.Position());
    // Bytes 3 to 11 cross the buffer edge at 8, so both the rest of the first load and the place
    // of the next one must be right after Size.
    EXPECT_EQ(Pattern(12).substr(3), ReadString(s, 9));
}

// --- seeking ---------------------------------------------------------------------

TEST(TS_BufferStream, SeekTargetsFollowTheOrigin) {
    // From the end, the offset counts as a distance back whatever its sign: with 50 bytes, 10 and
    // -10 both lead to 40. MemoryStream adds the offset as given, so passing 10 straight on would
    // lead to 60.
    const struct {
        int64_t start, offset;
        int origin;
        int64_t target;
    } rows[] = {
        {20, 5, soBeginning, 5}, {20, 3, soCurrent, 23}, {20, -4, soCurrent, 16},
        {20, 10, soEnd, 40},     {20, -10, soEnd, 40},   {20, 0, soEnd, 50},
        {0, 50, soEnd, 0},       {45, 0, soCurrent, 45},
    };
    const std::string data = Pattern(50);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.start << " " << r.offset << " " << r.origin);
        MemoryStream mem(data);
        TS_BufferStream s(&mem, 8);
        // Reading up to the start leaves fetched bytes, so the rule is needed.
        EXPECT_EQ(data.substr(0, size_t(r.start)), ReadString(s, int32_t(r.start)));
        // Reading 20 bytes in loads of 8 has moved the underlying stream to 24. A relative seek
        // must count from the logical position: -4 leads to 16, not 20.
        EXPECT_EQ(r.target, s.Seek(r.offset, r.origin));
        EXPECT_EQ(r.target, s.Position());
        // For a target of 50 both sides are empty, since substr accepts a start equal to the
        // length.
        EXPECT_EQ(data.substr(size_t(r.target), 2), ReadString(s, 2));
    }
}

TEST(TS_BufferStream, SeekToTheCurrentPositionKeepsFetchedBytes) {
    MemoryStream mem(Pattern(20));
    TS_BufferStream s(&mem, 8);
    ReadString(s, 3);
    EXPECT_EQ(3, s.Seek(0, soCurrent));
    EXPECT_EQ(3, s.Seek(3, soBeginning));
    EXPECT_EQ(Pattern(8).substr(3), ReadString(s, 5));
    // Neither seek changed the position, so bytes 3 to 7 came from the first load.
    EXPECT_EQ(1u, mem.Reads.size());
}

TEST(TS_BufferStream, SeekToTheCurrentPositionKeepsPendingBytes) {
    MemoryStream mem;
    TS_BufferStream s(&mem, 8);
    WriteString(s, "abcde");
    EXPECT_EQ(5, s.Seek(0, soCurrent));
    EXPECT_EQ(5, s.Seek(5, soBeginning));
    // The underlying stream is still empty, but the end includes the 5 pending bytes. The target
    // is therefore the current position and nothing has to be drained.
    EXPECT_EQ(5, s.Seek(0, soEnd));
    EXPECT_TRUE(mem.Writes.empty());
    EXPECT_EQ(TS_BufferStream::bsWriting, s.State());
    WriteString(s, "fgh"); // fills the same buffer
    EXPECT_EQ(std::vector<int32_t>{8}, mem.Writes);
    EXPECT_EQ("abcdefgh", mem.Data);
}

TEST(TS_BufferStream, MovingSeekDropsTheBufferEvenInsideIt) {
    const std::string data = Pattern(20);
    MemoryStream mem(data);
    TS_BufferStream s(&mem, 8);
    ReadString(s, 2);
    EXPECT_EQ(5, s.Seek(5, soBeginning));
    EXPECT_EQ(data.substr(5, 1), ReadString(s, 1));
    // Position 5 lay within the 8 bytes already fetched, yet the seek from 2 dropped them, so a
    // second load was needed.
    EXPECT_EQ(2u, mem.Reads.size());
}

TEST(TS_BufferStream, SizeCountsPendingBytesPastTheEnd) {
    MemoryStream mem(Pattern(10));
    // The buffer is larger than the 5 bytes written, so they stay pending while the size is asked
    // for.
    TS_BufferStream s(&mem, 16);
    s.SetPosition(8);
    WriteString(s, "VWXYZ");
    // The pending bytes start at 8 and end at 13, which is 3 past the stored end of 10. Size must
    // report the larger end.
    EXPECT_EQ(13, s.Size());
    EXPECT_EQ(13, s.Position());
    EXPECT_TRUE(mem.Writes.empty());
    EXPECT_EQ(10, s.Seek(-3, soEnd)); // moves, so the pending bytes go first
    EXPECT_EQ(std::vector<int32_t>{5}, mem.Writes);
    EXPECT_EQ(Pattern(8) + "VWXYZ", mem.Data);
    EXPECT_EQ("XYZ", ReadString(s, 10));
}

TEST(TS_BufferStream, InvalidOriginRaises) {
    const int origins[] = {3, -1, 7};
    for (int origin : origins) {
        SCOPED_TRACE(origin);
        MemoryStream mem(Pattern(10));
        TS_BufferStream s(&mem, 8);
        EXPECT_THROW_MSG(s.Seek(0, origin), "Exception",
                         "Invalid seek origin (" + std::to_string(origin) + ")");
    }
}

TEST(TS_BufferStream, SeekRaisesWhenTheDrainFallsShort) {
    MemoryStream mem;
    // The drain forced by the seek gets 3 of the 5 pending bytes accepted, and the short count
    // becomes an exception.
    mem.Room = 3;
    TS_BufferStream s(&mem, 8);
    WriteString(s, "abcde");
    EXPECT_THROW_MSG(s.Seek(0, soBeginning), "Exception", "Seek error");
    EXPECT_EQ("abc", mem.Data);
    // After the failure the 2 bytes that were not accepted no longer count as pending.
    EXPECT_EQ(TS_BufferStream::bsIdle, s.State());
}

TEST(TS_BufferStream, SeekBeforeTheStartReportsTheFailure) {
    MemoryStream mem(Pattern(10));
    TS_BufferStream s(&mem, 8);
    s.SetPosition(4);
    // The target would be 10 - 20 = -10. The underlying stream answers -1, which is handed to the
    // caller instead of raising, and the position stays at 4.
    EXPECT_EQ(-1, s.Seek(-20, soEnd));
    EXPECT_EQ(4, s.Position());
}

// --- writing ---------------------------------------------------------------------

TEST(TS_BufferStream, WritesReachTheStreamInWholeBuffers) {
    // A buffer is drained as soon as it is full, not when the next byte arrives: 8 bytes leave the
    // stream idle, while 20 bytes cause two drains and leave 4 pending.
    const struct {
        int32_t count;
        TS_BufferStream::TState state;
        std::vector<int32_t> writes;
    } rows[] = {
        {0, TS_BufferStream::bsIdle, {}},         {3, TS_BufferStream::bsWriting, {}},
        {8, TS_BufferStream::bsIdle, {8}},        {16, TS_BufferStream::bsIdle, {8, 8}},
        {20, TS_BufferStream::bsWriting, {8, 8}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.count);
        MemoryStream mem;
        TS_BufferStream s(&mem, 8);
        std::string bytes = Pattern(size_t(r.count));
        EXPECT_EQ(r.count, WriteString(s, bytes));
        EXPECT_EQ(r.state, s.State());
        // Even a write of 0 bytes sets this, although the state stays idle.
        EXPECT_TRUE(s.Written());
        EXPECT_EQ(r.writes, mem.Writes);
        // Only the drained part can be compared here; for 20 bytes that is the first 16.
        EXPECT_EQ(bytes.substr(0, mem.Data.size()), mem.Data);
        EXPECT_EQ(r.count, s.Position());
    }
}

TEST(TS_BufferStream, FailedDrainShortensTheWrite) {
    // The result counts whole buffers that were drained plus bytes left pending. In the first row
    // 10 bytes reach the stream but Write reports 8, because the second buffer failed. In the last
    // row two drains use up the room and the other 4 bytes are accepted as pending, to be lost at
    // destruction.
    const struct {
        int64_t room;
        int32_t count;
        int32_t taken;
    } rows[] = {
        {10, 20, 8}, // the second buffer's drain takes only 2 bytes
        {0, 8, 0},
        {0, 5, 5}, // nothing drained yet: the failure comes only at destruction
        {16, 20, 20},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.room << " " << r.count);
        MemoryStream mem;
        mem.Room = r.room;
        auto s = std::make_unique<TS_BufferStream>(&mem, 8);
        EXPECT_EQ(r.taken, WriteString(*s, Pattern(size_t(r.count))));
        // A failed final drain must not leave the destructor as an exception; the lost bytes go
        // unreported here.
        EXPECT_NO_THROW(s.reset());
        EXPECT_EQ(Pattern(size_t(r.room)), mem.Data);
    }
}

TEST(TS_BufferStream, WriteThenReadContinuesAtTheLogicalPosition) {
    MemoryStream mem("0123456789abcdef");
    TS_BufferStream s(&mem, 8);
    WriteString(s, "XYZ");
    // The pending bytes are drained first, which puts the underlying stream at 3, and the load
    // then continues from there.
    EXPECT_EQ("3456", ReadString(s, 4));
    // A partly filled buffer is drained at its real length, 3 bytes and not 8.
    EXPECT_EQ(std::vector<int32_t>{3}, mem.Writes);
    EXPECT_EQ("XYZ3456789abcdef", mem.Data);
    EXPECT_EQ(7, s.Position());
}

TEST(TS_BufferStream, ReadAfterAFailedDrainRaises) {
    MemoryStream mem("0123456789");
    mem.Room = 2;
    TS_BufferStream s(&mem, 8);
    WriteString(s, "XYZ");
    // Switching from writing to reading drains even when no bytes are asked for. Only 2 of the 3
    // pending bytes fit, so this empty read raises.
    EXPECT_THROW_MSG(s.Read(nullptr, 0), "EStreamError", "Stream write error");
}

TEST(TS_BufferStream, ReadThenWriteLandsAtTheLogicalPosition) {
    MemoryStream mem("0123456789abcdef");
    auto s = std::make_unique<TS_BufferStream>(&mem, 8);
    EXPECT_EQ("012", ReadString(*s, 3));
    // The first read fetched 8 bytes, so the underlying stream stands at 8 while the logical
    // position is 3. It has to step back by 5 before the drain, or the two bytes would overwrite
    // "89".
    EXPECT_EQ(2, WriteString(*s, "XY"));
    EXPECT_EQ(5, s->Position());
    EXPECT_EQ("56", ReadString(*s, 2));
    s.reset();
    EXPECT_EQ("012XY56789abcdef", mem.Data);
}

TEST(TS_BufferStream, ReadToTheEndThenWriteAppends) {
    MemoryStream mem(Pattern(20));
    auto s = std::make_unique<TS_BufferStream>(&mem, 8);
    char chunk[6];
    // The loads bring 8, 8, 4 and then 0 bytes. After the empty one no unread bytes are left, so
    // the write must land at 20 without stepping back.
    while (s->Read(chunk, sizeof chunk) > 0) {
    }
    EXPECT_EQ(4, WriteString(*s, "tail"));
    EXPECT_EQ(24, s->Size());
    s.reset();
    EXPECT_EQ(Pattern(20) + "tail", mem.Data);
}

// --- destruction -----------------------------------------------------------------

TEST(TS_BufferStream, DestructionDrainsOnlyPendingBytes) {
    MemoryStream mem(Pattern(20));
    auto reader = std::make_unique<TS_BufferStream>(&mem, 8);
    ReadString(*reader, 3);
    reader.reset();
    // The 5 bytes fetched but not read must not be mistaken for pending output.
    EXPECT_TRUE(mem.Writes.empty());

    // The reader's load moved the shared stream, and the writer has to start at the beginning
    // again.
    mem.Pos = 0;
    auto writer = std::make_unique<TS_BufferStream>(&mem, 8);
    WriteString(*writer, "abcde");
    // The handler throws during the destructor's drain. The bytes have been written by then, and
    // the exception has to be swallowed, since one escaping a destructor would end the program.
    writer->OnBufferDrained = [](TS_BufferStream*) { throw std::runtime_error("handler"); };
    EXPECT_NO_THROW(writer.reset());
    EXPECT_EQ(std::vector<int32_t>{5}, mem.Writes);
    EXPECT_EQ("abcde" + Pattern(20).substr(5), mem.Data);
}

TEST(TS_BufferStream, CommitToDiskNeedsTheFlagAndAWrite) {
    ScratchDir dir;
    // A closed handle: an attempt to commit it shows as an error code.
    Os::FileHandle closed = Os::FileCreate(dir.File("closed.bin"));
    ASSERT_NE(Os::InvalidHandle, closed);
    Os::FileClose(closed);
    const struct {
        bool flush, write, attempted;
    } rows[] = {
        {true, true, true},
        {true, false, false},
        {false, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.flush << " " << r.write);
        THandleStream handleStream(closed);
        auto s = std::make_unique<FlushingStream>(&handleStream, r.flush);
        if (r.write)
            s->Write("", 0); // counts as written, leaves nothing to drain
        // Cleared after the write, so that an error code seen below can only come from the
        // destruction.
        Os::SetLastError(0);
        s.reset();
        EXPECT_EQ(r.attempted, Os::LastError() != 0);
    }
}

TEST(TS_BufferStream, DestructionLeavesTheUnderlyingStreamOpen) {
    ScratchDir dir;
    TFileStream file(dir.File("open.bin"), fmCreate);
    auto s = std::make_unique<TS_BufferStream>(&file, 8);
    WriteString(*s, "abc");
    s.reset();
    // Seeking and reading through the file itself works only while its handle is still open.
    EXPECT_EQ(0, file.Seek(0, soBeginning));
    EXPECT_EQ("abc", ReadString(file, 10));
}

TEST(TS_BufferStream, EndSeekCountsBytesNotYetInTheFile) {
    ScratchDir dir;
    std::string name = dir.File("new.bin");
    {
        // The file is declared before the buffered stream and so destroyed after it, which lets
        // the final drain reach an open file.
        TFileStream file(name, fmCreate);
        TS_BufferStream s(&file, 8192);
        EXPECT_EQ(100, WriteString(s, Pattern(100)));
        EXPECT_EQ(100, s.Seek(0, soEnd));
        // The 100 bytes fit in the buffer and the seek did not move, so the file itself is still
        // empty.
        EXPECT_EQ(0, file.Size());
    }
    EXPECT_EQ(Pattern(100), ReadFileBytes(name));
}

// --- putting back and notifications -----------------------------------------------

TEST(TS_BufferStream, UngetByteIsReadFirst) {
    MemoryStream mem("01234567");
    TS_BufferStream s(&mem, 8);
    ReadString(s, 2);
    // The byte goes into the slot of the last byte read, replacing the '1' in the buffer and
    // moving the position from 2 back to 1.
    s.UngetByte('Q');
    EXPECT_EQ(1, s.Position());
    EXPECT_EQ("Q23", ReadString(s, 3));
}

TEST(TS_BufferStream, UngetByteWithoutRoomRaises) {
    MemoryStream mem("01234567");
    TS_BufferStream fresh(&mem, 8);
    // Putting back needs a consumed byte in the buffer to overwrite, and nothing has been read
    // yet.
    EXPECT_THROW_MSG(fresh.UngetByte('x'), "EStreamError", "Putback overflow");

    TS_BufferStream sought(&mem, 8);
    ReadString(sought, 3);
    // The seek drops the buffer and with it the three consumed bytes that could have been
    // overwritten.
    sought.Seek(1, soBeginning);
    EXPECT_THROW_MSG(sought.UngetByte('x'), "EStreamError", "Putback overflow");

    TS_BufferStream atStart(&mem, 8);
    // All four streams share one underlying stream, which the earlier ones have moved.
    atStart.SetPosition(0);
    ReadString(atStart, 1);
    atStart.UngetByte('x');
    EXPECT_THROW_MSG(atStart.UngetByte('y'), "EStreamError", "Putback overflow");

    TS_BufferStream atEnd(&mem, 8);
    atEnd.SetPosition(8);
    ReadString(atEnd, 1); // the refill finds nothing
    EXPECT_THROW_MSG(atEnd.UngetByte('x'), "EStreamError", "Putback overflow");
}

TEST(TS_BufferStream, NotifiesEveryRefillAndDrain) {
    MemoryStream mem(Pattern(10));
    TS_BufferStream s(&mem, 8);
    int refills = 0, drains = 0;
    s.OnBufferRefilled = [&](TS_BufferStream* sender) {
        EXPECT_EQ(&s, sender);
        ++refills;
    };
    s.OnBufferDrained = [&](TS_BufferStream* sender) {
        EXPECT_EQ(&s, sender);
        ++drains;
    };
    ReadString(s, 20); // 8, 2, then an empty refill
    EXPECT_EQ(3, refills);
    WriteString(s, Pattern(20)); // two full buffers
    EXPECT_EQ(2, drains);
    // After the drain the stream stands at its end, so the load that follows is empty; it is still
    // notified, as the fourth refill.
    ReadString(s, 1); // drains the 4 pending bytes
    EXPECT_EQ(3, drains);
    EXPECT_EQ(4, refills);
}

TEST(TS_BufferStream, RejectsABufferWithoutRoom) {
    MemoryStream mem;
    EXPECT_THROW_MSG(TS_BufferStream(&mem, 0), "EStreamError", "Invalid buffer size (0)");
    EXPECT_THROW_MSG(TS_BufferStream(&mem, -5), "EStreamError", "Invalid buffer size (-5)");
}

// --- TLFNFileStream over real files -----------------------------------------------

TEST(TLFNFileStream, ReadsTheSameBytesThroughEveryBufferSize) {
    ScratchDir dir;
    std::string name = dir.File("book.bin");
    std::string data(300, '\0');
    // The period of 251 is prime, so it does not line up with any buffer size used below and a
    // block shifted by whole buffers shows.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i % 251);
    WriteFileBytes(name, data);
    // The sizes lie below, at and above the buffer sizes. They add up to 67, so after 293 bytes a
    // request for 40 meets the end and returns the last 7.
    const int32_t chunks[] = {1, 5, 16, 3, 40, 2};
    for (int32_t bufSize = 1; bufSize <= 17; ++bufSize) {
        SCOPED_TRACE(bufSize);
        TLFNFileStream s(name, Os::fmOpenRead | Os::fmShareDenyWrite, false, bufSize);
        std::string got;
        for (size_t i = 0; got.size() < data.size(); ++i) {
            std::string piece = ReadString(s, chunks[i % 6]);
            // Without this stop, a stream that returns nothing too early would keep the loop
            // running forever.
            ASSERT_FALSE(piece.empty());
            got += piece;
            ASSERT_EQ(int64_t(got.size()), s.Position());
        }
        EXPECT_EQ(data, got);
        EXPECT_EQ("", ReadString(s, 4));
    }
}

TEST(TLFNFileStream, OpenAndCreateFailuresNameTheFile) {
    ScratchDir dir;
    std::string missing = dir.File("missing.zip");
    EXPECT_THROW_MSG(TLFNFileStream(missing, Os::fmShareDenyWrite, false, 8), "EFOpenError",
                     "Cannot open file " + missing);
    std::string nowhere = dir.File("no-such-folder\\out.txt");
    EXPECT_THROW_MSG(TLFNFileStream(nowhere, fmCreate, true, 8), "EFCreateError",
                     "Cannot create file " + nowhere);
}

TEST(TLFNFileStream, FailedConstructionLeavesTheFileClosed) {
    ScratchDir dir;
    std::string name = dir.File("out.txt");
    // When a constructor throws, the destructor of that object does not run, so a file opened by
    // then has to be closed during the unwinding.
    EXPECT_THROW(TLFNFileStream(name, fmCreate, false, 0), EStreamError);
    // Created without sharing: a second creation fails while a handle is left open.
    EXPECT_NO_THROW({ TFileStream again(name, fmCreate); });
}

TEST(TLFNFileStream, CommitFlagFollowsTheRequestAndWriteAccess) {
    ScratchDir dir;
    std::string name = dir.File("flag.bin");
    WriteFileBytes(name, "x");
    // A request to commit is honoured for a new file and for modes whose last hex digit is 1 or 2.
    // With a last digit of 0 it is dropped, since nothing can be written.
    const struct {
        uint16_t mode;
        bool flushOnClose, flag;
    } rows[] = {
        {fmCreate, true, true}, {fmCreate, false, false}, {0x0020, true, false},
        {0x0040, true, false},  {0x0021, true, true},     {0x0042, true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        FlushFlagProbe s(name, r.mode, r.flushOnClose, 8);
        EXPECT_EQ(r.flag, s.FlushOnDestroy());
    }
}

TEST(TLFNFileStream, WritesReachTheFileAndDestructionClosesIt) {
    ScratchDir dir;
    std::string name = dir.File("out.bin");
    auto s = std::make_unique<TLFNFileStream>(name, fmCreate, true, 16);
    for (size_t at = 0; at < 100; at += 7)
        WriteString(*s, Pattern(100).substr(at, 7));
    // Copied out because the stream is gone when the handle is tested again below.
    Os::FileHandle h = s->Handle();
    // A move by 0 from the current place reads the file position without changing it. Of the 100
    // bytes, 96 have been drained and 4 are pending.
    EXPECT_EQ(96, Os::FileSeek(h, 0, soCurrent)); // six whole buffers so far
    s.reset();
    // The seek fails because destruction closed the handle.
    EXPECT_EQ(-1, Os::FileSeek(h, 0, soBeginning));
    EXPECT_EQ(Pattern(100), ReadFileBytes(name));
}

TEST(TLFNFileStream, ReadToTheEndThenWriteAppends) {
    ScratchDir dir;
    std::string name = dir.File("log.txt");
    WriteFileBytes(name, Pattern(20));
    {
        TLFNFileStream s(name, Os::fmOpenReadWrite | Os::fmShareExclusive, false, 8);
        // Asking for 30 bytes makes the stream run into the end, so the write that follows starts
        // with no unread bytes in the buffer.
        EXPECT_EQ(Pattern(20), ReadString(s, 30));
        EXPECT_EQ(4, WriteString(s, "tail"));
    }
    EXPECT_EQ(Pattern(20) + "tail", ReadFileBytes(name));
}

TEST(TLFNFileStream, SetSizeSizesTheFileAtOnce) {
    ScratchDir dir;
    std::string name = dir.File("sized.bin");
    {
        TLFNFileStream s(name, fmCreate, false, 16);
        s.SetSize(1000);
        // Setting the size also moves the position to the new end. Without the move back to 0
        // below, the three bytes would be appended and the file would grow to 1003.
        EXPECT_EQ(1000, s.Position());
        EXPECT_EQ(1000, s.Size());
        s.SetPosition(0);
        WriteString(s, "abc");
    }
    std::string bytes = ReadFileBytes(name);
    EXPECT_EQ(1000u, bytes.size());
    EXPECT_EQ("abc" + std::string(997, '\0'), bytes);
}
