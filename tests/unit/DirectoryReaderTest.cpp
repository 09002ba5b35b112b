// Opening an archive: the end record, the central directory into the
// catalogue, the incomplete-archive modes, and the rebuild from local headers
// when the directory cannot be read. Every archive is built at test time;
// damaged variants are derived by patching or cutting at the offsets the
// builder reports.
#include "unzip/UnZipper.h"

#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Os.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// End record field offsets, from the record's start.
constexpr size_t kEndDirectoryDisk = 6, kEndDirectoryOffset = 16;
// Central record and local header field offsets.
constexpr size_t kCentralExtraLength = 30, kLocalCompressedSize = 18;

// Written in every central record by the damage tests: a rebuilt entry that
// got its data from a central record carries it, one that did not has 0.
constexpr uint16_t kMadeBy = 0x0314;

// Directory() keeps its trailing backslash, so plain joining gives the whole path: "docs\" and
// "readme.txt" make "docs\readme.txt". A folder entry has an empty file name and comes out as
// "dir\". Members are added with forward slashes, but expected names must be written with
// backslashes.
std::string FullName(const TZipHeaderInfo& e) {
    return e.Directory() + e.FileName();
}

// Walks the entries by view index, so comparing the result with a list checks count and order
// together. Under a sort mode it gives the sorted order, otherwise the catalogue order.
std::vector<std::string> Names(const TUnZipper& z) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < z.Count(); ++i)
        names.push_back(FullName(z.Entry(i)));
    return names;
}

// Method 8 is deflate and 0 is stored. The made-by value is set on every member built here, which
// lets a test tell later whether an entry's data came from a central record.
ZipMember Member(const std::string& name, const std::string& data, uint16_t method = 8) {
    ZipMember m;
    m.name = name;
    m.data = data;
    m.method = method;
    m.versionMadeBy = kMadeBy;
    return m;
}

// Three members used wherever the content does not matter.
void AddThree(ZipBuilder& b) {
    // The mix matters to the tests that use it: one stored member, one in a subfolder and two
    // deflated ones. Expected results elsewhere rely on this order and on the count of three.
    b.Add(Member("one.txt", "first member, stored", 0));
    b.Add(Member("sub/two.txt", std::string(300, 't')));
    b.Add(Member("three.txt", "third member, deflated"));
}

// A DOS time stamp holds the date in the high 16 bits and the time in the low 16, with seconds in
// steps of two. Adding 2 therefore means four seconds, and adding 1 << 16 means the next day of
// the month.
void SetFileDosTime(const std::string& path, uint32_t dos) {
    Os::FileHandle h = Os::FileOpen(path, Os::fmOpenReadWrite | Os::fmShareDenyNone);
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with the file's old time.
    ASSERT_NE(Os::InvalidHandle, h);
    EXPECT_TRUE(Os::FileSetDate(h, dos));
    Os::FileClose(h);
}

// The members must be listed in the order expected in the catalogue, because the test uses one
// index for the builder's member, this list and the entry read back. The options run after all
// members have been added.
struct WellFormedCase {
    const char* what;
    const char* fileName;
    std::vector<ZipMember> members;
    std::function<void(ZipBuilder&)> options;
    std::vector<std::string> names; // catalogue order
};

// Takes the member by value and returns the changed copy, so the helpers can be wrapped around
// Member() inside an initializer list.
ZipMember WithDescriptor(ZipMember m, bool signature) {
    m.dataDescriptor = true;
    m.descriptorSignature = signature;
    return m;
}
ZipMember WithComment(ZipMember m, const std::string& comment) {
    m.comment = comment;
    return m;
}
ZipMember AsZip64(ZipMember m) {
    m.zip64 = true;
    return m;
}

std::vector<WellFormedCase> WellFormedCases() {
    auto none = [](ZipBuilder&) {};
    // These layouts are unusual but legal, or at least readable: none of them may fall back to the
    // scan of local headers. Offsets that were adjusted for leading data count from the start of
    // the file.
    return {
        {"stored and deflated",
         "book.zip",
         {Member("a.txt", "alpha", 0), Member("b.txt", std::string(5000, 'b'))},
         none,
         {"a.txt", "b.txt"}},
        {"folders are entries with an empty file name",
         "book.zip",
         {Member("dir/", "", 0), Member("dir/x.txt", "x"), Member("dir/deep/", "", 0)},
         none,
         {"dir\\", "dir\\x.txt", "dir\\deep\\"}},
        {"member and archive comments",
         "book.zip",
         {WithComment(Member("a.txt", "alpha"), "member note"), Member("b.txt", "bravo")},
         [](ZipBuilder& b) { b.SetComment("archive note"); },
         {"a.txt", "b.txt"}},
        {"data descriptors",
         "book.zip",
         {WithDescriptor(Member("a.txt", "alpha alpha"), true),
          WithDescriptor(Member("b.txt", "bravo", 0), false)},
         none,
         {"a.txt", "b.txt"}},
        {"Zip64 members and end record",
         "book.zip",
         {AsZip64(Member("a.txt", "alpha")), Member("b.txt", "bravo"),
          AsZip64(Member("c.txt", std::string(70000, 'c')))},
         none,
         {"a.txt", "b.txt", "c.txt"}},
        {"Zip64 end record only",
         "book.zip",
         {Member("a.txt", "alpha")},
         [](ZipBuilder& b) { b.SetZip64End(true); },
         {"a.txt"}},
        {"directory lists members out of physical order",
         "book.zip",
         {Member("a.txt", "alpha"), Member("b.txt", "bravo"), Member("c.txt", "charlie")},
         [](ZipBuilder& b) {
             // The central records are written as c, a, b while the data lies as a, b, c. The
             // expected names show that the catalogue follows the local header offsets and not the
             // order of the directory.
             b.SetCentralOrder({2, 0, 1});
         },
         {"a.txt", "b.txt", "c.txt"}},
        {"foreign data after the end record",
         "book.zip",
         {Member("a.txt", "alpha")},
         [](ZipBuilder& b) { b.SetTrailingData("0123456789"); },
         {"a.txt"}},
        {"leading data, offsets adjusted",
         "book.zip",
         {Member("a.txt", "alpha"), Member("b.txt", "bravo")},
         [](ZipBuilder& b) { b.SetLeadingData(std::string(20000, 'L'), true); },
         {"a.txt", "b.txt"}},
        {"self-extractor, offsets adjusted",
         "setup.EXE",
         {Member("a.txt", "alpha"), Member("b.txt", "bravo")},
         [](ZipBuilder& b) { b.SetLeadingData(std::string(20000, 'L'), true); },
         {"a.txt", "b.txt"}},
        {"end record only", "book.zip", {}, none, {}},
    };
}

