// TZipHeaderInfo: defaults, the central and local record parsers with name
// processing and the Zip64 block, the accessors, setters and assignment.
#include "TestSupport.h"
#include "ZipRecordBuilder.h"

#include "unzip/EndCentral.h"
#include "unzip/NameProcessing.h"
#include "unzip/ZipFormat.h"
#include "unzip/ZipHeaderInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the system's OEM conversion makes of CP437 0x81 ("u" with diaeresis),
// and what its UTF-8 conversion makes of the same letter.
#ifdef _WIN32
const std::string OemUmlaut = "\xFC";
const std::string Utf8Umlaut = "\xFC";
#else
const std::string OemUmlaut = "\xC3\xBC";
const std::string Utf8Umlaut = "\xC3\xBC"; // POSIX keeps UTF-8 as it is
#endif

// Lets one table of cases drive both parsers, so a rule they share is checked on each.
enum Reader { Central, Local };
const char* ReaderName(Reader r) {
    return r == Central ? "central" : "local";
}

// Parses the bytes (after Prefix junk bytes) with the chosen reader.
bool Parse(Reader r, TZipHeaderInfo& entry, const std::string& record, size_t prefix = 0,
           int32_t chunk = 0) {
    // The stream lives only for this call, so callers can check what the entry holds afterwards
    // but not the stream position. Tests that need the position build their own stream.
    MemoryStream stream(std::string(prefix, 'J') + record, chunk);
    stream.Seek(int64_t(prefix), soBeginning);
    TStream* s = &stream;
    // ReadCentralRecord gets a pointer variable, because it may replace it with the stream of the
    // next part; ReadLocalHeader just takes the pointer.
    return r == Central ? entry.ReadCentralRecord(s) : entry.ReadLocalHeader(s);
}

// A new entry is not all zero: the CRC starts as all ones, the method as 8, and both attribute
// fields have a bit set. The readers overwrite these, so the values matter to code that fills an
// entry by hand.
TEST(TZipHeaderInfo, NewEntryHasTheDefaultsOfAFreshMember) {
    TZipHeaderInfo e;
    EXPECT_EQ(45, e.VersionMadeBy);
    EXPECT_EQ(20, e.VersionNeeded);
    EXPECT_EQ(0, e.GeneralPurposeFlag);
    EXPECT_EQ(8, e.CompressionMethod);
    EXPECT_EQ(0u, e.ModDateTime);
    EXPECT_EQ(0xFFFFFFFFu, e.CRC32);
    EXPECT_EQ(0u, e.CompressedSize);
    EXPECT_EQ(0u, e.UncompressedSize);
    EXPECT_EQ(0, e.FileNameLength);
    EXPECT_EQ(0, e.CentralExtraLength);
    EXPECT_EQ(0, e.LocalExtraLength);
    EXPECT_EQ(0, e.FileCommentLength);
    EXPECT_EQ(0, e.DiskNumberStart);
    EXPECT_EQ(1, e.InternalAttributes);
    EXPECT_EQ(32u, e.ExternalAttributes);
    EXPECT_EQ(0u, e.RelativeOffset);
    EXPECT_EQ(0, e.CentralOffset);
    EXPECT_EQ("", e.FileName());
    EXPECT_EQ("", e.Directory());
    EXPECT_FALSE(e.HasZip64Info());
    EXPECT_FALSE(e.HasLoadedComment());
    EXPECT_FALSE(e.Chosen);
    EXPECT_EQ(oemNever, e.OEMConvertMode);
}

// Reads that end exactly at the end of the data succeed; the first byte past
// it yields 0, marks the cursor and leaves it at the end, also for a field
// that starts inside the data.
TEST(ZipFormatCursor, ReadsUpToTheExactEndAndNoFurther) {
    // The array is three bytes longer than the 14 the cursor is told about. A cursor that read on
    // would return 0x100F for the last U16 below, not 0.
    const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                            0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11};
    ZipFormat::Cursor c(data, 14);
    // Little-endian reads: the bytes 01 02 give 0x0201. Fields of 2, 4 and 8 bytes then use up the
    // 14 exactly.
    EXPECT_EQ(0x0201, c.U16());
    EXPECT_EQ(0x06050403u, c.U32());
    EXPECT_EQ(0x0E0D0C0B0A090807ull, c.U64());
    EXPECT_EQ(14u, c.Position());
    EXPECT_EQ(0u, c.Remaining());
    EXPECT_FALSE(c.Overrun()) << "the last field ends at the end";
    // Skipping nothing at the end is not an overrun; only asking for a byte that is not there is.
    c.Skip(0);
    EXPECT_FALSE(c.Overrun());
    EXPECT_EQ(0, c.U16()) << "the bytes after the end are not read";
    EXPECT_TRUE(c.Overrun());
    EXPECT_EQ(14u, c.Position());

    // Seven bytes hold one U32 and three bytes more. The second read must not return a partial
    // value such as 0x070605, and it uses up the rest, so later reads cannot pick up from the
    // middle of a field.
    ZipFormat::Cursor inside(data, 7);
    EXPECT_EQ(0x04030201u, inside.U32());
    EXPECT_EQ(0u, inside.U32()) << "three bytes left of four";
    EXPECT_TRUE(inside.Overrun());
    EXPECT_EQ(7u, inside.Position());
    EXPECT_EQ(0u, inside.Remaining());

    // Skip keeps the same limit as the reads: five of five is fine, one more sets the mark.
    ZipFormat::Cursor skipped(data, 5);
    skipped.Skip(5);
    EXPECT_FALSE(skipped.Overrun()) << "a skip to the exact end";
    skipped.Skip(1);
    EXPECT_TRUE(skipped.Overrun());
}

