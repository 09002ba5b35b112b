// Archives in several parts, the directory side: how the part mode is chosen,
// the base name and the default part names, the directory read over part
// boundaries (also through a record cut by one), the comments read while
// their part is open, the events and prompts through which parts are asked
// for, and the state a read leaves. Every set is cut by hand from an archive
// built at test time (MultiPartSets.h).
// <windows.h> first: the seam's header then takes back the names it maps.
#ifdef _WIN32
#include <windows.h>
#endif

#include "MultiPartSets.h"
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Os.h"
#include "base/Strings.h"
#include "unzip/UnZipper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

ZipMember Commented(const std::string& name, const std::string& data, const std::string& comment,
                    uint16_t method = 8) {
    ZipMember m;
    m.name = name;
    m.data = data;
    m.method = method;
    m.comment = comment;
    return m;
}

// Four members, each with a comment, and an archive comment.
ZipBuilder FourMembers() {
    ZipBuilder b;
    b.Add(Commented("alpha.txt", NoisyText(3000, 1), "first note"));
    b.Add(Commented("docs/bravo.bin", Noise(2000, 2), "second note", 0));
    b.Add(Commented("charlie.txt", NoisyText(5000, 3), "third note"));
    b.Add(Commented("delta.txt", "short", "fourth note", 0));
    b.SetComment("the archive's own note");
    return b;
}

const std::vector<std::string> kNames = {"alpha.txt", "docs\\bravo.bin", "charlie.txt",
                                         "delta.txt"};
const std::vector<std::string> kComments = {"first note", "second note", "third note",
                                            "fourth note"};

std::vector<std::string> Names(const TUnZipper& z) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < z.Count(); ++i)
        names.push_back(z.Entry(i).Directory() + z.Entry(i).FileName());
    return names;
}

std::vector<std::string> Comments(TUnZipper& z) {
    std::vector<std::string> comments;
    for (int32_t i = 0; i < z.Count(); ++i)
        comments.push_back(z.EntryComment(i));
    return comments;
}

// A set in a scratch folder under the standard names: base.zip.z01 ... base.zip.
struct SplitSet {
    SplitSet(const ZipBuilder& b, const std::string& whole, size_t records,
             const std::vector<size_t>& cuts, const std::string& base = "set") {
        std::vector<std::string> parts = CutIntoParts(b, whole, records, cuts);
        int count = int(parts.size());
        names =
            WriteParts(parts, [&](int n) { return dir.File(StandardPartName(base, n, count)); });
    }
    const std::string& Last() const { return names.back(); }
    ScratchDir dir;
    std::vector<std::string> names;
};

// Where a test cuts the directory, given the builder after Build().
struct DirectoryCut {
    const char* what;
    std::function<std::vector<size_t>(const ZipBuilder&)> cuts;
    int32_t directoryDisk; // where the reader must begin
};

std::vector<DirectoryCut> DirectoryCuts() {
    auto record = [](int i, size_t into) {
        return [i, into](const ZipBuilder& b) {
            return std::vector<size_t>{b.LocalOffset(2), b.CentralOffset(i) + into};
        };
    };
    return {
        {"the directory begins with the last part",
         [](const ZipBuilder& b) {
             return std::vector<size_t>{b.LocalOffset(2), b.CentralStart()};
         },
         2},
        {"a part ends between two records", record(2, 0), 1},
        {"a part ends after the first byte of a record", record(1, 1), 1},
        {"a part ends after the signature", record(2, 4), 1},
        {"a part ends inside the fixed fields", record(3, 27), 1},
        {"a part ends one byte short of the name", record(1, 45), 1},
        {"the directory runs over three parts",
         [](const ZipBuilder& b) {
             return std::vector<size_t>{b.CentralOffset(1) + 10, b.CentralOffset(3)};
         },
         0},
        {"the end record alone in the last part",
         [](const ZipBuilder& b) {
             return std::vector<size_t>{b.LocalOffset(1), b.EndOffset()};
         },
         1},
    };
}