TEST(TUnZipperReadDirectory, WellFormedArchivesReadWithoutRebuild) {
    for (const WellFormedCase& c : WellFormedCases()) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ZipBuilder b;
        for (const ZipMember& m : c.members)
            b.Add(m);
        // Runs after the members are in and before Write, so that an option such as the central
        // order can refer to members by index.
        c.options(b);
        b.Write(dir.File(c.fileName));

        TUnZipper z(nullptr);
        z.SetZipName(dir.File(c.fileName));
        z.ReadDirectory();
        // A rebuild could deliver the same names and offsets, so only this flag shows that the
        // directory itself was read.
        EXPECT_FALSE(z.Rebuilt());
        // KeepZipOpen is left at its default here, and the read then closes the file when it is
        // done.
        EXPECT_FALSE(z.IsArchiveOpen());
        // Has to be an ASSERT: the loop below indexes the case's names and members by the entry
        // count, and a surplus entry would run past their ends.
        ASSERT_EQ(c.names, Names(z));
        for (int32_t i = 0; i < z.Count(); ++i) {
            SCOPED_TRACE(c.names[size_t(i)]);
            const TZipHeaderInfo& e = z.Entry(i);
            // Builder index and entry index agree because the catalogue is in physical order, even
            // for the case whose directory is shuffled.
            EXPECT_EQ(int64_t(b.LocalOffset(i)), e.RelativeOffset64());
            EXPECT_EQ(b.Crc(i), e.CRC32);
            EXPECT_EQ(int64_t(b.CompressedSize(i)), e.CompressedSize64());
            EXPECT_EQ(int64_t(c.members[size_t(i)].data.size()), e.UncompressedSize64());
            EXPECT_EQ(kMadeBy, e.VersionMadeBy);
        }
    }
}

TEST(TUnZipperReadDirectory, CentralRecordFieldsReachTheEntry) {
    ScratchDir dir;
    ZipBuilder b;
    // Puts the member under test second, so that its local header offset is not 0 and a field left
    // unset would be noticed.
    b.AddStored("first.txt", "first");
    ZipMember m = Member("docs/readme.txt", "read me, read me, read me");
    m.versionNeeded = 20;
    m.flags = 0x0002;
    m.dosTime = 0x58215000; // 2024-01-01 10:00:00
    m.internalAttributes = 1;
    m.externalAttributes = 0x81A40021;
    m.comment = "note";
    // The length is passed explicitly because the string holds a zero byte, at which a plain
    // literal would end. The layout is a two-byte id, a two-byte little-endian length of 2, and
    // the two data bytes "ok".
    m.centralExtra = std::string("\xFE\xCA\x02\x00"
                                 "ok",
                                 6);
    b.Add(m);
    b.Write(dir.File("fields.zip"));

    TUnZipper z(nullptr);
    z.OEMConvert = oemNever;
    z.SetZipName(dir.File("fields.zip"));
    z.ReadDirectory();
    ASSERT_EQ(2, z.Count());
    const TZipHeaderInfo& e = z.Entry(1);
    EXPECT_EQ("docs\\", e.Directory());
    EXPECT_EQ("readme.txt", e.FileName());
    EXPECT_EQ(kMadeBy, e.VersionMadeBy);
    EXPECT_EQ(20, e.VersionNeeded);
    EXPECT_EQ(0x0002, e.GeneralPurposeFlag);
    EXPECT_EQ(8, e.CompressionMethod);
    EXPECT_EQ(0x58215000u, e.ModDateTime);
    EXPECT_EQ(b.Crc(1), e.CRC32);
    EXPECT_EQ(b.CompressedSize(1), e.CompressedSize);
    // The text is two times "read me, " at 9 bytes each plus "read me" at 7, which makes 25.
    EXPECT_EQ(25u, e.UncompressedSize);
    // Counts the stored name with its folder, "docs/readme.txt": 4 + 1 + 10 = 15. FileName() alone
    // would be 10.
    EXPECT_EQ(15, e.FileNameLength);
    // The whole extra field counts, its 4-byte header as well as the 2 data bytes.
    EXPECT_EQ(6, e.CentralExtraLength);
    EXPECT_EQ(4, e.FileCommentLength);
    // Reading the directory records the comment's length but does not load its text.
    EXPECT_FALSE(e.HasLoadedComment());
    EXPECT_EQ(1, e.InternalAttributes);
    EXPECT_EQ(0x81A40021u, e.ExternalAttributes);
    EXPECT_EQ(b.LocalOffset(1), e.RelativeOffset);
    EXPECT_EQ(int64_t(b.CentralOffset(1)), e.CentralOffset);
    EXPECT_EQ(oemNever, e.OEMConvertMode); // every entry gets the component's setting
    EXPECT_EQ(oemNever, z.Entry(0).OEMConvertMode);
}

TEST(TUnZipperReadDirectory, UnchangedArchiveIsNotReadTwice) {
    ScratchDir dir;
    ZipBuilder b;
    AddThree(b);
    b.Write(dir.File("book.zip"));
    TUnZipper z(nullptr);
    z.SetZipName(dir.File("book.zip"));
    z.ReadDirectory();
    // The address is remembered because a second read of the same file would give equal names and
    // counts, and comparing those would prove nothing.
    const TZipHeaderInfo* first = &z.Entry(0);
    z.ReadDirectory();
    EXPECT_EQ(first, &z.Entry(0)); // the same catalogue, not a new one
    EXPECT_EQ(3, z.Count());
}

