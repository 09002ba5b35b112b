// One member from its catalogue entry to a file on disk: destination paths,
// folders, the overwrite policy, output creation, time stamps, attributes and
// the CRC judgement. Archives are built in memory and extracted into a
// scratch folder; the events are recorded and compared.
#ifdef _WIN32
#include <windows.h> // first: base/Os.h takes back the names it maps onto ...A functions
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Format.h"
#include "base/Os.h"
#include "unzip/UnZipper.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A local MS-DOS date/time from its fields (seconds are stored halved).
uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
    return (uint32_t(year - 1980) << 25) | (uint32_t(month) << 21) | (uint32_t(day) << 16) |
           (uint32_t(hour) << 11) | (uint32_t(minute) << 5) | uint32_t(second / 2);
}

// Creates base\rel folder by folder ('\' separated).
void MakeDirs(const std::string& base, const std::string& rel) {
    std::string path = base;
    Os::CreateDir(path);
    size_t start = 0;
    while (start < rel.size()) {
        size_t end = rel.find('\\', start);
        if (end == std::string::npos)
            end = rel.size();
        path += "\\" + rel.substr(start, end - start);
        Os::CreateDir(path);
        start = end + 1;
    }
}

void SetAge(const std::string& path, uint32_t dos) {
    Os::FileHandle h = Os::FileOpen(path, Os::fmOpenWrite | Os::fmShareDenyNone);
    ASSERT_NE(Os::InvalidHandle, h) << path;
    EXPECT_TRUE(Os::FileSetDate(h, dos));
    Os::FileClose(h);
}

// Dates a file 1975-06-01, which no MS-DOS date holds and the seam cannot set.
bool SetPre1980Time(const std::string& path) {
#ifdef _WIN32
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    SYSTEMTIME st = {1975, 6, 0, 1, 12, 0, 0, 0};
    FILETIME ft;
    bool ok = SystemTimeToFileTime(&st, &ft) && SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    return ok;
#else
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    const struct timespec times[2] = {{0, UTIME_OMIT}, {170856000, 0}}; // 1975-06-01 12:00 UTC
    return utimensat(AT_FDCWD, native.c_str(), times, 0) == 0;
#endif
}

// Every path below root, relative to it; folders end in '\'.
void ListTree(const std::string& root, const std::string& prefix, std::set<std::string>& out) {
    std::vector<Os::DirEntry> entries;
    if (!Os::ListFolder(root, entries))
        return;
    for (const Os::DirEntry& e : entries) {
        if (e.name == "." || e.name == "..")
            continue;
        if (e.isDirectory) {
            out.insert(prefix + e.name + "\\");
            ListTree(root + "\\" + e.name, prefix + e.name + "\\", out);
        } else {
            out.insert(prefix + e.name);
        }
    }
}

std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> out;
    ListTree(root, "", out);
    return out;
}

using Skip = std::tuple<int, std::string, int>;       // reason, name, index
using BadCrc = std::tuple<int32_t, int32_t, int32_t>; // calculated, stored, index
using Message = std::tuple<int32_t, std::string, std::string, uint32_t>; // id, text, caption, flags

// A component that extracts every member into <scratch>\out with folders,
// recording the member events. OnHandleMessage stays unassigned unless a
// test expects a message: an unexpected box then fails the test (main.cpp).
class ExtractMemberTest : public testing::Test {
protected:
    ExtractMemberTest() : dest(dir.File("out")), z(nullptr) {
        z.SetDestDir(dest);
        z.DoAll = true;
        z.RecreateDirs = true;
        // Asks for a retry every time: the component must not act on it, so
        // every test that expects one skip also checks that.
        z.OnSkippingFile = [this](TUnZipper*, TSkipReason r, const std::string& name, int32_t i,
                                  bool& retry) {
            skips.emplace_back(int(r), name, i);
            retry = true;
        };
        z.OnBadCRC = [this](TUnZipper*, int32_t calc, int32_t stored, int32_t i) {
            badCrcs.emplace_back(calc, stored, i);
        };
        z.OnEndUnZip = [this](TUnZipper*, int32_t, const std::string& name) {
            ended.push_back(name);
        };
        z.OnUnZipComplete = [this](TUnZipper*, int32_t n) { completed.push_back(n); };
    }

    // Writes the archive under a new name (a rewrite within the file time's
    // precision would not be noticed) and extracts it.
    int32_t Run(ZipBuilder& b) {
        std::string path = dir.File(Format("a%d.zip", {++archives}));
        b.Write(path);
        z.SetZipName(path);
        return z.UnZip();
    }
    std::string Out(const std::string& rel) const { return dest + "\\" + rel; }
    void ExpectMessages() {
        z.OnHandleMessage = [this](TUnZipper*, int32_t id, const std::string& text,
                                   const std::string& caption, uint32_t flags, int32_t& ret) {
            messages.emplace_back(id, text, caption, flags);
            ret = answer;
        };
    }
    // An existing destination file with old content and a chosen time.
    void Existing(const std::string& rel, uint32_t dos = Dos(2001, 2, 3, 4, 5, 6)) {
        const size_t cut = rel.rfind('\\');
        MakeDirs(dest, cut == std::string::npos ? std::string() : rel.substr(0, cut));
        WriteFileBytes(Out(rel), "old");
        SetAge(Out(rel), dos);
    }

    ScratchDir dir; // first: outlives the component, which may hold the archive open
    std::string dest;
    TUnZipper z;
    int archives = 0;
    int32_t answer = Os::idNo;
    std::vector<Skip> skips;
    std::vector<BadCrc> badCrcs;
    std::vector<std::string> ended;
    std::vector<int32_t> completed;
    std::vector<Message> messages;
};

} // namespace