TEST(MultiPartDirectory, ReadsOverEveryKindOfPartBoundary) {
    for (const DirectoryCut& c : DirectoryCuts()) {
        SCOPED_TRACE(c.what);
        ZipBuilder b = FourMembers();
        std::string whole = b.Build();
        SplitSet set(b, whole, 4, c.cuts(b));
        ASSERT_EQ(3u, set.names.size());
        TUnZipper z(nullptr);
        z.SetZipName(set.Last());
        z.ReadDirectory();
        EXPECT_EQ(kNames, Names(z));
        EXPECT_EQ(uint32_t(c.directoryDisk), z.EndCentralRecord().DirectoryDisk());
        EXPECT_EQ(pmSplitFiles, z.PartMode());
        EXPECT_EQ(3, z.DiskCount());
        // The read ends on the last part, with the name of the part it has open.
        EXPECT_EQ(2, z.CurrentDisk());
        EXPECT_EQ(set.Last(), z.ZipName());
        EXPECT_EQ("the archive's own note", z.ArchiveComment());
        EXPECT_EQ(kComments, Comments(z));
    }
}

// Without an archive comment nothing else calls for the last part: the read
// still ends there when the directory ended in the part before.
TEST(MultiPartDirectory, ReadEndsOnTheLastPartWithoutArchiveComment) {
    ZipBuilder b = FourMembers();
    b.SetComment("");
    std::string whole = b.Build();
    SplitSet set(b, whole, 4, {b.LocalOffset(1), b.EndOffset()});
    TUnZipper z(nullptr);
    z.SetZipName(set.Last());
    z.ReadDirectory();
    EXPECT_EQ(kNames, Names(z));
    EXPECT_EQ(2, z.CurrentDisk());
    EXPECT_EQ(set.Last(), z.ZipName());
    // The next operation opens the archive by that name and keeps the catalogue.
    z.SetDestDir(set.dir.File("out"));
    z.DoAll = true;
    EXPECT_EQ(4, z.UnZip());
    EXPECT_EQ("short", ReadFileBytes(set.dir.File("out\\delta.txt")));
}

// The comments of records in earlier parts are read during the read: asking
// for them later needs no part but the one the read ended on.
TEST(MultiPartDirectory, CommentsAreReadWhileTheirPartIsOpen) {
    ZipBuilder b = FourMembers();
    std::string whole = b.Build();
    SplitSet set(b, whole, 4, {b.CentralOffset(1) + 10, b.CentralOffset(3)});
    TUnZipper z(nullptr);
    z.SetZipName(set.Last());
    z.ReadDirectory();
    for (size_t i = 0; i + 1 < set.names.size(); ++i)
        ASSERT_TRUE(Os::DeleteFile(set.names[i]));
    EXPECT_EQ(kComments, Comments(z));
    EXPECT_EQ("the archive's own note", z.ArchiveComment());
}

// A record whose extra field runs over the end of a part: the rest of it
// lies at the start of the next part, and the next record behind it.
TEST(MultiPartDirectory, RecordTailInTheNextPartIsSkipped) {
    ZipBuilder b = FourMembers();
    ZipMember m = Commented("echo.txt", "echo", "");
    m.centralExtra = std::string("\xFE\xCA\x10\x00", 4) + std::string(16, 'e');
    b.Add(m);
    b.Add(Commented("foxtrot.txt", "foxtrot", "sixth note"));
    std::string whole = b.Build();
    size_t nameEnd = b.CentralOffset(4) + 46 + 8;
    SplitSet set(b, whole, 6, {b.LocalOffset(1), nameEnd + 7});
    TUnZipper z(nullptr);
    z.SetZipName(set.Last());
    z.ReadDirectory();
    std::vector<std::string> names = kNames;
    names.push_back("echo.txt");
    names.push_back("foxtrot.txt");
    EXPECT_EQ(names, Names(z));
    EXPECT_EQ("sixth note", z.EntryComment(5));
}

TEST(MultiPartDirectory, UnreadableRecordIsFatalWithoutRebuild) {
    ZipBuilder b = FourMembers();
    std::string whole = b.Build();
    whole[b.CentralOffset(2) + 1] = 'X'; // the signature of a record in the last part
    SplitSet set(b, whole, 4, {b.LocalOffset(1), b.CentralOffset(1)});
    TUnZipper z(nullptr);
    z.IncompleteZipMode = izAssumeBad;
    z.SetZipName(set.Last());
    EXPECT_THROW_MSG(z.ReadDirectory(), "EBadZipFile", "Not a valid zip file!");
    EXPECT_EQ(0, z.Count());
    EXPECT_EQ("", z.ZipName());
    EXPECT_EQ(pmSingle, z.PartMode());
}