// The first case pins down a limit: the file's contents and size change, but with an equal time
// stamp the old catalogue of two entries stays in use. Only the stamp decides whether the
// directory is read again.
TEST(TUnZipperReadDirectory, ArchiveChangedOnDiskIsReadAgain) {
    const uint32_t kT0 = 0x58215000; // 2024-01-01 10:00:00
    const struct {
        const char* what;
        uint32_t newTime;
        int32_t count;
    } cases[] = {
        {"same two-second step: not noticed", kT0, 2},
        {"four seconds later: read again", kT0 + 2, 3},
        {"a day later: read again", kT0 + (1 << 16), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::string path = dir.File("book.zip");
        ZipBuilder two;
        two.AddStored("a.txt", "alpha");
        two.AddStored("b.txt", "bravo");
        two.Write(path);
        // Must follow the write, which gives the file the current time. The same holds for the
        // second stamp below.
        SetFileDosTime(path, kT0);
        TUnZipper z(nullptr);
        z.SetZipName(path);
        z.ReadDirectory();
        ASSERT_EQ(2, z.Count());

        ZipBuilder three;
        AddThree(three);
        three.Write(path);
        SetFileDosTime(path, c.newTime);
        z.ReadDirectory();
        EXPECT_EQ(c.count, z.Count());
    }
}

// A re-read of an archive that was rebuilt before starts without the
// rebuild mark; with the mark left set it would merge the new directory into
// the empty catalogue and find nothing.
TEST(TUnZipperReadDirectory, ReReadAfterRebuildStartsClean) {
    const uint32_t kT0 = 0x58215000;
    ScratchDir dir;
    std::string path = dir.File("book.zip");
    ZipBuilder damaged;
    AddThree(damaged);
    std::string bytes = damaged.Build();
    // Offset 1 lies inside the first local header, where no central record can start. The local
    // headers themselves are untouched, so the scan can still find all three members.
    PutLe32(bytes, damaged.EndOffset() + kEndDirectoryOffset, 1); // directory not found there
    WriteFileBytes(path, bytes);
    SetFileDosTime(path, kT0);
    TUnZipper z(nullptr);
    z.SetZipName(path);
    z.ReadDirectory();
    ASSERT_TRUE(z.Rebuilt());
    ASSERT_EQ(3, z.Count());

    ZipBuilder good;
    good.AddStored("x.txt", "x");
    good.AddStored("y.txt", "y");
    good.Write(path);
    // The stamp has to differ from the first one. With an equal stamp the reader would keep the
    // rebuilt catalogue and the new archive would never be looked at.
    SetFileDosTime(path, kT0 + 2);
    z.ReadDirectory();
    EXPECT_FALSE(z.Rebuilt());
    EXPECT_EQ((std::vector<std::string>{"x.txt", "y.txt"}), Names(z));
}

// A file of zero bytes counts as an empty archive, whereas a file of a single byte counts as one
// whose end record is missing, as the mode test further down shows.
TEST(TUnZipperReadDirectory, EmptyArchivesReadAsEmpty) {
    ZipBuilder endOnly;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"0 bytes", ""},
        {"a lone end record", endOnly.Build()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        WriteFileBytes(dir.File("empty.zip"), c.bytes);
        TUnZipper z(nullptr);
        z.IncompleteZipMode = izAssumeNotAZip; // would raise if the end record counted as missing
        // Acts as a tripwire: the handler belongs to archives without an end record, so any call
        // to it here is a failure.
        z.OnInCompleteZip = [](TUnZipper*, TIncompleteZipMode&) {
            ADD_FAILURE() << "an empty archive is not incomplete";
        };
        z.SetZipName(dir.File("empty.zip"));
        z.ReadDirectory();
        EXPECT_EQ(0, z.Count());
        // A read that raises clears the name, so a name still in place shows that the empty file
        // was accepted.
        EXPECT_EQ(dir.File("empty.zip"), z.ZipName());
        EXPECT_FALSE(z.Rebuilt());
    }
}

// Inputs without a usable end record.
enum class NoEnd {
    // Each value names one way to lose the end record, and NoEndBytes turns it into bytes. The
    // kinds differ in what is left to rebuild from: plain text has no local headers, while the
    // archive cut before its directory still has all three.
    Text,
    OneByte,
    ShortEndRecord,
    DiskBelowDirectoryDisk,
    CutBeforeDirectory,
    FarTrailingData
};

std::string NoEndBytes(NoEnd kind) {
    ZipBuilder b;
    AddThree(b);
    std::string bytes = b.Build();
    switch (kind) {
    case NoEnd::Text: {
        std::string text;
        // Forty lines of 44 bytes make 1760 bytes, so the text is refused for having no signature
        // and not for being shorter than an end record.
        for (int i = 0; i < 40; ++i)
            text += "This is a plain text file, not an archive.\r\n";
        return text;
    }
    case NoEnd::OneByte:
        return "P";
    // An end record without a comment is 22 bytes long. Cutting it to 21 leaves the signature
    // intact but the last field one byte short.
    case NoEnd::ShortEndRecord:
        return ZipBuilder().Build().substr(0, 21);
    // The directory cannot begin on a disk after the one that holds the end record, so a record
    // that says so is treated as if there were none.
    case NoEnd::DiskBelowDirectoryDisk:
        PutLe16(bytes, b.EndOffset() + kEndDirectoryDisk, 1); // this disk 0, directory on disk 1
        return bytes;
    case NoEnd::CutBeforeDirectory:
        // Everything before the first central record stays, which means three whole members and
        // neither directory nor end record.
        return bytes.substr(0, b.CentralStart());
    case NoEnd::FarTrailingData:
        return bytes + std::string(65536, 'T'); // one more than a comment
    }
    // No enumerator gets here, since each case above returns. It gives the function a value on the
    // path after the switch.
    return bytes;
}