// What the launcher does: "*.*" over deflated members under folders without
// folder entries; every file gets its stored time and attributes.
TEST_F(ExtractMemberTest, PayloadLandsWithFoldersTimesAndAttributes) {
    struct File {
        const char* name;
        const char* path;
        uint32_t time;
        uint32_t attributes;
        int32_t expectedAttr; // read-only, folder and archive bits as read back
    };
    const File files[] = {
        {"content/pages/page1.jpg", "content\\pages\\page1.jpg", Dos(2003, 7, 8, 9, 10, 12), 0x2020,
         0x20},
        {"content/pages/page2.jpg", "content\\pages\\page2.jpg", Dos(2010, 11, 30, 23, 59, 58),
         0x2020, 0x20},
        {"content/text/notes.xml", "content\\text\\notes.xml", Dos(1999, 1, 1, 0, 0, 0), 0x2020,
         0x20},
        {"data/pages.xml", "data\\pages.xml", Dos(2024, 2, 29, 12, 30, 44), 0x21, 0x21},
        {"index.html", "index.html", kDefaultDosTime, 0x2020, 0x20},
    };
    ZipBuilder b;
    for (size_t i = 0; i < std::size(files); ++i) {
        ZipMember m;
        m.name = files[i].name;
        m.data = TestText(20000 + 7000 * i, uint32_t(i));
        m.dosTime = files[i].time;
        m.externalAttributes = files[i].attributes;
        b.Add(m);
    }
    z.DoAll = false;
    z.FilesList().Add("*.*");
    z.RetainAttributes = true;

    EXPECT_EQ(5, Run(b));
    std::vector<std::string> expectedEnded;
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i].path);
        std::string path = Out(files[i].path);
        expectedEnded.push_back(path);
        EXPECT_TRUE(TestText(20000 + 7000 * i, uint32_t(i)) == ReadFileBytes(path));
        EXPECT_EQ(int64_t(files[i].time), Os::FileAge(path));
        EXPECT_EQ(files[i].expectedAttr,
                  Os::FileGetAttr(path) & (Os::faReadOnly | Os::faDirectory | Os::faArchive));
    }
    EXPECT_EQ(expectedEnded, ended);
    EXPECT_TRUE(skips.empty());
    EXPECT_TRUE(badCrcs.empty());
    EXPECT_EQ(std::vector<int32_t>{5}, completed);
}

namespace {

enum class Age { Older, Equal, Newer }; // of the existing file against the member
enum class Asker { Box, HandlerYes, HandlerNo };

struct OverwriteCase {
    const char* label;
    TUZOverwriteMode mode;
    Age existing;
    Asker asker;    // Prompt only
    int32_t answer; // of the message box, Asker::Box only
    bool overwritten;
};

const OverwriteCase OverwriteCases[] = {
    {"prompt, box answers no", Prompt, Age::Equal, Asker::Box, Os::idNo, false},
    {"prompt, box answers yes", Prompt, Age::Equal, Asker::Box, Os::idYes, true},
    {"prompt, handler says yes", Prompt, Age::Equal, Asker::HandlerYes, 0, true},
    {"prompt, handler leaves no", Prompt, Age::Equal, Asker::HandlerNo, 0, false},
    {"always", Always, Age::Newer, Asker::Box, 0, true},
    {"never", Never, Age::Older, Asker::Box, 0, false},
    {"if newer, equal times", ifNewer, Age::Equal, Asker::Box, 0, false},
    {"if newer, existing older", ifNewer, Age::Older, Asker::Box, 0, true},
    {"if newer, existing newer", ifNewer, Age::Newer, Asker::Box, 0, false},
    {"if older, equal times", ifOlder, Age::Equal, Asker::Box, 0, false},
    {"if older, existing newer", ifOlder, Age::Newer, Asker::Box, 0, true},
    {"if older, existing older", ifOlder, Age::Older, Asker::Box, 0, false},
};

class OverwritePolicy : public ExtractMemberTest,
                        public testing::WithParamInterface<OverwriteCase> {};

} // namespace

TEST_P(OverwritePolicy, DecidesWhetherAnExistingFileIsReplaced) {
    const OverwriteCase& c = GetParam();
    const uint32_t memberTime = Dos(2020, 1, 15, 12, 0, 0);
    const uint32_t existingTime = c.existing == Age::Older   ? Dos(2019, 1, 15, 12, 0, 0)
                                  : c.existing == Age::Equal ? memberTime
                                                             : Dos(2021, 1, 15, 12, 0, 0);
    const std::string rel = "content\\pages\\page1.jpg";
    Existing(rel, existingTime);
    ZipMember m;
    m.name = "content/pages/page1.jpg";
    m.data = "new picture";
    m.dosTime = memberTime;
    ZipBuilder b;
    b.Add(m);
    z.OverwriteMode = c.mode;
    int prompts = 0;
    if (c.mode == Prompt && c.asker == Asker::Box) {
        ExpectMessages();
        answer = c.answer;
    } else if (c.mode == Prompt) {
        z.OnPromptForOverwrite = [&](TUnZipper*, bool& overwrite, int32_t index,
                                     std::string& name) {
            ++prompts;
            EXPECT_FALSE(overwrite);
            EXPECT_EQ(0, index);
            EXPECT_EQ(Out(rel), name);
            overwrite = c.asker == Asker::HandlerYes;
        };
    }

    const int32_t written = Run(b);

    std::vector<Message> expectedMessages;
    if (c.mode == Prompt && c.asker == Asker::Box)
        expectedMessages.emplace_back(196, "Replace existing file page1.jpg?", "File Exists Alert",
                                      4);
    EXPECT_EQ(expectedMessages, messages);
    EXPECT_EQ(c.mode == Prompt && c.asker != Asker::Box ? 1 : 0, prompts);
    if (c.overwritten) {
        EXPECT_EQ(1, written);
        EXPECT_EQ("new picture", ReadFileBytes(Out(rel)));
        EXPECT_EQ(int64_t(memberTime), Os::FileAge(Out(rel)));
        EXPECT_TRUE(skips.empty());
    } else {
        EXPECT_EQ(0, written);
        EXPECT_EQ("old", ReadFileBytes(Out(rel)));
        EXPECT_EQ(int64_t(existingTime), Os::FileAge(Out(rel)));
        EXPECT_EQ(std::vector<Skip>{Skip(skipNotOverwritten, Out(rel), 0)}, skips);
    }
}