TEST(MultiPartDirectory, MissingPartRaisesTheFileOpenError) {
    ZipBuilder b = FourMembers();
    std::string whole = b.Build();
    SplitSet set(b, whole, 4, {b.CentralOffset(1), b.CentralOffset(3)});
    ASSERT_TRUE(Os::DeleteFile(set.names[1]));
    TUnZipper z(nullptr);
    z.SetZipName(set.Last());
    EXPECT_THROW_MSG(z.ReadDirectory(), "EFOpenError",
                     ("Cannot open file " + set.names[1]).c_str());
    EXPECT_EQ(0, z.Count());
}

// --- part mode and the state a read leaves ------------------------------------

TEST(MultiPartState, ModeFollowsTheEndRecordAndLastsUntilClosed) {
    ZipBuilder b = FourMembers();
    std::string whole = b.Build();
    SplitSet set(b, whole, 4, {b.LocalOffset(2), b.CentralOffset(1)});
    ZipBuilder single;
    single.AddStored("one.txt", "one");
    single.Write(set.dir.File("single.zip"));

    TUnZipper z(nullptr);
    EXPECT_EQ(pmSingle, z.PartMode());
    z.SetZipName(set.Last());
    EXPECT_EQ(set.dir.File("set"), z.BaseName());
    z.ReadDirectory();
    // POSIX has no drive letters, and the scratch folder of a Win32 run lies
    // on a fixed drive: split files either way.
    EXPECT_EQ(pmSplitFiles, z.PartMode());
    EXPECT_EQ(3, z.DiskCount());
    EXPECT_EQ(2, z.CurrentDisk());

    z.SetZipName(set.dir.File("single.zip"));
    EXPECT_EQ(pmSplitFiles, z.PartMode()); // a new name alone does not change it
    z.ReadDirectory();
    EXPECT_EQ(pmSingle, z.PartMode());
    EXPECT_EQ(1, z.DiskCount());
    EXPECT_EQ(0, z.CurrentDisk());

    z.SetZipName(set.Last());
    z.ReadDirectory();
    EXPECT_EQ(pmSplitFiles, z.PartMode());
    z.CloseArchive();
    EXPECT_EQ(pmSingle, z.PartMode());
}

// p is where the file-name part starts, q the first '.' from one character
// before p up to the next-to-last character; the base is p + q - 3 characters.
TEST(MultiPartState, BaseNameFollowsItsFormula) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"D:\\book.zip", "D:\\book"},
        {"D:\\x\\book", "D:\\"},                     // no '.': the folder less two characters
        {"D:\\books\\my.book.zip", "D:\\books\\my"}, // the first '.' counts
        {"C:\\v1.0\\book.003", "C:\\v1.0\\book"},    // a '.' of the folder does not
        {"D:book.zip", "D:book"},
        {"D:\\x\\book.", "D:\\"}, // a '.' in last place is not looked at
        {"D:\\x\\.zip", "D:\\x\\"},
        {"book.zip", "boo"}, // no folder: the text starts at the first character
        {"", ""},
    };
    TUnZipper z(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        z.SetZipName(c.first);
        EXPECT_EQ(c.second, z.BaseName());
    }
}

// --- default part names --------------------------------------------------------

struct NamingCase {
    const char* what;
    TBlockMode mode;
    std::string folder; // inside the scratch folder, may be empty
    int parts;
    std::function<std::string(const std::string& base, int n, int count)> name;
};

std::vector<NamingCase> NamingCases() {
    auto standard = [](const std::string& base, int n, int count) {
        return StandardPartName(base, n, count);
    };
    auto classic = [](const std::string& base, int n, int) { return ClassicPartName(base, n); };
    return {
        {"standard, three parts", bmStandard, "", 3, standard},
        {"standard, two-digit numbers", bmStandard, "", 12, standard},
        {"standard, a '.' in the folder", bmStandard, "v1.0", 4, standard},
        {"classic, three parts", bmClassic, "", 3, classic},
        {"classic, two-digit numbers", bmClassic, "", 11, classic},
    };
}

