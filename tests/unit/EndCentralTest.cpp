// TEndCentral: finding the end record at the end of an archive, the Zip64
// locator and end record, the accessors and setters that follow them.
#include "TestSupport.h"
#include "ZipRecordBuilder.h"

#include "base/Streams.h"
#include "unzip/EndCentral.h"
#include "unzip/ZipHeaderInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds TEndCentral with archives put together as byte strings and checks what it reads from them.
// Locate searches backwards from the end of the stream for the end record, copies it into the
// plain fields, and follows a locator standing directly in front of it to the Zip64 end record.
// EntryCount, DirectoryOffset and the disk accessors return the plain field unless it is all ones
// and a Zip64 copy is held; then they read the copy. The setters work the other way round, leaving
// all ones in the field and the full value in the copy. That copy outlives Reset, and it goes when
// a later Locate finds a record without a locator.
std::string Block(const uint8_t* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

TEST(TEndCentral, ResetClearsTheRecordButKeepsTheZip64Copies) {
    TEndCentral end;
    end.Signature = 1;
    // 70000 does not fit into 16 bits, so this call creates the Zip64 end record that must still
    // be there after Reset.
    end.SetEntryCount(70000);
    end.SetDirectoryOffset(12);
    end.DirectorySize = 3;
    end.SetComment("text");
    end.CommentPosition = 40;
    end.CommentChanged = true;
    end.Reset();
    EXPECT_EQ(0x06054B50u, end.Signature);
    EXPECT_EQ(0, end.RecDiskNumber);
    EXPECT_EQ(0, end.RecDirectoryDisk);
    EXPECT_EQ(0, end.DiskEntryCount);
    EXPECT_EQ(0, end.RecEntryCount);
    EXPECT_EQ(0u, end.DirectorySize);
    EXPECT_EQ(0u, end.RecDirectoryOffset);
    EXPECT_EQ(0, end.CommentLength);
    EXPECT_FALSE(end.HasLoadedComment());
    EXPECT_EQ(0, end.CommentPosition);
    EXPECT_FALSE(end.CommentChanged);
    EXPECT_TRUE(end.HasZip64End());
    EXPECT_EQ(0, end.EntryCount()); // the field is no longer all ones
}

// One archive and what Locate must make of it. When found is false the numbers after it are not
// compared.
struct LocateCase {
    const char* what;
    std::string bytes;
    bool found;
    uint16_t entries;
    uint32_t directoryOffset;
    uint16_t commentLength;
    // Counted from the start of the stream: the record's offset plus its fixed 22 bytes, so 122
    // for a record behind the 100-byte prefix.
    int64_t commentPosition;
};

std::vector<LocateCase> LocateCases() {
    EndRecordFields plain;
    EndRecordFields full;
    full.disk = 1;
    full.directoryDisk = 1;
    full.diskEntries = 3;
    full.entries = 3;
    full.directorySize = 150;
    full.directoryOffset = 100;
    full.comment = "hello";
    // A complete record inside another one's comment. It lies nearer the end, so it wins over the
    // real one: its comment position is 100 + 22 + 4 + 22 = 148.
    EndRecordFields falseInside;
    falseInside.entries = 9;
    falseInside.directoryOffset = 4444;
    EndRecordFields withFalse;
    withFalse.entries = 2;
    withFalse.comment = "note" + falseInside.Bytes(); // signature and 18 more bytes
    // The signature and the 17 bytes after it make 21, too few for a record, so the search has to
    // go on to the outer one. The comment is 2 + 4 + 17 = 23 bytes long.
    EndRecordFields nearEnd;
    nearEnd.entries = 4;
    nearEnd.comment = "xx" + std::string("PK\x05\x06", 4) + std::string(17, '-'); // one byte short
    // 'P' is the first byte of the signature, so the search meets 300 partial matches before the
    // record.
    EndRecordFields ps;
    ps.entries = 5;
    ps.comment = std::string(300, 'P');
    EndRecordFields cutInside; // its comment would run 100 bytes past the file
    cutInside.entries = 9;
    cutInside.commentLength = 100;
    EndRecordFields withCut;
    withCut.entries = 2;
    withCut.comment = "note" + cutInside.Bytes();
    // 65535 is the largest length the 16-bit field can state. Record and comment together fill the
    // search window of 22 + 65535 = 65557 bytes exactly.
    EndRecordFields longest;
    longest.entries = 7;
    longest.comment = std::string(65535, 'c');
    EndRecordFields first;
    first.entries = 6;
    const std::string prefix(100, 'z');
    // These are the bytes of plain, a record without a comment, and not those of full.
    const std::string full22 = plain.Bytes();
    // The two cases with 'g' bytes mark the window's edge: 22 + 65535 bytes from the end the
    // record is still found, and one more byte pushes the start of its signature out of reach.
    return {
        {"1 byte", "P", false, 0, 0, 0, 0},
        {"21 bytes", full22.substr(0, 21), false, 0, 0, 0, 0},
        {"22-byte empty archive", full22, true, 0, 0, 0, 22},
        {"record with comment", prefix + full.Bytes(), true, 3, 100, 5, 122},
        {"false record in the comment", prefix + withFalse.Bytes(), true, 9, 4444, 0,
         100 + 22 + 4 + 22},
        {"false record whose comment does not fit", prefix + withCut.Bytes(), true, 2, 0, 26, 122},
        {"the longest comment: record at the window's first byte", prefix + longest.Bytes(), true,
         7, 0, 65535, 122},
        {"signature without room for a record", prefix + nearEnd.Bytes(), true, 4, 0, 23, 122},
        {"comment of 0x50 bytes", prefix + ps.Bytes(), true, 5, 0, 300, 122},
        {"two records: the last one", first.Bytes() + plain.Bytes(), true, 0, 0, 0, 44},
        {"trailing garbage", prefix + full.Bytes() + "GARBAGEGAR", true, 3, 100, 5, 122},
        {"farthest place still searched", prefix + plain.Bytes() + std::string(65535, 'g'), true, 0,
         0, 0, 122},
        {"one byte beyond the search", prefix + plain.Bytes() + std::string(65536, 'g'), false, 0,
         0, 0, 0},
        {"no record", prefix + "PK\x05", false, 0, 0, 0, 0},
    };
}

TEST(TEndCentralLocate, FindsTheRecordNearestTheEnd) {
    for (const LocateCase& c : LocateCases()) {
        // The expected results are the same for both chunk settings of the stream, so the way the
        // data arrives must not change what is found.
        for (int32_t chunk : {0, 1000}) {
            SCOPED_TRACE(std::string(c.what) + " chunk " + std::to_string(chunk));
            TEndCentral end;
            MemoryStream stream(c.bytes, chunk);
            ASSERT_EQ(c.found, end.Locate(&stream));
            if (!c.found)
                continue;
            EXPECT_EQ(c.entries, end.RecEntryCount);
            EXPECT_EQ(c.entries, end.EntryCount());
            EXPECT_EQ(c.directoryOffset, end.RecDirectoryOffset);
            EXPECT_EQ(c.commentLength, end.CommentLength);
            EXPECT_EQ(c.commentPosition, end.CommentPosition);
            EXPECT_FALSE(end.HasZip64End());
        }
    }
}

TEST(TEndCentralLocate, CopiesEveryFieldOfTheRecord) {
    EndRecordFields r;
    r.disk = 2;
    r.directoryDisk = 1;
    r.diskEntries = 7;
    r.entries = 8;
    // Neighbouring fields get different values, and these two have four different bytes each, so a
    // swapped field or a wrong byte order shows up.
    r.directorySize = 0x01020304;
    r.directoryOffset = 0x0A0B0C0D;
    r.comment = "abc";
    // This overlong record is accepted as the sole candidate, whereas in the withCut case one like
    // it loses to an earlier record whose comment fits.
    r.commentLength = 500; // not compared with what follows
    TEndCentral end;
    MemoryStream stream(r.Bytes());
    ASSERT_TRUE(end.Locate(&stream));
    EXPECT_EQ(2u, end.DiskNumber());
    EXPECT_EQ(1u, end.DirectoryDisk());
    EXPECT_EQ(7, end.DiskEntryCount);
    EXPECT_EQ(8, end.EntryCount());
    EXPECT_EQ(0x01020304u, end.DirectorySize);
    EXPECT_EQ(0x0A0B0C0D, end.DirectoryOffset());
    EXPECT_EQ(500, end.CommentLength);
    EXPECT_EQ(22, end.CommentPosition);
    EXPECT_EQ(0x06054B50u, end.Signature);
}

TEST(TEndCentralLocate, EmptyStreamIsAnEmptyArchiveAndChangesNothing) {
    TEndCentral end;
    // The values are set beforehand to show that they survive: a true result does not by itself
    // mean that the fields were filled. A stream of one byte, by contrast, gives false.
    end.RecEntryCount = 4;
    end.CommentPosition = 9;
    MemoryStream stream;
    EXPECT_TRUE(end.Locate(&stream));
    EXPECT_EQ(4, end.RecEntryCount);
    EXPECT_EQ(9, end.CommentPosition);
}

TEST(TEndCentralLocate, WorksThroughAFileStream) {
    ScratchDir dir;
    EndRecordFields r;
    r.entries = 12;
    r.comment = "on disk";
    WriteFileBytes(dir.File("a.zip"), std::string(1000, 'd') + r.Bytes());
    TFileStream file(dir.File("a.zip"), Os::fmOpenRead | Os::fmShareDenyWrite);
    TEndCentral end;
    ASSERT_TRUE(end.Locate(&file));
    EXPECT_EQ(12, end.EntryCount());
    EXPECT_EQ(1022, end.CommentPosition);
    EXPECT_EQ(7, end.CommentLength);
}

// An archive whose end record defers to the Zip64 records in front of it.
class TEndCentralZip64 : public testing::Test {
protected:
    // Offset of the Zip64 end record behind the filler. Its 56 bytes end at 120, the locator's 20
    // at 140, and without a gap the end record follows there.
    static constexpr uint64_t EndAt = 64;

    // The remaining size of 44 is the record's 56 bytes less the 12 of signature and size field.
    // The two entry counts differ by one, so reading the wrong one is noticed, and both need more
    // than 32 bits.
    std::string Zip64End(uint32_t signature = 0x06064B50) const {
        return Le32(signature) + Le64(44) + Le16(45) + Le16(45) + Le32(5) + Le32(4) +
               Le64(0x123456788) + Le64(0x123456789) + Le64(0x5555) + Le64(0x987654321);
    }
    std::string Locator(uint64_t at) const {
        return Le32(0x07064B50) + Le32(0) + Le64(at) + Le32(6);
    }
    std::string AllOnesEnd(const std::string& comment = "") const {
        EndRecordFields r;
        r.disk = r.directoryDisk = r.diskEntries = r.entries = 0xFFFF;
        r.directoryOffset = 0xFFFFFFFF;
        r.comment = comment;
        return r.Bytes();
    }
    // The offset written into the locator is independent of where the record really stands, which
    // lets a test point it elsewhere. The gap separates the locator from the end record.
    std::string Archive(const std::string& zip64End, uint64_t at, const std::string& gap = "",
                        const std::string& comment = "") const {
        return std::string(EndAt, 'd') + zip64End + Locator(at) + gap + AllOnesEnd(comment);
    }
};

TEST_F(TEndCentralZip64, LocatorLeadsToTheZip64EndRecord) {
    for (uint32_t signature : {0x06064B50u, 0x11223344u}) { // the signature there is not tested
        SCOPED_TRACE(signature);
        TEndCentral end;
        MemoryStream stream(Archive(Zip64End(signature), EndAt));
        ASSERT_TRUE(end.Locate(&stream));
        ASSERT_TRUE(end.HasZip64Locator());
        ASSERT_TRUE(end.HasZip64End());
        EXPECT_EQ(Locator(EndAt), Block(end.Zip64Locator(), 20));
        EXPECT_EQ(Zip64End(signature), Block(end.Zip64End(), 56));
        EXPECT_EQ(5u, end.DiskNumber());
        EXPECT_EQ(4u, end.DirectoryDisk());
        EXPECT_EQ(0x123456789, end.EntryCount());
        EXPECT_EQ(0x987654321, end.DirectoryOffset());
        // The plain field keeps its all ones; the large count comes from the accessor alone.
        EXPECT_EQ(0xFFFF, end.RecEntryCount);
    }
}

// The search window's first 20 bytes still hold a locator: with a comment
// of 65515 bytes the end record stands at position 20 of the window.
TEST_F(TEndCentralZip64, LocatorAtTheFirstByteOfTheSearchWindow) {
    // The comment is 65557 - 22 - 20 = 65515 bytes. The Zip64 end record then lies wholly in front
    // of the window, so it has to be read separately through the locator's offset.
    const int window = 22 + 65535, comment = window - 22 - 20;
    TEndCentral end;
    MemoryStream stream(Archive(Zip64End(), EndAt, "", std::string(size_t(comment), 'c')));
    ASSERT_TRUE(end.Locate(&stream));
    ASSERT_TRUE(end.HasZip64Locator());
    EXPECT_EQ(0x123456789, end.EntryCount());
    EXPECT_EQ(comment, end.CommentLength);
}

TEST_F(TEndCentralZip64, MissingBytesOfTheZip64EndRecordReadAsZero) {
    // Serves to work out the offsets below. The offset takes eight bytes whatever its value, so
    // the archives built in the loop have this same length.
    const std::string archive = Archive(Zip64End(), EndAt);
    struct Case {
        const char* what;
        uint64_t at;
        size_t arrived;
    };
    const Case cases[] = {
        {"last 10 bytes of the file", archive.size() - 10, 10},
        {"past the end", archive.size() + 100, 0},
        {"offset of all ones", ~uint64_t(0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Archive(Zip64End(), c.at);
        TEndCentral end;
        MemoryStream stream(bytes);
        ASSERT_TRUE(end.Locate(&stream));
        ASSERT_TRUE(end.HasZip64End());
        // The file is 162 bytes long, so the first case starts at 152: 10 bytes arrive and 46
        // zeros fill the rest. With nothing arrived all 56 are zero, and the copy still counts as
        // present.
        std::string expected =
            bytes.substr(bytes.size() - c.arrived) + std::string(56 - c.arrived, '\0');
        EXPECT_EQ(expected, Block(end.Zip64End(), 56));
    }
}

TEST_F(TEndCentralZip64, LocatorMustEndWhereTheEndRecordBegins) {
    TEndCentral end;
    // A single byte between locator and end record is enough for the locator to be ignored, and
    // the accessors then return the all ones as they stand.
    MemoryStream stream(Archive(Zip64End(), EndAt, "x"));
    ASSERT_TRUE(end.Locate(&stream));
    EXPECT_FALSE(end.HasZip64Locator());
    EXPECT_FALSE(end.HasZip64End());
    EXPECT_EQ(0xFFFF, end.EntryCount());
    EXPECT_EQ(0xFFFFFFFF, end.DirectoryOffset());
}

// A later archive without Zip64 records must not be read through the copies
// of an earlier one: 65535 members are stored as 0xFFFF without them.
TEST_F(TEndCentralZip64, NextArchiveWithoutLocatorDropsTheOldCopies) {
    TEndCentral end;
    MemoryStream zip64(Archive(Zip64End(), EndAt));
    ASSERT_TRUE(end.Locate(&zip64));
    // Reset keeps the Zip64 copies, so dropping them is left to the second Locate.
    end.Reset();
    EndRecordFields many;
    many.entries = many.diskEntries = 0xFFFF;
    MemoryStream plain(many.Bytes());
    ASSERT_TRUE(end.Locate(&plain));
    EXPECT_FALSE(end.HasZip64End());
    EXPECT_FALSE(end.HasZip64Locator());
    EXPECT_EQ(65535, end.EntryCount());
}

TEST(TEndCentral, SettersMoveLargeValuesIntoTheZip64EndRecord) {
    TEndCentral end;
    // One below all ones is the largest value that stays in the plain field. All ones itself is
    // the marker for Zip64, so even 0xFFFF has to move into the copy.
    end.SetDiskNumber(0xFFFE);
    end.SetEntryCount(0xFFFE);
    end.SetDirectoryOffset(0xFFFFFFFE);
    EXPECT_FALSE(end.HasZip64End());
    EXPECT_EQ(0xFFFE, end.RecDiskNumber);
    EXPECT_EQ(0xFFFE, end.RecEntryCount);
    EXPECT_EQ(0xFFFFFFFEu, end.RecDirectoryOffset);

    end.SetDiskNumber(0xFFFF);
    ASSERT_TRUE(end.HasZip64End());
    // A new copy: signature, remaining size 44, versions 45.
    EXPECT_EQ(Le32(0x06064B50) + Le64(44) + Le16(45) + Le16(45) + Le32(0xFFFF),
              Block(end.Zip64End(), 20));
    EXPECT_EQ(0xFFFF, end.RecDiskNumber);
    EXPECT_EQ(0xFFFFu, end.DiskNumber());

    end.SetEntryCount(70000);
    EXPECT_EQ(0xFFFF, end.RecEntryCount);
    EXPECT_EQ(70000, end.EntryCount());
    end.SetEntryCount(5); // refreshes the copy's total as well
    EXPECT_EQ(5, end.RecEntryCount);
    // The total entry count stands at byte 32, behind 24 bytes of header and disk numbers and the
    // 8-byte count for this disk. Without the refresh it would still say 70000.
    EXPECT_EQ(Le64(5), Block(end.Zip64End() + 32, 8));

    for (int64_t offset : {int64_t(0xFFFFFFFF), int64_t(1) << 40}) {
        SCOPED_TRACE(offset);
        end.SetDirectoryOffset(offset);
        EXPECT_EQ(0xFFFFFFFFu, end.RecDirectoryOffset);
        EXPECT_EQ(offset, end.DirectoryOffset());
    }
}

TEST(TEndCentral, AllOnesWithoutZip64EndReadAsTheFieldItself) {
    TEndCentral end;
    end.RecDiskNumber = end.RecDirectoryDisk = end.RecEntryCount = 0xFFFF;
    end.RecDirectoryOffset = 0xFFFFFFFF;
    EXPECT_EQ(0xFFFFu, end.DiskNumber());
    EXPECT_EQ(0xFFFFu, end.DirectoryDisk());
    EXPECT_EQ(0xFFFF, end.EntryCount());
    EXPECT_EQ(0xFFFFFFFF, end.DirectoryOffset());
}

TEST(TEndCentral, CommentSetterSetsTheLength) {
    TEndCentral end;
    end.SetComment("archive note");
    EXPECT_TRUE(end.HasLoadedComment());
    EXPECT_EQ("archive note", end.Comment());
    EXPECT_EQ(12, end.CommentLength);
}

TEST(TEndCentral, AssignMakesAnExactCopy) {
    TEndCentral src;
    // 0x10000 needs more than 16 bits, which gives src a Zip64 end record for Assign to copy.
    src.SetDiskNumber(0x10000);
    src.RecDirectoryDisk = 3;
    src.DiskEntryCount = 4;
    src.SetEntryCount(5);
    src.DirectorySize = 6;
    src.SetDirectoryOffset(7);
    src.SetComment("c");
    src.CommentPosition = 8;
    src.CommentChanged = true;
    TEndCentral dst;
    dst.Assign(&src);
    EXPECT_EQ(0x10000u, dst.DiskNumber());
    EXPECT_EQ(3u, dst.DirectoryDisk());
    EXPECT_EQ(4, dst.DiskEntryCount);
    EXPECT_EQ(5, dst.EntryCount());
    EXPECT_EQ(6u, dst.DirectorySize);
    EXPECT_EQ(7, dst.DirectoryOffset());
    EXPECT_EQ("c", dst.Comment());
    EXPECT_EQ(1, dst.CommentLength);
    EXPECT_EQ(8, dst.CommentPosition);
    EXPECT_TRUE(dst.CommentChanged);
    EXPECT_EQ(Block(src.Zip64End(), 56), Block(dst.Zip64End(), 56));
    // Equal bytes at different addresses: dst holds its own record and does not share the one in
    // src.
    EXPECT_NE(src.Zip64End(), dst.Zip64End());

    TEndCentral plain;
    // Assigning from an object without a Zip64 record or comment must also remove those that dst
    // held before.
    dst.Assign(&plain);
    EXPECT_FALSE(dst.HasZip64End());
    EXPECT_FALSE(dst.HasLoadedComment());
}

} // namespace