INSTANTIATE_TEST_SUITE_P(ExtractMember, OverwritePolicy, testing::ValuesIn(OverwriteCases),
                         [](const testing::TestParamInfo<OverwriteCase>& info) {
                             std::string n;
                             for (const char* p = info.param.label; *p; ++p)
                                 if (isalnum(uint8_t(*p)))
                                     n += *p;
                             return n;
                         });

TEST_F(ExtractMemberTest, PromptHandlerMayRedirectTheFile) {
    Existing("content\\pages\\page1.jpg");
    ZipBuilder b;
    b.AddDeflated("content/pages/page1.jpg", "new picture");
    z.OnPromptForOverwrite = [this](TUnZipper*, bool& overwrite, int32_t, std::string& name) {
        name = Out("content\\pages\\other.jpg");
        overwrite = true;
    };

    EXPECT_EQ(1, Run(b));
    EXPECT_EQ("old", ReadFileBytes(Out("content\\pages\\page1.jpg")));
    EXPECT_EQ("new picture", ReadFileBytes(Out("content\\pages\\other.jpg")));
    EXPECT_EQ(std::vector<std::string>{Out("content\\pages\\other.jpg")}, ended);
}

TEST_F(ExtractMemberTest, ReadOnlyDestinationIsReplacedOnlyWhenAllowed) {
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "ReplaceReadOnly" : "keep read-only files");
        skips.clear();
        const std::string rel = replace ? "yes\\locked.txt" : "no\\locked.txt";
        Existing(rel);
        ASSERT_TRUE(Os::FileSetAttr(Out(rel), Os::faReadOnly | Os::faArchive));
        ZipBuilder b;
        b.AddStored(replace ? "yes/locked.txt" : "no/locked.txt", "fresh");
        z.OverwriteMode = Always;
        z.ReplaceReadOnly = replace;

        const int32_t written = Run(b);

        if (replace) {
            EXPECT_EQ(1, written);
            EXPECT_EQ("fresh", ReadFileBytes(Out(rel)));
            // RetainAttributes: the member's 0x20 took the place of read-only.
            EXPECT_EQ(0, Os::FileGetAttr(Out(rel)) & Os::faReadOnly);
            EXPECT_TRUE(skips.empty());
        } else {
            EXPECT_EQ(0, written);
            EXPECT_EQ("old", ReadFileBytes(Out(rel)));
            EXPECT_EQ(std::vector<Skip>{Skip(skipCannotCreate, Out(rel), 0)}, skips);
        }
    }
}

// A folder is not an existing file, so no question is asked (an unexpected
// box would fail the test); the file cannot be created over it.
TEST_F(ExtractMemberTest, FolderWithTheDestinationsNameIsSkippedAsUncreatable) {
    MakeDirs(dest, "content\\pages\\page1.jpg");
    ZipBuilder b;
    b.AddDeflated("content/pages/page1.jpg", "picture");
    b.AddDeflated("content/pages/page2.jpg", "second");

    EXPECT_EQ(1, Run(b));
    EXPECT_EQ(std::vector<Skip>{Skip(skipCannotCreate, Out("content\\pages\\page1.jpg"), 0)},
              skips);
    EXPECT_TRUE(Os::DirectoryExists(Out("content\\pages\\page1.jpg")));
    EXPECT_EQ("second", ReadFileBytes(Out("content\\pages\\page2.jpg")));
}

TEST_F(ExtractMemberTest, StartUnZipMayRedirectIntoANewFolder) {
    ZipBuilder b;
    b.AddDeflated("content/pages/page1.jpg", "picture");
    std::vector<std::string> offered;
    z.OnStartUnZip = [&](TUnZipper*, int32_t, std::string& name, bool& skip) {
        offered.push_back(name);
        EXPECT_FALSE(skip);
        name = Out("moved\\deeper\\x.jpg");
    };

    EXPECT_EQ(1, Run(b));
    EXPECT_EQ(std::vector<std::string>{Out("content\\pages\\page1.jpg")}, offered);
    EXPECT_EQ("picture", ReadFileBytes(Out("moved\\deeper\\x.jpg")));
    EXPECT_EQ(std::vector<std::string>{Out("moved\\deeper\\x.jpg")}, ended);
    EXPECT_FALSE(Os::DirectoryExists(Out("content"))) << "the folder of the old name is not made";
}

TEST_F(ExtractMemberTest, StartUnZipSkipLeavesNoTrace) {
    ZipBuilder b;
    b.AddDeflated("skipped/a.txt", "a");
    b.AddDeflated("kept/b.txt", "b");
    z.OnStartUnZip = [](TUnZipper*, int32_t index, std::string&, bool& skip) { skip = index == 0; };

    EXPECT_EQ(1, Run(b));
    EXPECT_FALSE(Os::DirectoryExists(Out("skipped")));
    EXPECT_TRUE(skips.empty()) << "a skip by OnStartUnZip is not reported";
    EXPECT_EQ(std::vector<std::string>{Out("kept\\b.txt")}, ended);
}