// Every part of the set is opened under its default name: the members' data
// runs through all parts but the last, and the directory from the one before
// the last into the last.
TEST(MultiPartNaming, DefaultNamesOfBothSchemes) {
    for (const NamingCase& c : NamingCases()) {
        SCOPED_TRACE(c.what);
        ZipBuilder b;
        b.AddStored("long.bin", Noise(4000, 7));
        b.Add(Commented("tail.txt", "tail", "note"));
        std::string whole = b.Build();
        std::vector<size_t> cuts;
        for (int i = 1; i < c.parts - 1; ++i)
            cuts.push_back(b.DataOffset(0) + size_t(i) * 300);
        cuts.push_back(b.CentralOffset(1) + 20);
        std::vector<std::string> parts = CutIntoParts(b, whole, 2, cuts);
        ASSERT_EQ(size_t(c.parts), parts.size());
        ScratchDir dir;
        std::string folder = dir.Path();
        if (!c.folder.empty()) {
            folder += "\\" + c.folder;
            ASSERT_TRUE(Os::CreateDir(folder));
        }
        std::vector<std::string> names =
            WriteParts(parts, [&](int n) { return c.name(folder + "\\book", n, c.parts); });

        TUnZipper z(nullptr);
        z.BlockMode = c.mode;
        z.SetZipName(names.back());
        z.SetDestDir(dir.File("out"));
        z.DoAll = true;
        z.ReadDirectory();
        ASSERT_EQ(2, z.Count());
        EXPECT_EQ(2, z.UnZip());
        EXPECT_EQ(Noise(4000, 7), ReadFileBytes(dir.File("out\\long.bin")));
        EXPECT_EQ("note", z.EntryComment(1));
    }
}

// --- the events ----------------------------------------------------------------

struct PartRequest {
    std::string name;
    int32_t part;
    TSplitPartType type;
    bool operator==(const PartRequest& o) const {
        return std::tie(name, part, type) == std::tie(o.name, o.part, o.type);
    }
};

std::ostream& operator<<(std::ostream& os, const PartRequest& r) {
    return os << "{" << r.name << ", " << r.part << ", " << int(r.type) << "}";
}

// A handler names the parts freely; it gets the base name, the part number
// and whether the part is the first, a middle one or the last.
TEST(MultiPartEvents, SplitPartHandlerNamesEveryPart) {
    ZipBuilder b = FourMembers();
    std::string whole = b.Build();
    // Member 1 runs from part 1 into 2, the directory from 2 over 3 into 4.
    std::vector<size_t> cuts = {b.DataOffset(1) + 100, b.CentralOffset(1), b.CentralOffset(2) + 10};
    std::vector<std::string> parts = CutIntoParts(b, whole, 4, cuts);
    ScratchDir dir;
    std::vector<std::string> names =
        WriteParts(parts, [&](int n) { return dir.File("piece-" + std::to_string(n) + ".bin"); });

    TUnZipper z(nullptr);
    std::vector<PartRequest> requests;
    z.OnFileNameForSplitPart = [&](TUnZipper*, std::string& name, int32_t part, TSplitPartType t) {
        requests.push_back({name, part, t});
        name = names.at(size_t(part) - 1);
    };
    z.OnGetNextDisk = [](TUnZipper*, int32_t, std::string&) {
        ADD_FAILURE() << "split files are never asked for";
    };
    z.SetZipName(dir.File("piece-4.bin"));
    z.ReadDirectory();
    const std::string base = dir.File("piece-4");
    EXPECT_EQ(
        (std::vector<PartRequest>{{base, 2, spMiddle}, {base, 3, spMiddle}, {base, 4, spLast}}),
        requests);
    EXPECT_EQ(kComments, Comments(z));

    requests.clear();
    z.RecreateDirs = true;
    z.SetDestDir(dir.File("out"));
    z.DoAll = true;
    EXPECT_EQ(4, z.UnZip());
    EXPECT_EQ((std::vector<PartRequest>{{base, 1, spFirst}, {base, 2, spMiddle}}), requests);
    EXPECT_EQ(Noise(2000, 2), ReadFileBytes(dir.File("out\\docs\\bravo.bin")));
}

// The handler's name is opened as it is, without a test for its existence.
TEST(MultiPartEvents, SplitPartHandlerNameIsOpenedAsGiven) {
    ZipBuilder b = FourMembers();
    std::string whole = b.Build();
    SplitSet set(b, whole, 4, {b.CentralOffset(1), b.CentralOffset(2)});
    TUnZipper z(nullptr);
    const std::string missing = set.dir.File("nowhere.bin");
    z.OnFileNameForSplitPart = [&](TUnZipper*, std::string& name, int32_t, TSplitPartType) {
        name = missing;
    };
    z.SetZipName(set.Last());
    EXPECT_THROW_MSG(z.ReadDirectory(), "EFOpenError", ("Cannot open file " + missing).c_str());
}

// --- spanned sets on removable media ---------------------------------------------
// PartMode is set before the read, as the drive test would on Win32. No test
// drive carries a label ending in the part's digits, so every disk offered is
// the wrong one and the component asks again until it is told to stop.