TEST(TUnZipperReadDirectory, MissingEndRecordFollowsModeAndHandler) {
    // Handler calls are counted from 1, so -1 never matches and leaves the mode alone. The value 0
    // means that no handler is installed at all.
    const int kNoHandler = 0, kNeverChanges = -1;
    // With izAssumeMulti and no handler the read ends quietly with no entries. With a handler it
    // is asked again for as long as the mode stays izAssumeMulti: a change on call 3 gives exactly
    // 3 calls. izAssumeBad leads to a rebuild, which raises if there is nothing to rebuild, and
    // izAssumeNotAZip raises at once.
    const struct {
        const char* what;
        NoEnd input;
        TIncompleteZipMode mode;
        int changeOnCall; // the handler's call that changes the mode
        TIncompleteZipMode changeTo;
        int calls;          // handler calls expected
        const char* raises; // class, or nullptr
        int32_t count;      // when nothing is raised
    } cases[] = {
        {"text, multi, no handler", NoEnd::Text, izAssumeMulti, kNoHandler, izAssumeMulti, 0,
         nullptr, 0},
        {"text, not a zip", NoEnd::Text, izAssumeNotAZip, kNoHandler, izAssumeMulti, 0,
         "ENotAZipFile", 0},
        {"text, bad: nothing to rebuild", NoEnd::Text, izAssumeBad, kNoHandler, izAssumeMulti, 0,
         "EBadZipFile", 0},
        {"text, handler gives up at once", NoEnd::Text, izAssumeMulti, 1, izAssumeNotAZip, 1,
         "ENotAZipFile", 0},
        {"text, handler retried until it gives up", NoEnd::Text, izAssumeMulti, 3, izAssumeNotAZip,
         3, "ENotAZipFile", 0},
        {"cut, multi, no handler", NoEnd::CutBeforeDirectory, izAssumeMulti, kNoHandler,
         izAssumeMulti, 0, nullptr, 0},
        {"cut, bad: rebuilt", NoEnd::CutBeforeDirectory, izAssumeBad, kNoHandler, izAssumeMulti, 0,
         nullptr, 3},
        {"cut, not a zip", NoEnd::CutBeforeDirectory, izAssumeNotAZip, kNoHandler, izAssumeMulti, 0,
         "ENotAZipFile", 0},
        {"cut, handler turns to bad at once", NoEnd::CutBeforeDirectory, izAssumeMulti, 1,
         izAssumeBad, 1, nullptr, 3},
        {"cut, handler turns to bad on the retry", NoEnd::CutBeforeDirectory, izAssumeMulti, 2,
         izAssumeBad, 2, nullptr, 3},
        {"cut, bad, handler keeps it", NoEnd::CutBeforeDirectory, izAssumeBad, kNeverChanges,
         izAssumeBad, 1, nullptr, 3},
        {"1 byte, multi", NoEnd::OneByte, izAssumeMulti, kNoHandler, izAssumeMulti, 0, nullptr, 0},
        {"1 byte, not a zip", NoEnd::OneByte, izAssumeNotAZip, kNoHandler, izAssumeMulti, 0,
         "ENotAZipFile", 0},
        {"21 bytes, not a zip", NoEnd::ShortEndRecord, izAssumeNotAZip, kNoHandler, izAssumeMulti,
         0, "ENotAZipFile", 0},
        {"disk below directory disk, multi", NoEnd::DiskBelowDirectoryDisk, izAssumeMulti,
         kNoHandler, izAssumeMulti, 0, nullptr, 0},
        {"disk below directory disk, not a zip", NoEnd::DiskBelowDirectoryDisk, izAssumeNotAZip,
         kNoHandler, izAssumeMulti, 0, "ENotAZipFile", 0},
        {"end record beyond the search, not a zip", NoEnd::FarTrailingData, izAssumeNotAZip,
         kNoHandler, izAssumeMulti, 0, "ENotAZipFile", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::string path = dir.File("book.zip");
        WriteFileBytes(path, NoEndBytes(c.input));
        TUnZipper z(nullptr);
        z.KeepZipOpen = true; // the file is closed all the same when the read fails
        z.IncompleteZipMode = c.mode;
        int calls = 0;
        // The lambda captures the counter, the case and the reader by reference. All of them
        // outlive the read, which is the only place where the handler is called.
        if (c.changeOnCall != kNoHandler) {
            z.OnInCompleteZip = [&](TUnZipper* sender, TIncompleteZipMode& mode) {
                EXPECT_EQ(&z, sender);
                if (++calls == c.changeOnCall)
                    mode = c.changeTo;
                if (calls > 10) // a broken retry loop would never end
                    throw Exception("too many retries");
            };
        }
        z.SetZipName(path);
        if (c.raises) {
            // Both errors carry the same text, so the class name is what tells "not a zip" from
            // "bad zip".
            EXPECT_THROW_MSG(z.ReadDirectory(), c.raises, "Not a valid zip file!");
            // After a failed read the reader is back to having no archive: no name, no open file
            // and no entries.
            EXPECT_EQ("", z.ZipName());
            EXPECT_FALSE(z.IsArchiveOpen());
            EXPECT_EQ(0, z.Count());
        } else {
            z.ReadDirectory();
            EXPECT_EQ(path, z.ZipName());
            EXPECT_EQ(c.count, z.Count());
            // None of these inputs has a usable end record, so entries can come only from a
            // rebuild. That is why the count can stand in for the flag.
            EXPECT_EQ(c.count > 0, z.Rebuilt());
            // A read left incomplete closes the file even when it is to be kept open.
            EXPECT_EQ(c.count > 0, z.IsArchiveOpen());
        }
        // Checked after both outcomes, so a missing retry and one retry too many are both caught.
        EXPECT_EQ(c.calls, calls);
    }
}

TEST(TUnZipperReadDirectory, NotAnArchiveReadsEmptyAndUnZipRaisesIncomplete) {
    ScratchDir dir;
    std::string path = dir.File("notes.zip");
    WriteFileBytes(path, NoEndBytes(NoEnd::Text));
    TUnZipper z(nullptr);
    z.SetZipName(path);
    z.ReadDirectory();
    // The mode is left at its default, under which a missing end record is no error yet. The
    // archive reads as empty and keeps its name; the error comes only when something is to be
    // extracted.
    EXPECT_EQ(0, z.Count());
    EXPECT_EQ(path, z.ZipName());
    z.SetDestDir(dir.File("out"));
    z.DoAll = true;
    EXPECT_THROW_MSG(z.UnZip(), "EIncompleteZip", "Incomplete Zip File");
}

// Failing to open the file clears the name, just as a failed read of its contents does, although
// the error class is a different one. The message holds the full path.
TEST(TUnZipperReadDirectory, MissingFileRaisesOpenErrorAndForgetsTheName) {
    ScratchDir dir;
    std::string path = dir.File("absent.zip");
    TUnZipper z(nullptr);
    z.SetZipName(path);
    EXPECT_THROW_MSG(z.ReadDirectory(), "EFOpenError", ("Cannot open file " + path).c_str());
    EXPECT_EQ("", z.ZipName());
    EXPECT_FALSE(z.IsArchiveOpen());
}

// The end record takes 22 bytes and its comment at most 65535, so the search covers the last 65557
// bytes. With 65536 bytes behind it the record starts 65558 bytes from the end, one byte too early
// to be seen.
TEST(TUnZipperReadDirectory, ForeignDataAfterTheEndRecord) {
    const struct {
        size_t trailing;
        bool found;
    } cases[] = {
        {10, true},
        {65535, true},  // the end record is the first thing the search sees
        {65536, false}, // out of reach: no end record
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trailing);
        ScratchDir dir;
        ZipBuilder b;
        AddThree(b);
        b.SetTrailingData(std::string(c.trailing, 'T'));
        b.Write(dir.File("book.zip"));
        TUnZipper z(nullptr);
        z.SetZipName(dir.File("book.zip"));
        z.ReadDirectory();
        // In the default mode a record that is out of reach does not raise: the archive simply
        // reads as empty. No rebuild is tried either, although the local headers are all there.
        EXPECT_EQ(c.found ? 3 : 0, z.Count());
        EXPECT_FALSE(z.Rebuilt());
    }
}