// The file is written and dated before OnBadCRC, deleted after it; the run
// goes on with the next member.
TEST_F(ExtractMemberTest, CrcMismatchReportsBothValuesAndDeletesTheFile) {
    for (uint16_t method : {uint16_t(0), uint16_t(8)}) {
        SCOPED_TRACE(method);
        badCrcs.clear();
        ended.clear();
        const std::string data = TestText(50000, method);
        const uint32_t wrong = ZlibCrc(data) ^ 0x80000001u;
        ZipMember bad;
        bad.name = Format("m%d/bad.txt", {int(method)});
        bad.data = data;
        bad.method = method;
        bad.crc = wrong;
        bad.dosTime = Dos(2011, 5, 6, 7, 8, 10);
        ZipBuilder b;
        b.Add(bad);
        b.AddStored(Format("m%d/good.txt", {int(method)}), "good");
        const std::string badPath = Out(Format("m%d\\bad.txt", {int(method)}));
        std::string seen;
        int64_t seenAge = 0;
        z.OnBadCRC = [&](TUnZipper*, int32_t calc, int32_t stored, int32_t i) {
            badCrcs.emplace_back(calc, stored, i);
            seen = ReadFileBytes(badPath);
            seenAge = Os::FileAge(badPath);
        };

        EXPECT_EQ(1, Run(b));
        EXPECT_EQ(std::vector<BadCrc>{BadCrc(int32_t(ZlibCrc(data)), int32_t(wrong), 0)}, badCrcs);
        EXPECT_TRUE(data == seen) << seen.size() << " bytes seen";
        EXPECT_EQ(int64_t(bad.dosTime), seenAge);
        EXPECT_FALSE(Os::FileExists(badPath));
        EXPECT_EQ(std::vector<std::string>{Out(Format("m%d\\good.txt", {int(method)}))}, ended);
    }
}

TEST_F(ExtractMemberTest, EmptyMemberIsCreatedDatedAndCounted) {
    ZipBuilder b;
    ZipMember stored;
    stored.name = "empty-stored.txt";
    stored.method = 0;
    stored.dosTime = Dos(2005, 6, 7, 8, 9, 10);
    b.Add(stored);
    ZipMember deflated = stored;
    deflated.name = "empty-deflated.txt";
    deflated.method = 8;
    b.Add(deflated);

    EXPECT_EQ(2, Run(b));
    for (const char* name : {"empty-stored.txt", "empty-deflated.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ("", ReadFileBytes(Out(name)));
        EXPECT_EQ(int64_t(stored.dosTime), Os::FileAge(Out(name)));
    }
    EXPECT_TRUE(badCrcs.empty());
}

// No handler for the method: a notice, nothing written, and the member fails
// its check with the untouched register (CalcCRC 0). A stored CRC of 0 does
// not let the zero-filled file through: its length is not the stated one.
TEST_F(ExtractMemberTest, UnknownMethodShowsANoticeAndFailsTheCheck) {
    struct Case {
        uint16_t method;
        int64_t crc;
    };
    for (const Case c : {Case{7, ZlibCrc("hello")}, Case{9, ZlibCrc("hello")}, Case{9, 0}}) {
        SCOPED_TRACE(Format("method %d crc %x", {int(c.method), int(c.crc)}));
        messages.clear();
        badCrcs.clear();
        ended.clear();
        ZipMember m;
        m.name = "packed.bin";
        m.data = "\x01\x02\x03";
        m.method = c.method;
        m.crc = c.crc;
        m.uncompressedSize = 5;
        ZipBuilder b;
        b.Add(m);
        b.AddStored("after.txt", "after");
        ExpectMessages();
        answer = Os::idOk;
        z.OverwriteMode = Always; // after.txt again

        EXPECT_EQ(1, Run(b));
        EXPECT_EQ(std::vector<Message>{Message(197, "Unknown Compression Method", "Zip Error", 0)},
                  messages);
        EXPECT_EQ(std::vector<BadCrc>{BadCrc(0, int32_t(c.crc), 0)}, badCrcs);
        EXPECT_FALSE(Os::FileExists(Out("packed.bin")));
        EXPECT_EQ(std::vector<std::string>{Out("after.txt")}, ended);
    }
}

namespace {

struct PathCase {
    const char* stored;   // name as written in the archive
    const char* landing;  // below DestDir; nullptr: refused with reason 3
    const char* reported; // the stored path as OnSkippingFile receives it
};

const PathCase PathCases[] = {
    {"\\abs\\x.txt", "abs\\x.txt", nullptr},
    {"/abs/x.txt", "abs\\x.txt", nullptr},
    {"C:\\abs\\x.txt", "abs\\x.txt", nullptr},
    {"C:/abs/x.txt", "abs\\x.txt", nullptr},
    {"\\\\server\\share\\x.txt", "server\\share\\x.txt", nullptr},
    {"a/..b/x.txt", "a\\..b\\x.txt", nullptr}, // a name that merely starts with dots
    {"../x.txt", nullptr, "..\\x.txt"},
    {"a/../../x.txt", nullptr, "a\\..\\..\\x.txt"},
    {"a/../b.txt", nullptr, "a\\..\\b.txt"},
    {"..\\x.txt", nullptr, "..\\x.txt"},
    {"a/../", nullptr, "a\\..\\"}, // a folder entry meets the same rule
    // A last component that names no file: nothing opened, no folder made.
    {"a/..", nullptr, "a\\.."},
    {"..", nullptr, ".."},
    {"a/b/.", nullptr, "a\\b\\."},
    {".", nullptr, "."},
    {"a/.. ", nullptr, "a\\.. "},
    {"a/. .", nullptr, "a\\. ."},
    {"a/.x", "a\\.x", nullptr}, // a name that merely starts with a dot
};

class StoredPaths : public ExtractMemberTest, public testing::WithParamInterface<PathCase> {};

} // namespace

TEST_P(StoredPaths, StayBelowDestDir) {
    const PathCase& c = GetParam();
    ZipBuilder b;
    b.AddStored(c.stored, std::string(c.stored).back() == '/' ? "" : "x");

    const int32_t written = Run(b);

    std::set<std::string> expected = {"a1.zip", "out\\"};
    if (c.landing) {
        EXPECT_EQ(1, written);
        EXPECT_TRUE(skips.empty());
        std::string path = "out\\";
        for (const char* p = c.landing; *p; ++p) {
            path += *p;
            if (*p == '\\')
                expected.insert(path);
        }
        expected.insert(path);
        EXPECT_EQ("x", ReadFileBytes(Out(c.landing)));
        EXPECT_EQ(std::vector<std::string>{Out(c.landing)}, ended);
    } else {
        EXPECT_EQ(0, written);
        EXPECT_EQ(std::vector<Skip>{Skip(skipCannotCreate, c.reported, 0)}, skips);
    }
    EXPECT_EQ(expected, Tree(dir.Path())) << "nothing is made outside DestDir";
}

INSTANTIATE_TEST_SUITE_P(ExtractMember, StoredPaths, testing::ValuesIn(PathCases));

TEST_F(ExtractMemberTest, WithoutRecreateDirsFoldersAreFlattened) {
    ZipBuilder b;
    b.AddDeflated("content/pages/page1.jpg", "first");
    b.AddDeflated("other/page1.jpg", "second");
    b.AddFolder("content/");
    z.RecreateDirs = false;
    z.OverwriteMode = Never;

    EXPECT_EQ(1, Run(b));
    EXPECT_EQ("first", ReadFileBytes(Out("page1.jpg")));
    EXPECT_EQ(std::vector<Skip>{Skip(skipNotOverwritten, Out("page1.jpg"), 1)}, skips);
    EXPECT_EQ((std::set<std::string>{"page1.jpg"}), Tree(dest));
}

TEST_F(ExtractMemberTest, RootDirStripsItsPrefixFromStoredFolders) {
    ZipBuilder b;
    for (const char* name :
         {"data/sub/x.xml", "data/pages.xml", "DATA/upper.txt", "other/y.txt", "database/z.txt"})
        b.AddStored(name, "x");
    z.SetRootDir("data");

    EXPECT_EQ(5, Run(b));
    EXPECT_EQ((std::set<std::string>{"sub\\", "sub\\x.xml", "pages.xml", "upper.txt", "other\\",
                                     "other\\y.txt", "database\\", "database\\z.txt"}),
              Tree(dest));
}

TEST_F(ExtractMemberTest, FolderEntryMakesTheFolderAndCountsWithoutEvents) {
    ZipBuilder b;
    ZipMember folder;
    folder.name = "empty/dir/";
    folder.method = 0;
    folder.externalAttributes = 0x11; // read-only folder
    b.Add(folder);
    b.AddStored("f.txt", "f");
    std::vector<int32_t> started;
    z.OnStartUnZip = [&](TUnZipper*, int32_t index, std::string&, bool&) {
        started.push_back(index);
    };

    EXPECT_EQ(2, Run(b));
    EXPECT_TRUE(Os::DirectoryExists(Out("empty\\dir")));
#ifndef _WIN32
    // Wine keeps no read-only bit on folders; the POSIX backend does.
    EXPECT_EQ(Os::faReadOnly, Os::FileGetAttr(Out("empty\\dir")) & Os::faReadOnly);
#endif
    EXPECT_EQ(std::vector<int32_t>{1}, started);
    EXPECT_EQ(std::vector<std::string>{Out("f.txt")}, ended);
    Os::FileSetAttr(Out("empty\\dir"), Os::faDirectory); // lets the scratch folder go
}

TEST_F(ExtractMemberTest, OutOfRangeDosFieldsAreStampedClamped) {
    const uint32_t base = Dos(2020, 1, 15, 10, 20, 30);
    struct Case {
        const char* label;
        uint32_t stored;
        uint32_t stamped;
    };
    const Case cases[] = {
        {"hour 31", (base & ~0xF800u) | (31u << 11), Dos(2020, 1, 15, 23, 20, 30)},
        {"month 0", base & ~(15u << 21), Dos(2020, 1, 15, 10, 20, 30)},
        {"month 0 in June", (Dos(2020, 6, 15, 10, 20, 30)) & ~(15u << 21),
         Dos(2020, 1, 15, 10, 20, 30)},
        {"day 0", base & ~(31u << 16), Dos(2020, 1, 1, 10, 20, 30)},
    };
    ZipBuilder b;
    for (const Case& c : cases) {
        ZipMember m;
        m.name = std::string(c.label) + ".txt";
        m.data = c.label;
        m.dosTime = c.stored;
        b.Add(m);
    }

    EXPECT_EQ(int32_t(std::size(cases)), Run(b));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(int64_t(c.stamped), Os::FileAge(Out(std::string(c.label) + ".txt")));
    }
}