TEST(SanitizeDosDateTime, ClampsEachPartAndKeepsValidValues) {
    struct Case {
        const char* what;
        uint32_t in, out;
    };
    // The last argument counts two-second units, so 30 stands for 60 seconds and is cut to 29.
    // Hour 31, minute 63, month 15 and year 2107 are the largest values their bit fields can hold.
    // Each part is clamped by itself, without a calendar, which is why 30 February passes, and an
    // all-zero stamp only has its month and day raised to 1.
    const Case cases[] = {
        {"valid", DosDateTime(2020, 5, 17, 13, 45, 10), DosDateTime(2020, 5, 17, 13, 45, 10)},
        {"hour 31, month 0", DosDateTime(2001, 0, 9, 31, 12, 3),
         DosDateTime(2001, 1, 9, 23, 12, 3)},
        {"minute 63", DosDateTime(2001, 3, 9, 1, 63, 3), DosDateTime(2001, 3, 9, 1, 59, 3)},
        {"seconds 60", DosDateTime(2001, 3, 9, 1, 2, 30), DosDateTime(2001, 3, 9, 1, 2, 29)},
        {"seconds 62", DosDateTime(2001, 3, 9, 1, 2, 31), DosDateTime(2001, 3, 9, 1, 2, 29)},
        {"year 2107", DosDateTime(2107, 3, 9, 1, 2, 3), DosDateTime(2099, 3, 9, 1, 2, 3)},
        {"year 2099 stays", DosDateTime(2099, 12, 31, 23, 59, 29),
         DosDateTime(2099, 12, 31, 23, 59, 29)},
        {"month 15", DosDateTime(2001, 15, 9, 1, 2, 3), DosDateTime(2001, 12, 9, 1, 2, 3)},
        {"day 0", DosDateTime(2001, 3, 0, 1, 2, 3), DosDateTime(2001, 3, 1, 1, 2, 3)},
        {"30 February passes", DosDateTime(2001, 2, 30, 1, 2, 3),
         DosDateTime(2001, 2, 30, 1, 2, 3)},
        {"all zero", 0, DosDateTime(1980, 1, 1, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.out, SanitizeDosDateTime(c.in));
    }
}

TEST(TZipHeaderInfoCentral, ReadsEveryFieldAndStopsAtTheExtraField) {
    // The numeric fields get values that differ from each other, apart from the two flag-like
    // patterns that the accessors decode, so a parser that swaps neighbouring fields fails here.
    CentralRecordFields r;
    r.madeBy = 0x0314;
    r.needed = 45;
    r.flags = 0x0009;
    r.method = 12;
    // Month 0 and hour 31 show that the reader clamps the date itself; the entry is expected to
    // hold month 1 and hour 23.
    r.dateTime = DosDateTime(2020, 0, 17, 31, 45, 10); // hour and month out of range
    r.crc = 0xDEADBEEF;
    r.compressed = 1234;
    r.uncompressed = 5678;
    r.disk = 3;
    r.internal = 0x0101;
    r.external = 0x81A40020;
    r.offset = 0x0ABCDEF0;
    r.name = "docs/read.me";
    r.extra = ExtraBlock(0x5455, "\x03\x01\x02\x03\x04");
    r.comment = "a comment";
    // The result must not depend on the chunk value given to the stream, so the same record is
    // parsed once for each.
    for (int32_t chunk : {0, 1, 7}) {
        SCOPED_TRACE(chunk);
        TZipHeaderInfo e;
        // The entry is made dirty on purpose. Without a reset inside the reader, the checks below
        // would find the old comment and the old Chosen mark.
        e.Chosen = true;
        e.SetFileComment("left over");
        MemoryStream stream("JUNK5" + r.Bytes(), chunk);
        stream.Seek(5, soBeginning);
        TStream* s = &stream;
        ASSERT_TRUE(e.ReadCentralRecord(s));
        EXPECT_EQ(&stream, s);
        // 5 junk bytes, 46 fixed bytes and 12 of name make 63: the stream stops in front of the
        // extra field, and whoever wants the extra field or the comment reads on from there.
        EXPECT_EQ(5 + 46 + int64_t(r.name.size()), stream.Position());
        EXPECT_EQ(0x0314, e.VersionMadeBy);
        EXPECT_EQ(45, e.VersionNeeded);
        EXPECT_EQ(0x0009, e.GeneralPurposeFlag);
        EXPECT_EQ(12, e.CompressionMethod);
        EXPECT_EQ(DosDateTime(2020, 1, 17, 23, 45, 10), e.ModDateTime);
        EXPECT_EQ(0xDEADBEEFu, e.CRC32);
        EXPECT_EQ(1234u, e.CompressedSize);
        EXPECT_EQ(5678u, e.UncompressedSize);
        EXPECT_EQ(12, e.FileNameLength);
        EXPECT_EQ(r.extra.size(), e.CentralExtraLength);
        EXPECT_EQ(9, e.FileCommentLength);
        EXPECT_EQ(3, e.DiskNumberStart);
        EXPECT_EQ(0x0101, e.InternalAttributes);
        EXPECT_EQ(0x81A40020u, e.ExternalAttributes);
        EXPECT_EQ(0x0ABCDEF0u, e.RelativeOffset);
        // CentralOffset is where the record began in the stream, junk included, and not a value
        // stored in the record.
        EXPECT_EQ(5, e.CentralOffset);
        EXPECT_EQ("docs\\", e.Directory());
        EXPECT_EQ("read.me", e.FileName());
        EXPECT_FALSE(e.HasLoadedComment()); // comments are loaded on demand
        // HasComment goes by the length in the record, HasLoadedComment by the text, so the two
        // differ until the comment is loaded.
        EXPECT_TRUE(e.HasComment());
        EXPECT_FALSE(e.Chosen);
        EXPECT_FALSE(e.HasZip64Info());
        // Flags 0x0009 set bit 0 (encrypted) and bit 3 (descriptor).
        EXPECT_TRUE(e.IsEncrypted());
        EXPECT_TRUE(e.HasDataDescriptor());
    }
}

TEST(TZipHeaderInfoNames, SeparatorsAndTheSplitAreTheSameForBothReaders) {
    struct Case {
        const char* stored;
        const char* directory;
        const char* fileName;
    };
    // The split comes after the last separator, and slashes turn into backslashes. When that last
    // separator is a colon, a backslash is added after it: "a:b:c" becomes "a:b:\" and "c", while
    // in "d:/docs/a.txt" the drive colon gets nothing extra.
    const Case cases[] = {
        {"folder/file.txt", "folder\\", "file.txt"},
        {"a/b/", "a\\b\\", ""}, // a folder entry
        {"C:file.txt", "C:\\", "file.txt"},
        {"d:/docs/a.txt", "d:\\docs\\", "a.txt"},
        {"a:b:c", "a:b:\\", "c"},
        {"x\\y\\z", "x\\y\\", "z"},
        {"/root.txt", "\\", "root.txt"},
        {"plain", "", "plain"},
        {"", "", ""},
    };
    for (Reader reader : {Central, Local}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ReaderName(reader)) + " " + c.stored);
            TZipHeaderInfo e;
            e.OEMConvertMode = oemNever;
            CentralRecordFields central;
            LocalHeaderFields local;
            central.name = local.name = c.stored;
            ASSERT_TRUE(Parse(reader, e, reader == Central ? central.Bytes() : local.Bytes()));
            EXPECT_EQ(c.directory, e.Directory());
            EXPECT_EQ(c.fileName, e.FileName());
            // The length is that of the processed name, both parts together, and not the length
            // field of the record.
            EXPECT_EQ(std::string(c.directory).size() + std::string(c.fileName).size(),
                      e.FileNameLength);
        }
    }
}