class MultiPartRemovable : public testing::Test {
protected:
    void SetUp() override {
        ZipBuilder b = FourMembers();
        std::string whole = b.Build();
        set = std::make_unique<SplitSet>(
            b, whole, 4, std::vector<size_t>{b.CentralOffset(1), b.CentralOffset(2)});
        std::string label = Os::VolumeLabel(UpperCase(set->Last().substr(0, 3)));
        ASSERT_NE("001", label.size() > 3 ? label.substr(label.size() - 3) : label);
        z.SetZipName(set->Last());
        z.SetPartMode(pmRemovable);
    }
    std::unique_ptr<SplitSet> set;
    TUnZipper z{nullptr};
};

TEST_F(MultiPartRemovable, HandlerGivingNoNameCancels) {
    std::vector<std::pair<int32_t, std::string>> asked;
    z.OnGetNextDisk = [&](TUnZipper*, int32_t disk, std::string& name) {
        asked.emplace_back(disk, name);
        name.clear();
    };
    EXPECT_THROW_MSG(z.ReadDirectory(), "EUserCanceled", "User canceled loading new disk.");
    EXPECT_EQ((std::vector<std::pair<int32_t, std::string>>{{1, set->Last()}}), asked);
    EXPECT_EQ(pmSingle, z.PartMode()); // the failed read closed the archive
    EXPECT_EQ(0, z.Count());
}

TEST_F(MultiPartRemovable, WrongDiskIsAskedForAgain) {
    int asked = 0;
    z.OnGetNextDisk = [&](TUnZipper*, int32_t disk, std::string& name) {
        EXPECT_EQ(1, disk);
        name = ++asked < 3 ? set->names[0] : std::string(); // an existing file, on the wrong disk
    };
    EXPECT_THROW_MSG(z.ReadDirectory(), "EUserCanceled", "User canceled loading new disk.");
    EXPECT_EQ(3, asked);
}

TEST_F(MultiPartRemovable, DefaultPromptAsksUntilCanceled) {
    using Prompt = std::tuple<int32_t, std::string, std::string, uint32_t>;
    std::vector<Prompt> prompts;
    z.OnHandleMessage = [&](TUnZipper*, int32_t id, const std::string& m1, const std::string& m2,
                            uint32_t flags, int32_t& answer) {
        prompts.emplace_back(id, m1, m2, flags);
        answer = prompts.size() < 2 ? Os::idOk : Os::idCancel;
    };
    EXPECT_THROW_MSG(z.ReadDirectory(), "EUserCanceled", "User canceled loading new disk.");
    const Prompt expected{184, "Please insert disk 1 of the multi-disk set.", "", 1};
    EXPECT_EQ((std::vector<Prompt>{expected, expected}), prompts);
}

// The number in the prompt is the part's, in decimal without padding.
TEST(MultiPartPrompt, NamesTheDiskInDecimal) {
    ZipBuilder b = FourMembers();
    std::string whole = b.Build();
    std::vector<size_t> cuts;
    for (size_t i = 1; i <= 11; ++i)
        cuts.push_back(b.DataOffset(0) + i * 100);
    cuts.push_back(b.CentralOffset(1)); // the directory begins in part 12
    SplitSet set(b, whole, 4, cuts);
    TUnZipper z(nullptr);
    z.SetZipName(set.Last());
    z.SetPartMode(pmRemovable);
    std::string text;
    z.OnHandleMessage = [&](TUnZipper*, int32_t, const std::string& m1, const std::string&,
                            uint32_t, int32_t& answer) {
        text = m1;
        answer = Os::idCancel;
    };
    EXPECT_THROW_MSG(z.ReadDirectory(), "EUserCanceled", "User canceled loading new disk.");
    EXPECT_EQ("Please insert disk 12 of the multi-disk set.", text);
}

#ifdef _WIN32
// The prompt shows the normal arrow, whatever cursor was set, and puts the
// previous one back afterwards.
TEST_F(MultiPartRemovable, DefaultPromptShowsTheArrowCursor) {
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(wait, arrow);
    SetCursor(wait);
    int prompts = 0;
    z.OnHandleMessage = [&](TUnZipper*, int32_t, const std::string&, const std::string&, uint32_t,
                            int32_t& answer) {
        ++prompts;
        EXPECT_EQ(arrow, GetCursor());
        answer = Os::idCancel;
    };
    EXPECT_THROW_MSG(z.ReadDirectory(), "EUserCanceled", "User canceled loading new disk.");
    EXPECT_EQ(1, prompts);
    EXPECT_EQ(wait, GetCursor());
}
#endif

} // namespace