// 30 February passes the clamp. Compared with an existing file it cannot be
// converted and the run ends; with nothing to compare the file is written
// and only its time stamp is left out.
TEST_F(ExtractMemberTest, ImpossibleDateEndsAnIfNewerRunAgainstAnExistingFile) {
    const uint32_t feb30 = Dos(2021, 2, 30, 10, 0, 0);
    Existing("x.txt");
    ZipMember m;
    m.name = "x.txt";
    m.data = "new";
    m.dosTime = feb30;
    ZipBuilder b;
    b.Add(m);
    b.AddStored("y.txt", "y");
    z.OverwriteMode = ifNewer;

    EXPECT_THROW_MSG(Run(b), "EConvertError", "Invalid argument to date encode");
    EXPECT_EQ(std::vector<int32_t>{0}, completed);
    EXPECT_EQ("old", ReadFileBytes(Out("x.txt")));
    EXPECT_FALSE(Os::FileExists(Out("y.txt")));
}

// An existing file dated before 1980 (as reproducible builds date theirs)
// has no MS-DOS time; it compares as older than any member, and the run goes on.
TEST_F(ExtractMemberTest, ExistingFileOlderThanDosTimesComparesAsOldest) {
    for (TUZOverwriteMode mode : {ifNewer, ifOlder}) {
        SCOPED_TRACE(mode == ifNewer ? "if newer" : "if older");
        skips.clear();
        const std::string rel = mode == ifNewer ? "newer\\x.txt" : "older\\x.txt";
        Existing(rel);
        ASSERT_TRUE(SetPre1980Time(Out(rel)));
        ZipBuilder b;
        b.AddStored(mode == ifNewer ? "newer/x.txt" : "older/x.txt", "new");
        z.OverwriteMode = mode;

        const int32_t written = Run(b);

        EXPECT_EQ(mode == ifNewer ? 1 : 0, written);
        EXPECT_EQ(mode == ifNewer ? "new" : "old", ReadFileBytes(Out(rel)));
        EXPECT_EQ(mode == ifNewer ? 0u : 1u, skips.size());
    }
}