// Ten stored bytes become the eleven of "C:\file.txt". Code that has to step over the stored name
// therefore cannot use FileNameLength for it.
TEST(TZipHeaderInfoNames, DriveLetterNameIsOneLongerThanStored) {
    TZipHeaderInfo e;
    CentralRecordFields r;
    r.name = "C:file.txt";
    ASSERT_TRUE(Parse(Central, e, r.Bytes()));
    EXPECT_EQ(r.name.size() + 1, e.FileNameLength);
}

TEST(OemRuleConverts, FlexibleSparesOnlyTheFullMask) {
    struct Case {
        TOEMConvert mode;
        uint16_t madeBy;
        bool converts;
    };
    // oemFlexible spares a name only when each bit of 0x0B00 is set in the version: 0x0A14 lacks
    // one, 0x0314 another, so both convert, while 0xFF3F has them all and is left alone. The other
    // two modes ignore the version.
    const Case cases[] = {
        {oemAlways, 0x0B00, true},   {oemAlways, 0x0014, true},    {oemNever, 0x0014, false},
        {oemNever, 0x0B00, false},   {oemFlexible, 0x0014, true},  {oemFlexible, 0x0A14, true},
        {oemFlexible, 0x0314, true}, {oemFlexible, 0x0B00, false}, {oemFlexible, 0xFF3F, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.madeBy));
        EXPECT_EQ(c.converts, OemRuleConverts(c.mode, c.madeBy));
    }
}