TEST(TUnZipperReadDirectory, EndRecordNearestTheEndIsTaken) {
    const struct {
        const char* what;
        // An end record is a 4-byte signature and 18 more bytes. Searching backwards, the reader
        // takes the first signature that has room for those 18 and passes over one that has not.
        bool wholeFalseRecord; // followed by at least 18 bytes inside the comment
        int32_t count;
    } cases[] = {
        {"false record inside the comment", true, 1},
        {"signature too near the end to be a record", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ZipBuilder b;
        AddThree(b);
        // The comment is set only afterwards. It lies behind the directory, so the size and offset
        // taken from this first build still hold in the file that is written.
        b.Build(); // for the directory's offset
        std::string comment = "note: PK\x05\x06";
        if (c.wholeFalseRecord) {
            // disks 0 and 0, one entry of one, the real directory's size and offset, no comment
            std::string rest(18, '\0');
            // The string starts after the 4-byte signature, so each position is 4 less than in the
            // full record. The two counts at 8 and 10 go to 4 and 6, the size at 12 goes to 8, and
            // the directory offset at 16 goes to 12.
            PutLe16(rest, 4, 1);
            PutLe16(rest, 6, 1);
            PutLe32(rest, 8, uint32_t(b.CentralSize()));
            PutLe32(rest, 12, uint32_t(b.CentralStart()));
            // The false record points at the real directory but claims one entry, so taking it
            // gives a count of 1 instead of 3. The tail keeps it from ending exactly at the end of
            // the file.
            comment += rest + " tail";
        } else {
            // Only 14 bytes are left from the signature on, fewer than the 22 of a record. The
            // search must go on to the true record, which gives all three entries.
            comment += "0123456789"; // 10 bytes: a record would need 18
        }
        b.SetComment(comment);
        b.Write(dir.File("book.zip"));
        TUnZipper z(nullptr);
        z.SetZipName(dir.File("book.zip"));
        z.ReadDirectory();
        EXPECT_EQ(c.count, z.Count());
        EXPECT_FALSE(z.Rebuilt());
    }
}

// The decoy is a complete stored member at offset 5000 of the leading data
// whose data ends exactly where the real archive begins (20000).
std::string LeadingDataWithDecoy() {
    ZipBuilder decoy;
    // The fixed part of a local header is 30 bytes and the name is 9, which leaves 14961 bytes of
    // data. 5000 + 30 + 9 + 14961 gives 20000, so a scan that steps over the decoy lands on the
    // first real header.
    decoy.AddStored("decoy.txt", std::string(20000 - 5000 - 30 - 9, 'x'));
    std::string bytes = decoy.Build();
    // Only the decoy's local header and data are kept, without its directory. A scan from 0 meets
    // the decoy at 5000. One that starts at 14000, as for .EXE, begins inside the decoy's data and
    // meets no header before 20000.
    return std::string(5000, 'L') + bytes.substr(0, decoy.CentralStart());
}

// The names and merged lists must have the same length, since the test indexes both by entry. The
// bytes come from a function, so an archive is built only when its case runs.
struct DamageCase {
    const char* what;
    const char* fileName;
    std::function<std::string()> bytes; // the archive of AddThree, damaged
    std::vector<std::string> names;
    size_t firstOffset;       // of the first entry's local header
    std::vector<bool> merged; // entries that got their central record's data
};

std::vector<DamageCase> DamageCases() {
    const std::vector<std::string> three = {"one.txt", "sub\\two.txt", "three.txt"};
    // The inner lambda holds its own copy of the leading data, because the argument is gone by the
    // time the case is run. The offsets are left unadjusted, so they point 20000 bytes too low.
    // Nothing can be merged from there, and the entries hold only what the scan found.
    auto shifted = [](const std::string& leading) {
        return [leading]() {
            ZipBuilder b;
            AddThree(b);
            b.SetLeadingData(leading, false);
            return b.Build();
        };
    };
    return {
        {"directory cut short: last record missing",
         "book.zip",
         [] {
             // Removes the third central record and moves the end record up behind the second. The
             // directory ends after two of the three promised records, so the third entry has to
             // do with its local header alone.
             ZipBuilder b;
             AddThree(b);
             std::string bytes = b.Build();
             // The end record still counts three entries.
             return bytes.substr(0, b.CentralOffset(2)) + bytes.substr(b.EndOffset());
         },
         three,
         0,
         {true, true, false}},
        {"directory offset one byte off",
         "book.zip",
         [] {
             // The plain read fails because no record starts at the given offset. The merge after
             // the scan still finds the records when the offset is this close, so all three
             // entries get their central data.
             ZipBuilder b;
             AddThree(b);
             std::string bytes = b.Build();
             PutLe32(bytes, b.EndOffset() + kEndDirectoryOffset, uint32_t(b.CentralStart() + 1));
             return bytes;
         },
         three,
         0,
         {true, true, true}},
        {"two records for one member",
         "book.zip",
         [] {
             // Four records are written for three members. The duplicate uses up the third place
             // in the merge, which leaves nothing for "three.txt".
             ZipBuilder b;
             AddThree(b);
             b.SetCentralOrder({0, 1, 1, 2});
             return b.Build();
         },
         // The merge reads as many records as the scan found: 0, 1 and 1 again.
         three,
         0,
         {true, true, false}},
        {"sizes in the local headers and data descriptors after the data",
         "book.zip",
         [] {
             ZipBuilder d;
             for (const char* name : {"one.txt", "sub/two.txt", "three.txt"})
                 d.Add(WithDescriptor(Member(name, std::string(40, 'd')), true));
             std::string bytes = d.Build();
             // Some writers fill in the local sizes as well; the scan then steps
             // over data and the 16-byte descriptor.
             for (int i = 0; i < 3; ++i)
                 PutLe32(bytes, d.LocalOffset(i) + kLocalCompressedSize,
                         uint32_t(d.CompressedSize(i)));
             // This is what forces the rebuild; the descriptors alone would read normally. The
             // patches overwrite bytes in place, so the offsets reported by the builder stay
             // right.
             PutLe32(bytes, d.EndOffset() + kEndDirectoryOffset, uint32_t(d.CentralStart() + 1));
             return bytes;
         },
         three,
         0,
         {true, true, true}},
        {"leading data, offsets not adjusted, .zip",
         "book.zip",
         shifted(std::string(20000, 'L')),
         three,
         20000,
         {false, false, false}},
        {"leading data, offsets not adjusted, .exe",
         "book.exe",
         shifted(std::string(20000, 'L')),
         three,
         20000,
         {false, false, false}},
        {"decoy header in leading data, .zip: scanned from 0",
         "book.zip",
         shifted(LeadingDataWithDecoy()),
         {"decoy.txt", "one.txt", "sub\\two.txt", "three.txt"},
         5000,
         {false, false, false, false}},
        {"decoy header in leading data, .EXE: scanned from 14000",
         "book.EXE",
         shifted(LeadingDataWithDecoy()),
         three,
         20000,
         {false, false, false}},
    };
}

TEST(TUnZipperReadDirectory, DamagedDirectoryIsRebuiltFromLocalHeaders) {
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        WriteFileBytes(dir.File(c.fileName), c.bytes());
        TUnZipper z(nullptr);
        z.IncompleteZipMode = izAssumeNotAZip; // an end record exists: the mode plays no part
        z.SetZipName(dir.File(c.fileName));
        z.ReadDirectory();
        EXPECT_TRUE(z.Rebuilt());
        ASSERT_EQ(c.names, Names(z));
        // Shows where the scan found its first header: 0 for archives without leading data, 20000
        // behind plain leading data and 5000 when the decoy was picked up.
        EXPECT_EQ(int64_t(c.firstOffset), z.Entry(0).RelativeOffset64());
        for (int32_t i = 0; i < z.Count(); ++i) {
            SCOPED_TRACE(c.names[size_t(i)]);
            // A local header has no made-by field, so a value other than 0 can come only from a
            // merged central record.
            EXPECT_EQ(c.merged[size_t(i)] ? kMadeBy : 0, z.Entry(i).VersionMadeBy);
            // The scan's offsets are file positions, whatever a merged record said.
            if (i > 0) {
                EXPECT_GT(z.Entry(i).RelativeOffset64(), z.Entry(i - 1).RelativeOffset64());
            }
        }
    }
}