TEST_F(ExtractMemberTest, ImpossibleDateWithoutExistingFileIsWrittenUndated) {
    ZipMember m;
    m.name = "x.txt";
    m.data = "new";
    m.dosTime = Dos(2021, 2, 30, 10, 0, 0);
    ZipBuilder b;
    b.Add(m);
    z.OverwriteMode = ifNewer;

    EXPECT_EQ(1, Run(b));
    EXPECT_EQ("new", ReadFileBytes(Out("x.txt")));
    EXPECT_NE(int64_t(m.dosTime), Os::FileAge(Out("x.txt")));
}

// A ':' splits a stored name into folders ('a.txt:evil' is 'a.txt:\evil').
// A folder whose name ends in ':' is its own parent by the path rules, which
// must not send the folder creation round for ever.
TEST_F(ExtractMemberTest, ColonInAStoredNameDoesNotStallFolderCreation) {
    ZipBuilder b;
    b.AddStored("ab:/x.txt", "x");
    b.AddStored("a.txt:evil", "e");
    b.AddStored("after.txt", "after");

    const int32_t written = Run(b);

    EXPECT_EQ("after", ReadFileBytes(Out("after.txt")));
    std::set<std::string> top;
    for (const std::string& path : Tree(dir.Path())) {
        size_t cut = path.find('\\');
        if (cut == std::string::npos || cut + 1 == path.size())
            top.insert(path);
    }
    EXPECT_EQ((std::set<std::string>{"a1.zip", "out\\"}), top) << "nothing beside DestDir";
#ifdef _WIN32
    // Windows refuses a ':' after the drive; Wine takes it. Either way each
    // member is written or skipped as not creatable.
    EXPECT_EQ(3, written + int32_t(skips.size()));
    for (const Skip& skip : skips)
        EXPECT_EQ(int(skipCannotCreate), std::get<0>(skip));
#else
    EXPECT_EQ(3, written);
    EXPECT_EQ(
        (std::set<std::string>{"ab:\\", "ab:\\x.txt", "a.txt:\\", "a.txt:\\evil", "after.txt"}),
        Tree(dest));
#endif
}

// The question names the stored file; past 300 characters it is cut. A stored
// name that long reaches the question when OnStartUnZip redirects the member
// onto an existing file.
TEST_F(ExtractMemberTest, OverwriteQuestionIsCutAt300Characters) {
    Existing("short.txt");
    z.OnStartUnZip = [&](TUnZipper*, int32_t, std::string& name, bool&) {
        name = Out("short.txt");
    };
    ExpectMessages();
    answer = Os::idYes;
    for (size_t length : {277u, 278u, 400u}) { // 277: the question is 300 characters
        SCOPED_TRACE(length);
        messages.clear();
        const std::string name(length, 'n');
        ZipBuilder b;
        b.AddStored(name, "new");
        EXPECT_EQ(1, Run(b));
        const std::string question = "Replace existing file " + name + "?";
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ(question.substr(0, 300), std::get<1>(messages[0]));
        EXPECT_EQ(std::min<size_t>(question.size(), 300), std::get<1>(messages[0]).size());
    }
    EXPECT_EQ("new", ReadFileBytes(Out("short.txt")));
}

namespace {

// A folder entry made on Unix that asks for mode dr-xr-xr-x and, in its low
// word, the hidden and system attributes: either shows when it is applied.
ZipMember ModedFolder(const std::string& name) {
    ZipMember m;
    m.name = name;
    m.method = 0;
    m.versionMadeBy = 0x031E;
    m.externalAttributes = 0x416D0016;
    return m;
}

constexpr int32_t kShownAttributes = Os::faReadOnly | 0x02 | 0x04; // read-only, hidden, system

int32_t ShownAttributes(const std::string& path) {
    return Os::FileGetAttr(path) & kShownAttributes;
}

} // namespace

// Stored attributes go only onto what the run made: not onto the destination
// folder itself (folder entries '', '/', './', 'C:'), not onto a file that a
// folder entry names, not onto a folder that was there before. A folder made
// earlier in the run by a file member takes its entry's attributes.
TEST_F(ExtractMemberTest, FolderEntriesChangeOnlyFoldersTheRunMade) {
    Existing(".bashrc");
    MakeDirs(dest, "old");
    const int32_t destBefore = ShownAttributes(dest);
    const int32_t fileBefore = ShownAttributes(Out(".bashrc"));
    const int32_t oldBefore = ShownAttributes(Out("old"));
    ZipBuilder b;
    for (const char* self : {"", "/", "./", "C:", "./././", "C:/./"})
        b.Add(ModedFolder(self));
    b.Add(ModedFolder(".bashrc/"));
    b.Add(ModedFolder("old/"));
    b.Add(ModedFolder("made/"));
    b.AddStored("later/x.txt", "x");
    b.Add(ModedFolder("later/"));

    // old/, made/, later/x.txt and later/: the folder entries that name the
    // destination or a file are not counted.
    EXPECT_EQ(4, Run(b));

    EXPECT_EQ(destBefore, ShownAttributes(dest));
    EXPECT_EQ(fileBefore, ShownAttributes(Out(".bashrc")));
    EXPECT_EQ("old", ReadFileBytes(Out(".bashrc")));
    EXPECT_EQ(oldBefore, ShownAttributes(Out("old")));
    for (const char* made : {"made", "later"}) {
        SCOPED_TRACE(made);
        EXPECT_TRUE(Os::DirectoryExists(Out(made)));
        EXPECT_NE(0, ShownAttributes(Out(made))) << "the entry's attributes are applied";
        Os::FileSetAttr(Out(made), Os::faDirectory);
    }
    EXPECT_EQ(std::vector<Skip>{Skip(skipCannotCreate, Out(".bashrc"), 6)}, skips);
}