TEST(TZipHeaderInfoNames, OemRuleAndUtf8FlagDecideTheConversion) {
    enum Result { Kept, Oem, Utf8 };
    struct Case {
        const char* what;
        Reader reader;
        TOEMConvert mode;
        uint16_t madeBy;
        uint16_t flags;
        Result result;
    };
    // The UTF-8 flag is decided first and wins over mode and host, even with oemNever. Without it,
    // a central record from a Unix host keeps its bytes even under oemAlways. A local header has
    // no host field, so there the mode alone decides.
    const Case cases[] = {
        {"DOS host, always", Central, oemAlways, 0x0014, 0, Oem},
        {"DOS host, flexible", Central, oemFlexible, 0x0014, 0, Oem},
        {"DOS host, never", Central, oemNever, 0x0014, 0, Kept},
        {"Unix host, always", Central, oemAlways, 0x0314, 0, Kept},
        {"NTFS host, flexible", Central, oemFlexible, 0x0B14, 0, Kept},
        {"local, always", Local, oemAlways, 0, 0, Oem},
        {"local, flexible", Local, oemFlexible, 0, 0, Oem},
        {"local, never", Local, oemNever, 0, 0, Kept},
        {"UTF-8 flag, DOS host, always", Central, oemAlways, 0x0014, 0x0800, Utf8},
        {"UTF-8 flag, Unix host, never", Central, oemNever, 0x0314, 0x0800, Utf8},
        {"UTF-8 flag, local, always", Local, oemAlways, 0, 0x0800, Utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One name for both kinds: CP437 0x81 for the OEM cases, UTF-8 for the flagged ones.
        std::string stored = c.flags ? "dir/\xC3\xBC.txt" : "dir/\x81.txt";
        CentralRecordFields central;
        LocalHeaderFields local;
        // Only the central record takes madeBy; for the local rows the value in the table goes
        // unused.
        central.madeBy = c.madeBy;
        central.flags = local.flags = c.flags;
        central.name = local.name = stored;
        TZipHeaderInfo e;
        e.OEMConvertMode = c.mode;
        ASSERT_TRUE(Parse(c.reader, e, c.reader == Central ? central.Bytes() : local.Bytes()));
        // Dropping four characters removes "dir/", which leaves the file name as it was stored.
        const std::string expected = c.result == Kept
                                         ? stored.substr(4)
                                         : (c.result == Oem ? OemUmlaut : Utf8Umlaut) + ".txt";
        EXPECT_EQ("dir\\", e.Directory());
        EXPECT_EQ(expected, e.FileName());
        // Conversion can change the length. Where the letter becomes two bytes, the 9 stored bytes
        // of "dir/", 0x81 and ".txt" become 10, and FileNameLength has to follow.
        EXPECT_EQ(4 + expected.size(), e.FileNameLength);
    }
}

TEST(TZipHeaderInfoCentral, Zip64BlockGivesOnlyTheValuesTheHeaderWants) {
    const uint32_t all = 0xFFFFFFFF;
    // The first four numbers are the raw header fields; u64, c64, o64 and disk32 are what the wide
    // accessors must return once the block has been applied.
    struct Case {
        const char* what;
        uint32_t uncompressed, compressed, offset;
        uint16_t disk;
        std::string extra;
        bool hasBlock;
        int64_t u64, c64, o64;
        uint32_t disk32;
    };
    // A block holds values in the order uncompressed, compressed, offset, disk, and only for
    // header fields that are all ones. In the resume row the block claims 20 bytes but one value
    // of 8 is wanted, so the walk goes on at byte 12, finds the second block and ends with
    // 0x2222222222. A wanted value that the field is too short for reads as 0. A block that no
    // header field asks for is not kept.
    const Case cases[] = {
        {"only the compressed size, then another block", 300, all, 40, 0,
         ExtraBlock(1, Le64(0x123456789A)) + ExtraBlock(0x5455, "\x03\x01\x02\x03\x04"), true, 300,
         0x123456789A, 40, 0},
        // The declared size 20 covers the second block; the walk must not skip it.
        {"walk resumes after the last value taken", 300, all, 40, 0,
         Le16(1) + Le16(20) + Le64(0x1111111111) + ExtraBlock(1, Le64(0x2222222222)), true, 300,
         0x2222222222, 40, 0},
        {"all four values", all, all, all, 0xFFFF,
         ExtraBlock(1, Le64(0x500000001) + Le64(0x300000002) + Le64(0x100000003) + Le32(9)), true,
         0x500000001, 0x300000002, 0x100000003, 9},
        {"disk number alone", 300, 100, 40, 0xFFFF, ExtraBlock(1, Le32(7)), true, 300, 100, 40, 7},
        {"three values claimed, 12-byte field", all, all, all, 0,
         Le16(1) + Le16(24) + Le64(0x400000000), true, 0x400000000, 0, 0, 0},
        {"second value cut by the end of the field", all, all, 40, 0,
         Le16(1) + Le16(16) + Le64(0x400000000) + "\x01\x02\x03\x04", true, 0x400000000, 0, 40, 0},
        {"block after another block", 300, all, 40, 0,
         ExtraBlock(0x000A, std::string(8, '\x07')) + ExtraBlock(1, Le64(0x777777777)), true, 300,
         0x777777777, 40, 0},
        {"no field wants a value", 300, 100, 40, 0, ExtraBlock(1, Le64(5) + Le64(6)), false, 300,
         100, 40, 0},
        {"field all ones, no block", 300, all, 40, 0, ExtraBlock(0x000A, std::string(8, 'x')),
         false, 300, all, 40, 0},
        {"block size beyond the field", 300, all, 40, 0, Le16(0x9999) + Le16(0xFFFF) + "ab", false,
         300, all, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CentralRecordFields r;
        r.uncompressed = c.uncompressed;
        r.compressed = c.compressed;
        r.offset = c.offset;
        r.disk = c.disk;
        r.extra = c.extra;
        // Bytes after the extra field that would be read as values by an overrun.
        r.comment = Le64(0x0BADBADBAD) + Le64(0x0BADBADBAD) + Le64(0x0BADBADBAD);
        TZipHeaderInfo e;
        MemoryStream stream(r.Bytes());
        TStream* s = &stream;
        ASSERT_TRUE(e.ReadCentralRecord(s));
        // The extra field had to be read to find the block, so this checks that the stream was put
        // back to the end of the name.
        EXPECT_EQ(46 + int64_t(r.name.size()), stream.Position());
        // HasZip64Info reports a block that was used, not one that is merely present in the bytes.
        EXPECT_EQ(c.hasBlock, e.HasZip64Info());
        EXPECT_EQ(c.u64, e.UncompressedSize64());
        EXPECT_EQ(c.c64, e.CompressedSize64());
        EXPECT_EQ(c.o64, e.RelativeOffset64());
        EXPECT_EQ(c.disk32, e.DiskNumberStart32());
    }
}

TEST(TZipHeaderInfoCentral, ExtraFieldCutByTheEndOfTheStreamKeepsWhatArrived) {
    CentralRecordFields r;
    r.compressed = 0xFFFFFFFF;
    r.uncompressed = 0xFFFFFFFF;
    // Four bytes of tag and size and two values make 20. Cutting 6 leaves 14: the first value
    // whole and two bytes of the second.
    r.extra = ExtraBlock(1, Le64(0x900000000) + Le64(0x800000000));
    std::string bytes = r.Bytes();
    bytes.resize(bytes.size() - 6); // the second value does not arrive whole
    TZipHeaderInfo e;
    MemoryStream stream(bytes);
    TStream* s = &stream;
    // The record still counts as read, since its fixed part and name are complete. The lost size
    // reads as 0, not as the all-ones marker.
    ASSERT_TRUE(e.ReadCentralRecord(s));
    EXPECT_EQ(46 + int64_t(r.name.size()), stream.Position());
    EXPECT_EQ(0x900000000, e.UncompressedSize64());
    EXPECT_EQ(0, e.CompressedSize64());
}

TEST(TZipHeaderInfoCentral, ReadAgainDropsTheBlockOfTheRecordBefore) {
    // Both records go into one entry. If the block outlived the first read, the second record's
    // all-ones size would be looked up in it and come out as 0x123456789A.
    CentralRecordFields big, small;
    big.compressed = 0xFFFFFFFF;
    big.extra = ExtraBlock(1, Le64(0x123456789A));
    small.compressed = 0xFFFFFFFF; // damaged: all ones and no block
    TZipHeaderInfo e;
    ASSERT_TRUE(Parse(Central, e, big.Bytes()));
    ASSERT_TRUE(Parse(Central, e, small.Bytes()));
    EXPECT_FALSE(e.HasZip64Info());
    EXPECT_EQ(0xFFFFFFFF, e.CompressedSize64());
}

// Cut or foreign bytes: the parse fails and the stream is back at the record.
TEST(TZipHeaderInfoReaders, BadOrTruncatedRecordsFailAndRestoreThePosition) {
    CentralRecordFields central;
    LocalHeaderFields local;
    const std::string c = central.Bytes(), l = local.Bytes();
    struct Case {
        const char* what;
        Reader reader;
        std::string bytes;
    };
    // The rows with a foreign signature have enough bytes behind them for a full record, so it is
    // the signature that fails them and not the length. In the "name cut" rows the fixed part is
    // whole and only the name runs out.
    const Case cases[] = {
        {"central: nothing", Central, ""},
        {"central: 10 bytes", Central, c.substr(0, 10)},
        {"central: 45 bytes", Central, c.substr(0, 45)},
        {"central: local signature", Central, l + std::string(46, '\0')},
        {"central: end signature", Central, EndRecordFields().Bytes() + std::string(46, '\0')},
        {"central: name cut", Central, c.substr(0, 46 + 3)},
        {"local: nothing", Local, ""},
        {"local: 29 bytes", Local, l.substr(0, 29)},
        {"local: central signature", Local, c},
        {"local: name cut", Local, l.substr(0, 30 + 7)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MemoryStream stream("JJJ" + k.bytes);
        // Starting at 3 tells a return to the record apart from a plain rewind to 0.
        stream.Seek(3, soBeginning);
        TStream* s = &stream;
        TZipHeaderInfo e;
        // The central reader is called without a hook here, so a record that is cut short has
        // nowhere to continue and must fail.
        bool ok = k.reader == Central ? e.ReadCentralRecord(s) : e.ReadLocalHeader(s);
        EXPECT_FALSE(ok);
        EXPECT_EQ(3, stream.Position());
    }
}

// A central record that runs over the end of a part goes on in the next part.
class TZipHeaderInfoNextPart : public testing::Test {
protected:
    // Bytes is made once, from the fields as set here; a test that changed Record later would have
    // to build Bytes again.
    TZipHeaderInfoNextPart() {
        Record.name = "part/two.dat";
        Record.offset = 77;
        Bytes = Record.Bytes();
    }
    // The returned function counts its calls in the fixture and hands back the given stream;
    // nullptr plays the part of "there is no next part".
    TNextPartFunc HandOver(TStream* next) {
        return [this, next]() -> TStream* {
            ++Calls;
            return next;
        };
    }
    CentralRecordFields Record;
    std::string Bytes;
    int Calls = 0;
};

TEST_F(TZipHeaderInfoNextPart, RecordSplitAnywhereInItsFixedPartIsCompleted) {
    // The cuts all lie inside the 46 fixed bytes, from nothing of the record in the first part up
    // to one byte short. With 0 the first stream is simply at its end, and that too must lead to
    // the hook.
    for (size_t cut : {size_t(0), size_t(1), size_t(4), size_t(20), size_t(45)}) {
        SCOPED_TRACE(cut);
        // The fixture is shared by the turns of this loop, so the count starts again for each cut.
        Calls = 0;
        MemoryStream first("JUNK" + Bytes.substr(0, cut));
        MemoryStream second(Bytes.substr(cut));
        first.Seek(4, soBeginning);
        TStream* s = &first;
        TZipHeaderInfo e;
        ASSERT_TRUE(e.ReadCentralRecord(s, HandOver(&second)));
        EXPECT_EQ(1, Calls);
        EXPECT_EQ(&second, s);
        // What is left of the fixed part plus the name: a cut at 20 gives 26 + 12 = 38.
        EXPECT_EQ(int64_t(46 - cut + Record.name.size()), second.Position());
        // The offset stays that of the record's start in the first part, although the stream
        // pointer now refers to the second.
        EXPECT_EQ(4, e.CentralOffset);
        EXPECT_EQ(77u, e.RelativeOffset);
        EXPECT_EQ("part\\", e.Directory());
        EXPECT_EQ("two.dat", e.FileName());
    }
}

TEST_F(TZipHeaderInfoNextPart, HookIsNotCalledForAWholeRecordOrForeignBytes) {
    MemoryStream other(Bytes);
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    // The hook runs only when the bytes could be the start of a central record. The garbage row
    // agrees with the signature in three bytes and differs in the fourth, which is enough to rule
    // it out. Both failing rows are also too short, so a reader that looked only at the length
    // would ask for the next part.
    const Case cases[] = {
        {"whole record", Bytes, true},
        {"cut end record", EndRecordFields().Bytes().substr(0, 10), false},
        {"cut garbage", "PK\x01\x03garbage", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Calls = 0;
        MemoryStream first(c.bytes);
        TStream* s = &first;
        TZipHeaderInfo e;
        EXPECT_EQ(c.ok, e.ReadCentralRecord(s, HandOver(&other)));
        EXPECT_EQ(0, Calls);
        EXPECT_EQ(&first, s);
        // A successful read has moved on past the name, so a return to 0 is expected only after a
        // failure.
        if (!c.ok) {
            EXPECT_EQ(0, first.Position());
        }
    }
}

TEST_F(TZipHeaderInfoNextPart, NoNextPartLeavesTheStreamAtTheRecord) {
    MemoryStream first("JJ" + Bytes.substr(0, 30));
    first.Seek(2, soBeginning);
    TStream* s = &first;
    TZipHeaderInfo e;
    // The hook is asked once and has nothing to give, so the read fails as an ordinary cut record
    // would: same stream, back at offset 2.
    EXPECT_FALSE(e.ReadCentralRecord(s, HandOver(nullptr)));
    EXPECT_EQ(1, Calls);
    EXPECT_EQ(&first, s);
    EXPECT_EQ(2, first.Position());
}

TEST_F(TZipHeaderInfoNextPart, FailureAfterTheSwitchRewindsTheNewPart) {
    // The first 30 bytes already contain the name length, and the 16 zeros in the second part
    // complete the 46. The name needs 12 bytes but only "ZZ" follows, so the failure comes after
    // the switch.
    MemoryStream first(Bytes.substr(0, 30));
    MemoryStream second("XY" + std::string(16, '\0') + "ZZ"); // no name follows
    second.Seek(2, soBeginning);
    TStream* s = &first;
    TZipHeaderInfo e;
    EXPECT_FALSE(e.ReadCentralRecord(s, HandOver(&second)));
    EXPECT_EQ(&second, s); // the old part is gone once the hook has run
    // The new part goes back to where it stood when it was handed over, behind "XY", and not to 0.
    EXPECT_EQ(2, second.Position());
}

TEST(TZipHeaderInfoLocal, ReadsTheHeaderAndClearsWhatOnlyCentralRecordsHold) {
    LocalHeaderFields r;
    r.needed = 45;
    r.flags = 0x0008;
    r.method = 0;
    // Month 13 and day 0 are clamped to 12 and 1, so the local reader cleans dates as the central
    // one does.
    r.dateTime = DosDateTime(2030, 13, 0, 12, 0, 0);
    r.crc = 0x01020304;
    r.compressed = 11;
    r.uncompressed = 22;
    r.name = "a/b/c.bin";
    r.extra = ExtraBlock(0x5455, "\x01\x02\x03\x04\x05");
    for (int32_t chunk : {0, 3}) {
        SCOPED_TRACE(chunk);
        TZipHeaderInfo e;
        // These fields have no place in a local header. They are filled beforehand so that the
        // zeros expected below must come from the reader and not from a new entry.
        e.VersionMadeBy = 63;
        e.FileCommentLength = 4;
        e.DiskNumberStart = 2;
        e.CentralOffset = 99;
        e.Chosen = true;
        MemoryStream stream("123456789" + r.Bytes() + "DATA", chunk);
        stream.Seek(9, soBeginning);
        ASSERT_TRUE(e.ReadLocalHeader(&stream));
        // 9 bytes in front, 30 fixed and 9 of name: the stream stops before the extra field here
        // too.
        EXPECT_EQ(9 + 30 + int64_t(r.name.size()), stream.Position());
        EXPECT_EQ(0, e.VersionMadeBy);
        EXPECT_EQ(45, e.VersionNeeded);
        EXPECT_EQ(0x0008, e.GeneralPurposeFlag);
        EXPECT_EQ(0, e.CompressionMethod);
        EXPECT_EQ(DosDateTime(2030, 12, 1, 12, 0, 0), e.ModDateTime);
        EXPECT_EQ(0x01020304u, e.CRC32);
        EXPECT_EQ(11u, e.CompressedSize);
        EXPECT_EQ(22u, e.UncompressedSize);
        EXPECT_EQ(r.extra.size(), e.LocalExtraLength);
        EXPECT_EQ(0, e.FileCommentLength);
        EXPECT_EQ(0, e.DiskNumberStart);
        // A new entry starts with 1 and 32 in the attribute fields, so these zeros are also the
        // reader's work.
        EXPECT_EQ(0, e.InternalAttributes);
        EXPECT_EQ(0u, e.ExternalAttributes);
        EXPECT_EQ(0, e.CentralOffset);
        // A local header stores no offset; the reader fills in the position at which the header
        // began.
        EXPECT_EQ(9u, e.RelativeOffset);
        EXPECT_FALSE(e.Chosen);
        EXPECT_EQ("a\\b\\", e.Directory());
        EXPECT_EQ("c.bin", e.FileName());
        EXPECT_FALSE(e.HasZip64Info());
    }
}

TEST(TZipHeaderInfoLocal, Zip64BlockIsTakenAsItLiesAndNothingBeyondIt) {
    const std::string sizes = Le64(0x600000000) + Le64(0x500000000);
    const std::string fourValues = sizes + Le64(0x400000000) + Le32(3);
    struct Case {
        const char* what;
        std::string extra;
        bool hasBlock;
        std::string blockBytes; // the 32 bytes expected, when there is a block
    };
    // The kept block is always 32 bytes here: 4 of tag and size, three 64-bit values and a 32-bit
    // disk number. With the two sizes alone, 20 bytes are real and the last 12 must be zero,
    // whatever follows in the file. Three bytes are too few even for tag and size, so no block
    // results.
    const Case cases[] = {
        {"sizes, data follows", ExtraBlock(1, sizes), true,
         ExtraBlock(1, sizes) + std::string(12, '\0')},
        {"sizes, another block follows", ExtraBlock(1, sizes) + ExtraBlock(0x5455, "123456789"),
         true, ExtraBlock(1, sizes) + std::string(12, '\0')},
        {"all four values", ExtraBlock(1, fourValues), true, ExtraBlock(1, fourValues)},
        {"other tag", ExtraBlock(0x5455, sizes), false, ""},
        {"three bytes", std::string("\x01\x00\x10", 3), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalHeaderFields r;
        r.compressed = r.uncompressed = 0xFFFFFFFF;
        r.extra = c.extra;
        TZipHeaderInfo e;
        // The text after the header would show up in the zero tail if the reader copied a full 32
        // bytes without regard to the declared size.
        MemoryStream stream(r.Bytes() + "DATA-DATA-DATA-DATA-DATA-DATA-DATA");
        ASSERT_TRUE(e.ReadLocalHeader(&stream));
        EXPECT_EQ(30 + int64_t(r.name.size()), stream.Position());
        ASSERT_EQ(c.hasBlock, e.HasZip64Info());
        if (!c.hasBlock)
            continue;
        // Compares the raw bytes, since the accessors alone would not reveal a dirty tail.
        EXPECT_EQ(c.blockBytes, std::string(reinterpret_cast<const char*>(e.Zip64Info()), 32));
        EXPECT_EQ(0x600000000, e.UncompressedSize64());
        EXPECT_EQ(0x500000000, e.CompressedSize64());
        EXPECT_EQ(0, e.RelativeOffset64()); // the field holds the header's position
    }
}

TEST(TZipHeaderInfoLocal, Zip64BlockCutByTheEndOfTheFileIsDiscarded) {
    LocalHeaderFields r;
    r.compressed = 0xFFFFFFFF;
    r.extra = ExtraBlock(1, Le64(1) + Le64(2));
    std::string bytes = r.Bytes();
    // Of the 20 bytes of the extra field 17 remain, so the second value is incomplete.
    bytes.resize(bytes.size() - 3);
    TZipHeaderInfo e;
    MemoryStream stream(bytes);
    ASSERT_TRUE(e.ReadLocalHeader(&stream));
    // Unlike the central reader, which keeps the values that arrived, the local reader drops a cut
    // block whole. The size then falls back to what the header field says.
    EXPECT_FALSE(e.HasZip64Info());
    EXPECT_EQ(0xFFFFFFFF, e.CompressedSize64());
}

TEST(TZipHeaderInfo, WideSettersUseTheBlockForAllOnesAndAbove) {
    using Getter = int64_t (TZipHeaderInfo::*)() const;
    using Setter = void (TZipHeaderInfo::*)(int64_t);
    // Getter, setter and narrow field in a row have to belong to the same value; the loop below
    // relies on that to test the three alike.
    struct Field {
        const char* what;
        Getter get;
        Setter set;
        uint32_t TZipHeaderInfo::*field;
    };
    const Field fields[] = {
        {"compressed", &TZipHeaderInfo::CompressedSize64, &TZipHeaderInfo::SetCompressedSize64,
         &TZipHeaderInfo::CompressedSize},
        {"uncompressed", &TZipHeaderInfo::UncompressedSize64,
         &TZipHeaderInfo::SetUncompressedSize64, &TZipHeaderInfo::UncompressedSize},
        {"offset", &TZipHeaderInfo::RelativeOffset64, &TZipHeaderInfo::SetRelativeOffset64,
         &TZipHeaderInfo::RelativeOffset},
    };
    struct Step {
        int64_t value;
        uint32_t field;
        bool hasBlock;
    };
    // In order, on one entry: a block once made stays.
    const Step steps[] = {
        {5, 5, false},
        {0xFFFFFFFE, 0xFFFFFFFE, false},
        {0xFFFFFFFF, 0xFFFFFFFF, true},
        {int64_t(1) << 40, 0xFFFFFFFF, true},
        {7, 7, true},
    };
    for (const Field& f : fields) {
        // A new entry for each field, because a block made by the field before would upset the
        // hasBlock values of the first two steps.
        TZipHeaderInfo e;
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(f.what) + " " + std::to_string(s.value));
            (e.*f.set)(s.value);
            EXPECT_EQ(s.field, e.*f.field);
            EXPECT_EQ(s.value, (e.*f.get)());
            EXPECT_EQ(s.hasBlock, e.HasZip64Info());
        }
    }
}

TEST(TZipHeaderInfo, AllOnesWithoutBlockReadsAsTheFieldItself) {
    TZipHeaderInfo e;
    // All ones without a block is what a damaged record leaves behind. The getters have nothing to
    // look up, so they return the field, widened as an unsigned number: 4294967295 and not -1.
    e.CompressedSize = e.UncompressedSize = e.RelativeOffset = 0xFFFFFFFF;
    e.DiskNumberStart = 0xFFFF;
    EXPECT_EQ(0xFFFFFFFF, e.CompressedSize64());
    EXPECT_EQ(0xFFFFFFFF, e.UncompressedSize64());
    EXPECT_EQ(0xFFFFFFFF, e.RelativeOffset64());
    // The disk number is a 16-bit field, so its marker is 0xFFFF.
    EXPECT_EQ(0xFFFFu, e.DiskNumberStart32());
}

TEST(TZipHeaderInfo, FlagTests) {
    TZipHeaderInfo e;
    EXPECT_FALSE(e.IsEncrypted() || e.HasDataDescriptor() || e.HasComment());
    // Each flag is set alone, so that a test of the wrong bit or of the whole word would show.
    e.GeneralPurposeFlag = 0x0001;
    EXPECT_TRUE(e.IsEncrypted());
    EXPECT_FALSE(e.HasDataDescriptor());
    e.GeneralPurposeFlag = 0x0008;
    EXPECT_FALSE(e.IsEncrypted());
    EXPECT_TRUE(e.HasDataDescriptor());
    // A length is enough for HasComment; no text has been set.
    e.FileCommentLength = 1;
    EXPECT_TRUE(e.HasComment());
}

TEST(TZipHeaderInfo, NameSettersKeepTheLengthOfThePath) {
    TZipHeaderInfo e;
    e.SetDirectory("docs");
    // A missing backslash at the end is added and counts in the length: 5 here, 10 with "a.txt",
    // and 9 after the change to the four characters of "x\y\".
    EXPECT_EQ("docs\\", e.Directory());
    EXPECT_EQ(5, e.FileNameLength);
    e.SetFileName("a.txt");
    EXPECT_EQ(10, e.FileNameLength);
    e.SetDirectory("x\\y\\");
    EXPECT_EQ("x\\y\\", e.Directory());
    EXPECT_EQ(9, e.FileNameLength);
    // An unchanged value leaves the length alone.
    e.FileNameLength = 99;
    e.SetFileName("a.txt");
    // The backslash is added before the comparison, so "x\y" counts as unchanged. The false length
    // of 99 would be replaced if either setter worked it out again.
    e.SetDirectory("x\\y");
    EXPECT_EQ(99, e.FileNameLength);
    // An empty directory stays empty and gets no backslash; only the five characters of the file
    // name remain.
    e.SetDirectory("");
    EXPECT_EQ("", e.Directory());
    EXPECT_EQ(5, e.FileNameLength);
}

TEST(TZipHeaderInfo, CommentSetterSetsTheLength) {
    TZipHeaderInfo e;
    e.SetFileComment("hello");
    EXPECT_TRUE(e.HasLoadedComment());
    EXPECT_EQ("hello", e.FileComment());
    EXPECT_EQ(5, e.FileCommentLength);
    // An empty text means "no comment loaded", so setting it clears both the text and the length.
    e.SetFileComment("");
    EXPECT_FALSE(e.HasLoadedComment());
    EXPECT_EQ(0, e.FileCommentLength);
}

TEST(TZipHeaderInfo, AssignCopiesTheMemberButNotTheConversionRule) {
    TZipHeaderInfo src;
    src.VersionMadeBy = 0x0314;
    src.VersionNeeded = 45;
    src.GeneralPurposeFlag = 9;
    src.CompressionMethod = 0;
    src.ModDateTime = 0x12345678;
    src.CRC32 = 0xABCDEF01;
    // Too large for 32 bits, so the narrow field holds all ones and the real size lies in the
    // block. An Assign that copied only the plain fields would give 0xFFFFFFFF below.
    src.SetCompressedSize64(int64_t(1) << 33);
    src.UncompressedSize = 77;
    src.CentralExtraLength = 12;
    src.LocalExtraLength = 13;
    src.DiskNumberStart = 0xFFFF;
    src.InternalAttributes = 5;
    src.ExternalAttributes = 6;
    src.RelativeOffset = 8;
    src.CentralOffset = 1000;
    src.SetDirectory("src");
    src.SetFileName("name.txt");
    src.SetFileComment("note");
    src.Chosen = true;
    src.OEMConvertMode = oemAlways;

    TZipHeaderInfo dst;
    // Differs from the source's mode, so a copied rule would be noticed at the end of the test.
    dst.OEMConvertMode = oemFlexible;
    dst.Assign(&src);
    EXPECT_EQ(0x0314, dst.VersionMadeBy);
    EXPECT_EQ(45, dst.VersionNeeded);
    EXPECT_EQ(9, dst.GeneralPurposeFlag);
    EXPECT_EQ(0, dst.CompressionMethod);
    EXPECT_EQ(0x12345678u, dst.ModDateTime);
    EXPECT_EQ(0xABCDEF01u, dst.CRC32);
    EXPECT_EQ(int64_t(1) << 33, dst.CompressedSize64());
    EXPECT_EQ(77u, dst.UncompressedSize);
    // Four characters of "src\" and eight of "name.txt"; the length was kept up by the name
    // setters of the source.
    EXPECT_EQ(12, dst.FileNameLength);
    EXPECT_EQ(12, dst.CentralExtraLength);
    EXPECT_EQ(13, dst.LocalExtraLength);
    EXPECT_EQ(4, dst.FileCommentLength);
    EXPECT_EQ(0xFFFF, dst.DiskNumberStart);
    EXPECT_EQ(5, dst.InternalAttributes);
    EXPECT_EQ(6u, dst.ExternalAttributes);
    EXPECT_EQ(8u, dst.RelativeOffset);
    EXPECT_EQ(1000, dst.CentralOffset);
    EXPECT_EQ("src\\", dst.Directory());
    EXPECT_EQ("name.txt", dst.FileName());
    EXPECT_EQ("note", dst.FileComment());
    EXPECT_TRUE(dst.Chosen);
    EXPECT_EQ(oemFlexible, dst.OEMConvertMode);
}

TEST(TZipHeaderInfo, AssignKeepsOwnBlockAndCommentWhenTheSourceHasNone) {
    TZipHeaderInfo dst;
    // Gives the target a block and a comment of its own, neither of which the source has.
    dst.SetUncompressedSize64(int64_t(1) << 35);
    dst.SetFileComment("mine");
    TZipHeaderInfo src;
    src.UncompressedSize = 0xFFFFFFFF;
    src.FileCommentLength = 3; // a comment that was never loaded
    dst.Assign(&src);
    // The narrow field is copied and is all ones, so the getter looks into the block that the
    // target kept and finds its old value there.
    EXPECT_EQ(int64_t(1) << 35, dst.UncompressedSize64());
    EXPECT_EQ("mine", dst.FileComment());
    // The length is copied in any case, the text only when the source has loaded it. Afterwards
    // they can disagree, as here with 3 and the four letters of "mine", so the length is no
    // measure of the text held.
    EXPECT_EQ(3, dst.FileCommentLength);
}

TEST(TZipHeaderInfo, AssignFromOtherClassesRaises) {
    TZipHeaderInfo e;
    TEndCentral end;
    // The message names the real class of the source first and the target second, and a null
    // source is called "nil". The last check swaps the two classes, so neither accepts the other.
    EXPECT_THROW_MSG(e.Assign(&end), "EConvertError",
                     "Cannot assign a TEndCentral to a TZipHeaderInfo");
    EXPECT_THROW_MSG(e.Assign(nullptr), "EConvertError", "Cannot assign a nil to a TZipHeaderInfo");
    EXPECT_THROW_MSG(end.Assign(&e), "EConvertError",
                     "Cannot assign a TZipHeaderInfo to a TEndCentral");
}

} // namespace