TEST(TUnZipperReadDirectory, UnreadableDirectoryWithoutLocalHeaders) {
    ZipBuilder b;
    // The end record is patched to promise one entry, because with a count of 0 the file would be
    // a valid empty archive and no rebuild would be tried.
    std::string endOnly = b.Build();
    PutLe16(endOnly, 8, 1);  // one entry on this disk
    PutLe16(endOnly, 10, 1); // one entry in total, but no record anywhere
    // The second input is 28 bytes long: 6 of a local header's start and 22 of end record. A local
    // header needs 30, so its signature is found but the header cannot be read. The scan then
    // gives an empty catalogue instead of an error.
    const struct {
        const char* what;
        std::string bytes;
        bool raises;
    } cases[] = {
        {"no local header signature: bad archive", std::string(100, 'z') + endOnly, true},
        // A signature whose header cannot be read still counts as a rebuild.
        {"a signature but no whole header: empty", std::string("PK\x03\x04\x14\x00", 6) + endOnly,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        WriteFileBytes(dir.File("book.zip"), c.bytes);
        TUnZipper z(nullptr);
        z.KeepZipOpen = true;
        z.SetZipName(dir.File("book.zip"));
        if (c.raises) {
            EXPECT_THROW_MSG(z.ReadDirectory(), "EBadZipFile", "Not a valid zip file!");
            EXPECT_EQ("", z.ZipName());
            EXPECT_FALSE(z.IsArchiveOpen());
            EXPECT_FALSE(z.Rebuilt());
        } else {
            z.ReadDirectory();
            EXPECT_TRUE(z.Rebuilt());
            EXPECT_EQ(0, z.Count());
        }
    }
}

// An entry survives if its local header and name are whole, however little of its data is left. In
// the last member the fixed part ends at byte 30 and the name "three.txt" at 39, so cuts at 20 and
// at 32 both lose the entry.
TEST(TUnZipperReadDirectory, TruncatedArchiveAssumedBadKeepsWholeLocalHeaders) {
    const struct {
        const char* what;
        int member;  // cut inside this member's ...
        bool inData; // ... data (else its local header)
        size_t into;
        int32_t count;
    } cases[] = {
        {"cut inside the last member's data", 2, true, 3, 3},
        {"cut right after the last local header", 2, true, 0, 3},
        {"cut inside the last local header", 2, false, 20, 2},
        {"cut inside the last member's name", 2, false, 32, 2},
        {"cut inside the second member's data", 1, true, 10, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ZipBuilder b;
        AddThree(b);
        std::string bytes = b.Build();
        // The cut is counted from the start of the member's data or of its local header. With
        // "into" at 0 inside the data, the header and name are just complete.
        size_t cut = (c.inData ? b.DataOffset(c.member) : b.LocalOffset(c.member)) + c.into;
        WriteFileBytes(dir.File("book.zip"), bytes.substr(0, cut));
        TUnZipper z(nullptr);
        // Needed because the cut also removes the end record: in the default mode such a file
        // would read as empty and nothing would be rebuilt.
        z.IncompleteZipMode = izAssumeBad;
        z.SetZipName(dir.File("book.zip"));
        z.ReadDirectory();
        EXPECT_TRUE(z.Rebuilt());
        ASSERT_EQ(c.count, z.Count());
        for (int32_t i = 0; i < c.count; ++i)
            EXPECT_EQ(int64_t(b.LocalOffset(i)), z.Entry(i).RelativeOffset64());
    }
}

// A file of the same base name with the extension .zfc can stand in for the lost directory. It
// holds the central records and the end record only, while the offsets in them still refer to the
// full archive.
TEST(TUnZipperReadDirectory, DirectoryCopyBesideAnArchiveWithoutEndRecord) {
    for (bool copyHasEndRecord : {true, false}) {
        SCOPED_TRACE(copyHasEndRecord ? "usable copy" : "copy without end record");
        ScratchDir dir;
        ZipBuilder b;
        AddThree(b);
        std::string bytes = b.Build();
        WriteFileBytes(dir.File("book.zip"), bytes.substr(0, b.CentralStart()));
        std::string copy = bytes.substr(b.CentralStart());
        // Cuts the copy where its end record starts, so that only the central records are left.
        // Without an end record the copy is of no use, and the mode decides as if it were not
        // there.
        if (!copyHasEndRecord)
            copy.resize(b.EndOffset() - b.CentralStart());
        WriteFileBytes(dir.File("book.zfc"), copy);

        TUnZipper z(nullptr);
        z.IncompleteZipMode = izAssumeNotAZip;
        z.SetZipName(dir.File("book.zip"));
        if (copyHasEndRecord) {
            z.ReadDirectory();
            EXPECT_FALSE(z.Rebuilt());
            EXPECT_EQ((std::vector<std::string>{"one.txt", "sub\\two.txt", "three.txt"}), Names(z));
            // The offset must be the one in book.zip, where the member's data is, and not a
            // position in the copy.
            EXPECT_EQ(int64_t(b.LocalOffset(2)), z.Entry(2).RelativeOffset64());
            EXPECT_EQ(0, z.CurrentDisk());
        } else {
            EXPECT_THROW_MSG(z.ReadDirectory(), "ENotAZipFile", "Not a valid zip file!");
        }
        // Done after both outcomes, so the copy must have been closed by the successful read and
        // by the one that raised.
        EXPECT_TRUE(Os::DeleteFile(dir.File("book.zfc"))); // not left open
    }
}

// A reader that trusts the declared length skips 8 bytes into the second record and finds no
// signature there. It then looks again right behind the first record's name, and if that works it
// takes the extra length as 0.
TEST(TUnZipperReadDirectory, RecordAfterAMissingExtraFieldIsLookedForAgain) {
    const struct {
        const char* what;
        bool extraPresent;   // the first record's extra field really is there
        bool declareMissing; // the first record declares 8 bytes that are not there
        bool breakSecond;    // the second record's signature is damaged too
        bool rebuilt;
        uint16_t firstExtraLength;
    } cases[] = {
        {"extra field present", true, false, false, false, 8},
        {"declared extra field missing: retried", false, true, false, false, 0},
        {"retry fails too: rebuilt", false, true, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ZipBuilder b;
        // Only this record gets or claims an extra field. The literal for it is split before
        // "ABCD" because those letters are hex digits and would otherwise be read as part of the
        // escape. The length 8 covers the 4-byte header and 4 data bytes.
        ZipMember first = Member("one.txt", "first");
        if (c.extraPresent)
            first.centralExtra = std::string("\xFE\xCA\x04\x00"
                                             "ABCD",
                                             8);
        b.Add(first);
        b.Add(Member("two.txt", "second"));
        b.Add(Member("three.txt", "third"));
        std::string bytes = b.Build();
        // Changes only the declared length; no bytes are inserted, so the second record still
        // follows the first directly.
        if (c.declareMissing)
            PutLe16(bytes, b.CentralOffset(0) + kCentralExtraLength, 8);
        // Without its signature the second record is found neither behind the supposed extra field
        // nor at the retry, which leaves the rebuild as the only way.
        if (c.breakSecond)
            bytes[b.CentralOffset(1)] = 'Q';
        WriteFileBytes(dir.File("book.zip"), bytes);

        TUnZipper z(nullptr);
        z.SetZipName(dir.File("book.zip"));
        z.ReadDirectory();
        EXPECT_EQ(c.rebuilt, z.Rebuilt());
        ASSERT_EQ((std::vector<std::string>{"one.txt", "two.txt", "three.txt"}), Names(z));
        // The extra length is compared only after a normal read, so the value in the rebuilt
        // case's row is not used. The made-by value of the last entry shows that reading stayed in
        // step after the retry.
        if (!c.rebuilt) {
            EXPECT_EQ(c.firstExtraLength, z.Entry(0).CentralExtraLength);
            EXPECT_EQ(kMadeBy, z.Entry(2).VersionMadeBy);
        }
    }
}

// Members whose keys tie in several modes. Sizes are set directly: the
// stored bytes are the compressed size, the header's uncompressed size is
// chosen, so each rate is known.
void AddSortFixture(ZipBuilder& b) {
    const uint32_t t1 = 0x58215000, t2 = t1 + (1 << 16), t3 = t1 + (2 << 16); // 1, 2, 3 Jan
    const struct {
        const char* name;
        size_t compressed;
        int64_t uncompressed;
        uint32_t time;
    } members[] = {
        {"b.txt", 10, 10, t1},     // rate 100
        {"A.TXT", 5, 20, t2},      // rate 25
        {"a.txt", 5, 20, t1},      // rate 25; same path as A.TXT but for case
        {"dir/0.txt", 20, 40, t3}, // rate 50
        {"empty", 0, 0, t1},       // rate 0
    };
    for (const auto& m : members) {
        // Stored with method 0, so the length of the string is the compressed size. The rate is
        // compressed size times 100 by uncompressed size, for example 5 of 20 gives 25, and the
        // member with 0 of 0 must come out as 0.
        ZipMember z = Member(m.name, std::string(m.compressed, 's'), 0);
        z.uncompressedSize = m.uncompressed;
        z.dosTime = m.time;
        b.Add(z);
    }
}

TEST(TUnZipperReadDirectory, SortModeOrdersTheViewAndPlacesTies) {
    const std::string b = "b.txt", A = "A.TXT", a = "a.txt", d = "dir\\0.txt", e = "empty";
    // A.TXT and a.txt tie by name, since case is ignored, and also by both sizes and by rate. Ties
    // go two ways: names, folders and rates put the later entry first, while dates and sizes keep
    // catalogue order. In the shared empty folder this turns b, A, a, e into e, a, A, b.
    const struct {
        TZipSortMode mode;
        std::vector<std::string> order;
    } cases[] = {
        {ByNone, {b, A, a, d, e}},
        {ByName, {a, A, b, d, e}}, // equal keys: the later entry first
        {ByFileName, {d, a, A, b, e}},
        {ByDirectoryName, {e, a, A, b, d}},  // four entries share the empty folder
        {ByDate, {d, A, b, a, e}},           // newest first, equal dates in catalogue order
        {ByCompressedSize, {d, b, A, a, e}}, // largest first, ties in catalogue order
        {ByUnCompressedSize, {d, A, a, b, e}},
        {ByRate, {b, d, a, A, e}}, // equal rates: the later entry first
    };
    ScratchDir dir;
    ZipBuilder builder;
    AddSortFixture(builder);
    builder.Write(dir.File("sorted.zip"));
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // A fresh reader for each mode, because a catalogue that is current would not be sorted
        // again. The mode is set before the read, which is when the sort takes place.
        TUnZipper z(nullptr);
        z.SortMode = c.mode;
        z.SetZipName(dir.File("sorted.zip"));
        z.ReadDirectory();
        EXPECT_EQ(c.order, Names(z));
        EXPECT_EQ(c.mode, z.SortMode);
    }
}

// The order changes only when the directory is read anew: not on the
// assignment, nor on a read or a run that finds the catalogue current.
TEST(TUnZipperReadDirectory, AssigningSortModeDoesNotSortByItself) {
    ScratchDir dir;
    ZipBuilder builder;
    AddSortFixture(builder);
    builder.Write(dir.File("sorted.zip"));
    TUnZipper z(nullptr);
    z.SetZipName(dir.File("sorted.zip"));
    z.ReadDirectory();
    // Read with the default mode, so this is the order b, A, a, d, e. Sorting by name would move
    // a.txt to the front, which makes a sort at the wrong moment visible.
    const std::vector<std::string> physical = Names(z);
    z.SortMode = ByName;
    EXPECT_EQ(physical, Names(z));
    z.ReadDirectory();
    EXPECT_EQ(physical, Names(z)) << "the catalogue is current";
    int32_t started = 0;
    // Skipping every member lets the run pass through the catalogue without extracting, as the
    // sizes declared in the fixture do not match the stored bytes.
    z.OnStartUnZip = [&](TUnZipper*, int32_t, const std::string&, bool& skip) {
        ++started;
        skip = true;
    };
    z.SetDestDir(dir.File("out"));
    z.DoAll = true;
    z.UnZip();
    // Proves that the run reached the members; otherwise the check of the order after it would
    // mean little.
    EXPECT_GT(started, 0);
    EXPECT_EQ(physical, Names(z)) << "after a run";
    // Closing the archive and naming it again makes the next read start afresh, although the file
    // and its time stamp have not changed.
    z.CloseArchive();
    z.SetZipName(dir.File("sorted.zip"));
    z.ReadDirectory();
    EXPECT_NE(physical, Names(z)) << "a new read sorts";
    EXPECT_EQ(ByName, z.SortMode);
}

// Listed in physical order and in the reverse: the same catalogue.
TEST(TUnZipperReadDirectory, TwentyThousandEntries) {
    ScratchDir dir;
    // Large, but still below 65535, the most that the 16-bit counts of a plain end record can
    // hold.
    const int kCount = 20000;
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending);
        ZipBuilder b;
        std::vector<int> order;
        for (int i = 0; i < kCount; ++i) {
            // Adding 100000 keeps the names at one width, from f100000.txt to f119999.txt, so the
            // first and last names can be checked directly below.
            b.AddStored("f" + std::to_string(100000 + i) + ".txt",
                        std::string(1, char('a' + i % 26)));
            // The reversed list puts member 19999 first in the directory and member 0 last, so
            // every record refers to a lower offset than the one before it.
            order.push_back(descending ? kCount - 1 - i : i);
        }
        b.SetCentralOrder(order);
        b.Write(dir.File("many.zip"));
        TUnZipper z(nullptr);
        z.SetZipName(dir.File("many.zip"));
        z.ReadDirectory();
        ASSERT_EQ(kCount, z.Count());
        EXPECT_FALSE(z.Rebuilt());
        // Samples 11 entries, from 0 to 19990. The last entry is not among them and is covered by
        // its name below.
        for (int32_t i = 0; i < kCount; i += 1999)
            EXPECT_EQ(int64_t(b.LocalOffset(i)), z.Entry(i).RelativeOffset64());
        EXPECT_EQ("f100000.txt", z.EntryFileName(0));
        EXPECT_EQ("f119999.txt", z.EntryFileName(kCount - 1));
    }
}

} // namespace