namespace {

struct DeviceCase {
    const char* stored;
    bool refused;
    bool utf8 = false; // stored with the UTF-8 flag (bit 11)
};

// The names Windows opens as devices in every folder, whatever follows a
// dot and in any letter case; and names that only look like them.
const DeviceCase DeviceCases[] = {
    {"CON", true},
    {"con.txt", true},
    {"sub/NUL.tar.gz", true},
    {"Aux", true},
    {"prn.doc", true},
    {"COM1", true},
    {"com9.log", true},
    {"LPT1.txt", true},
    {"lpt9", true},
    {"CONIN$", true},
    {"conout$.txt", true},
    {"nul .txt", true},
    {"a/CON/x.txt", true},
    {"lpt1/", true},
    {"CONSOLE.txt", false},
    {"COM10.txt", false},
    {"LPT.txt", false},
    {"NULL", false},
    {"xcon.txt", false},
    {"con_x.txt", false},
    {"a.con", false},
    {"COM0", true},
    {"lpt0.txt", true},
    {"CLOCK$", true},
    {"clock$.dat", true},
    {"COM\xc2\xb9.txt", true, true},
    {"LPT\xc2\xb3", true, true},
};

class DeviceNames : public ExtractMemberTest, public testing::WithParamInterface<DeviceCase> {};

} // namespace

// Refused before anything is opened: Windows would ask whether to replace
// the device (it "exists") and then write to it. The same rule natively, so
// that an archive behaves alike on both.
TEST_P(DeviceNames, AreRefusedAsUnsafeOnEveryPlatform) {
    const DeviceCase& c = GetParam();
    ZipBuilder b;
    const bool folder = std::string(c.stored).back() == '/';
    ZipMember m;
    m.name = c.stored;
    m.data = folder ? "" : "x";
    m.method = 0;
    m.flags = c.utf8 ? 0x800 : 0;
    b.Add(m);

    const int32_t written = Run(b);

    std::string stored = c.stored;
    std::replace(stored.begin(), stored.end(), '/', '\\');
    if (c.refused) {
        EXPECT_EQ(0, written);
        // A UTF-8 name reaches Windows in its code page.
        ASSERT_EQ(1u, skips.size());
        if (c.utf8)
            stored = std::get<1>(skips[0]);
        EXPECT_EQ(std::vector<Skip>{Skip(skipCannotCreate, stored, 0)}, skips);
        EXPECT_TRUE(Tree(dest).empty());
    } else {
        EXPECT_EQ(1, written);
        EXPECT_TRUE(skips.empty());
        EXPECT_EQ("x", ReadFileBytes(Out(stored)));
    }
}

INSTANTIATE_TEST_SUITE_P(ExtractMember, DeviceNames, testing::ValuesIn(DeviceCases),
                         [](const testing::TestParamInfo<DeviceCase>& info) {
                             std::string n = Format("n%d_", {int(info.index)});
                             for (const char* p = info.param.stored; *p; ++p)
                                 n += isalnum(uint8_t(*p)) ? *p : '_';
                             return n;
                         });

// A member that replaces a file is written beside it and takes its place only
// once it passed its check: a failed check, a run ended by broken data or a
// refused read-only file leave the old file as it was, and nothing else.
TEST_F(ExtractMemberTest, FailedMemberLeavesTheFileItWasToReplace) {
    const std::string zeros(100000, '\0');
    const std::string stream = RawDeflate(zeros);
    struct Case {
        const char* label;
        bool readOnly;
        ZipMember member;
        bool endsRun;
    };
    ZipMember badStored;
    badStored.data = "new";
    badStored.method = 0;
    badStored.crc = ZlibCrc("other");
    ZipMember badDeflated = badStored;
    badDeflated.method = 8;
    badDeflated.externalAttributes = 0x21; // read-only once written
    ZipMember broken;
    broken.data = stream.substr(0, stream.size() - 4); // no end of the stream
    broken.raw = true;
    broken.crc = ZlibCrc(zeros);
    broken.uncompressedSize = int64_t(zeros.size());
    const Case cases[] = {
        {"bad stored", false, badStored, false},
        {"bad deflated, read-only", false, badDeflated, false},
        {"bad, over a read-only file", true, badStored, false},
        {"run ended by broken data", false, broken, true},
    };
    z.OverwriteMode = Always;
    z.ReplaceReadOnly = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RemoveTree(dest);
        badCrcs.clear();
        const uint32_t oldTime = Dos(2001, 2, 3, 4, 5, 6);
        Existing("keep\\x.txt", oldTime);
        if (c.readOnly) {
            ASSERT_TRUE(Os::FileSetAttr(Out("keep\\x.txt"), Os::faReadOnly | Os::faArchive));
        }
        ZipMember m = c.member;
        m.name = "keep/x.txt";
        ZipBuilder b;
        b.Add(m);

        if (c.endsRun) {
            EXPECT_ANY_THROW(Run(b));
        } else {
            EXPECT_EQ(0, Run(b));
            EXPECT_EQ(1u, badCrcs.size());
        }

        EXPECT_EQ("old", ReadFileBytes(Out("keep\\x.txt")));
        EXPECT_EQ(int64_t(oldTime), Os::FileAge(Out("keep\\x.txt")));
        EXPECT_EQ(c.readOnly ? Os::faReadOnly : 0,
                  Os::FileGetAttr(Out("keep\\x.txt")) & Os::faReadOnly);
        EXPECT_EQ((std::set<std::string>{"keep\\", "keep\\x.txt"}), Tree(dest));
        Os::FileSetAttr(Out("keep\\x.txt"), Os::faArchive);
    }
}

// The name beside the replaced file is one nothing has: taken names, a
// leftover of an interrupted run among them, are passed over and kept.
TEST_F(ExtractMemberTest, ReplacementPassesOverTakenTemporaryNames) {
    z.OverwriteMode = Always;
    Existing("x.txt");
    WriteFileBytes(Out("~qb1.tmp"), "leftover");
    MakeDirs(dest, "~qb2.tmp");
    ZipBuilder b;
    b.AddStored("x.txt", "new");
    EXPECT_EQ(1, Run(b));
    EXPECT_EQ("new", ReadFileBytes(Out("x.txt")));
    EXPECT_EQ("leftover", ReadFileBytes(Out("~qb1.tmp")));
    EXPECT_EQ((std::set<std::string>{"x.txt", "~qb1.tmp", "~qb2.tmp\\"}), Tree(dest));
}

// A new file that fails its check goes, also when its stored attributes made
// it read-only: it must not stay behind looking extracted.
TEST_F(ExtractMemberTest, FailedNewMemberGoesWhateverItsAttributes) {
    for (uint32_t attributes : {0x20u, 0x21u}) {
        SCOPED_TRACE(attributes);
        badCrcs.clear();
        ZipMember m;
        m.name = Format("a%d.txt", {int(attributes)});
        m.data = "data";
        m.crc = ZlibCrc("else");
        m.externalAttributes = attributes;
        ZipBuilder b;
        b.Add(m);

        EXPECT_EQ(0, Run(b));
        EXPECT_EQ(1u, badCrcs.size());
        EXPECT_FALSE(Os::FileExists(Out(m.name)));
    }
}

// Replacing a file replaces the name, not what a second link to the same
// file holds: a hard link in the destination does not carry the member out.
TEST_F(ExtractMemberTest, ReplacingAHardLinkedFileLeavesItsOtherName) {
    WriteFileBytes(dir.File("outside.txt"), "outside");
    Os::CreateDir(dest);
#ifdef _WIN32
    ASSERT_TRUE(CreateHardLinkA(Out("h.txt").c_str(), dir.File("outside.txt").c_str(), nullptr));
#else
    std::string from = dir.File("outside.txt"), to = Out("h.txt");
    std::replace(from.begin(), from.end(), '\\', '/');
    std::replace(to.begin(), to.end(), '\\', '/');
    ASSERT_EQ(0, link(from.c_str(), to.c_str()));
#endif
    ZipMember m;
    m.name = "h.txt";
    m.data = "member";
    m.externalAttributes = 0x21; // the new file is read-only when it takes the name
    ZipBuilder b;
    b.Add(m);
    z.OverwriteMode = Always;

    EXPECT_EQ(1, Run(b));
    EXPECT_EQ("member", ReadFileBytes(Out("h.txt")));
    EXPECT_EQ(Os::faReadOnly, Os::FileGetAttr(Out("h.txt")) & Os::faReadOnly);
    EXPECT_EQ(0, Os::FileGetAttr(dir.File("outside.txt")) & Os::faReadOnly);
    EXPECT_EQ("outside", ReadFileBytes(dir.File("outside.txt")));
    EXPECT_EQ((std::set<std::string>{"h.txt"}), Tree(dest));
}

#ifndef _WIN32
namespace {

std::string NativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(NativePath(path).c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

} // namespace

// Links already in the destination are not followed: not by the folders of a
// member, not by a folder entry's mode, not by the file itself. Such members
// are skipped as not creatable; the link and what it points to stay.
TEST_F(ExtractMemberTest, LinksInTheDestinationAreNotFollowed) {
    const std::string elsewhere = dir.File("elsewhere");
    MakeDirs(elsewhere, "");
    WriteFileBytes(elsewhere + "\\keep.txt", "outside");
    const mode_t modeBefore = ModeOf(elsewhere);
    Os::CreateDir(dest);
    ASSERT_EQ(0, symlink(NativePath(elsewhere).c_str(), NativePath(Out("cfg")).c_str()));
    ASSERT_EQ(0, symlink(NativePath(elsewhere + "\\keep.txt").c_str(),
                         NativePath(Out("note.txt")).c_str()));
    ASSERT_EQ(0, symlink(NativePath(elsewhere + "\\gone.txt").c_str(),
                         NativePath(Out("gone.txt")).c_str()));
    ZipBuilder b;
    b.AddStored("cfg/planted.txt", "planted");
    b.AddStored("cfg/sub/deeper.txt", "deeper");
    b.Add(ModedFolder("cfg/./"));
    b.Add(ModedFolder("cfg/made/"));
    b.AddStored("note.txt", "through the link");
    b.AddStored("gone.txt", "through a link to nothing");
    b.AddStored("fine.txt", "fine");
    z.OverwriteMode = Always;

    EXPECT_EQ(1, Run(b));

    EXPECT_EQ((std::vector<Skip>{Skip(skipCannotCreate, Out("cfg\\planted.txt"), 0),
                                 Skip(skipCannotCreate, Out("cfg\\sub\\deeper.txt"), 1),
                                 Skip(skipCannotCreate, Out("cfg\\."), 2),
                                 Skip(skipCannotCreate, Out("cfg\\made"), 3),
                                 Skip(skipCannotCreate, Out("note.txt"), 4),
                                 Skip(skipCannotCreate, Out("gone.txt"), 5)}),
              skips);
    EXPECT_EQ((std::set<std::string>{"keep.txt"}), Tree(elsewhere));
    EXPECT_EQ("outside", ReadFileBytes(elsewhere + "\\keep.txt"));
    EXPECT_EQ(modeBefore, ModeOf(elsewhere));
    EXPECT_EQ(Os::faReparsePoint, Os::FileGetAttr(Out("cfg")) & Os::faReparsePoint);
    EXPECT_EQ(Os::faReparsePoint, Os::FileGetAttr(Out("note.txt")) & Os::faReparsePoint);
    EXPECT_EQ("fine", ReadFileBytes(Out("fine.txt")));
}
#endif
