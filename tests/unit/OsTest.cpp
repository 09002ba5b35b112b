// The OS seam against real files in a scratch folder. The same tests run on
// both backends; the few that depend on one system are guarded.
#ifdef _WIN32
#include <windows.h> // first: base/Os.h takes back the names it maps onto ...A functions
#else
#include <unistd.h>
#endif

#include "TestSupport.h"

#include "base/Os.h"

#include <map>
#include <string>
#include <vector>

namespace {

// A local MS-DOS date/time from its fields (seconds are stored halved).
uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
    // Packs year, month, day, hour, minute and halved second from the top bits down. Dos(2021, 7,
    // 15, 13, 45, 30) gives $52EF6DAF: year 41, then 7, 15, 13, 45 and 15. Nothing is checked
    // here, so impossible dates can be built for the tests that need them; an odd second loses its
    // last unit.
    return (uint32_t(year - 1980) << 25) | (uint32_t(month) << 21) | (uint32_t(day) << 16) |
           (uint32_t(hour) << 11) | (uint32_t(minute) << 5) | uint32_t(second / 2);
}

// Closes a seam handle on every way out of a test.
class Handle {
public:
    // Takes the handle over, a failed one included, so a test can wrap the result of an open
    // directly and ask Valid() afterwards.
    explicit Handle(Os::FileHandle h) : FHandle(h) {}
    ~Handle() { Os::FileClose(FHandle); }
    // Not copyable, because two copies would close the same handle.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Lends the handle for a call; it stays with this object and ends with it.
    Os::FileHandle Get() const { return FHandle; }
    bool Valid() const { return FHandle != Os::InvalidHandle; }

private:
    Os::FileHandle FHandle;
};

// A single read of up to 64 bytes from the current position, enough for the short contents used
// here; anything longer would be cut. A failed read gives a marker text, so the comparison in the
// test shows what happened.
std::string ReadAll(Os::FileHandle h) {
    char buf[64];
    int32_t n = Os::FileRead(h, buf, sizeof buf);
    return n < 0 ? std::string("<read failed>") : std::string(buf, size_t(n));
}

// Entries of a folder by name, "." and ".." left out.
std::map<std::string, Os::DirEntry> Entries(const std::string& path) {
    std::vector<Os::DirEntry> list;
    // EXPECT, since ASSERT cannot be used in a function that returns a value. After a failure the
    // map is what was listed, normally empty, and the size check in the test stops it.
    EXPECT_TRUE(Os::ListFolder(path, list)) << path;
    std::map<std::string, Os::DirEntry> byName;
    for (const Os::DirEntry& e : list)
        if (e.name != "." && e.name != "..")
            byName.emplace(e.name, e);
    return byName;
}

} // namespace

TEST(OsFile, CreateWriteSeekReadTruncateRoundTrip) {
    ScratchDir dir;
    std::string path = dir.File("data.bin");
    {
        // The inner scope closes this handle before the file is opened again by name. On Windows a
        // created file is shared with nobody, so the second open would otherwise fail.
        Handle f(Os::FileCreate(path));
        ASSERT_TRUE(f.Valid()) << Os::LastError();
        ASSERT_EQ(11, Os::FileWrite(f.Get(), "hello world", 11));
        EXPECT_TRUE(Os::FileFlush(f.Get()));
        // Origins are 0 for the start, 1 for the current position and 2 for the end. Moving by 0
        // from the current position just reports it, here 11 after the write.
        EXPECT_EQ(11, Os::FileSeek(f.Get(), 0, 1));
        // 5 back from the end at 11 is 6, where "world" begins. Reading it brings the position to
        // 11 again, so 7 back from there gives 4 in the seek that follows.
        EXPECT_EQ(6, Os::FileSeek(f.Get(), -5, 2));
        EXPECT_EQ("world", ReadAll(f.Get()));
        EXPECT_EQ(0, Os::FileRead(f.Get(), nullptr, 0));
        EXPECT_EQ(4, Os::FileSeek(f.Get(), -7, 1));
        EXPECT_EQ(5, Os::FileSeek(f.Get(), 5, 0));
        // Cuts at the current position, which the seek before set to 5, and so keeps "hello".
        EXPECT_TRUE(Os::FileTruncate(f.Get()));
    }
    Handle f(Os::FileOpen(path, Os::fmOpenRead | Os::fmShareDenyWrite));
    ASSERT_TRUE(f.Valid()) << Os::LastError();
    EXPECT_EQ(5, Os::FileSeek(f.Get(), 0, 2));
    EXPECT_EQ(0, Os::FileSeek(f.Get(), 0, 0));
    EXPECT_EQ("hello", ReadAll(f.Get()));
    EXPECT_EQ(0, Os::FileRead(f.Get(), nullptr, 0)) << "at the end a read gives nothing";

    // FileCreate on an existing file cuts it to length 0.
    Handle again(Os::FileCreate(dir.File("data2.bin")));
    ASSERT_TRUE(again.Valid());
    ASSERT_EQ(3, Os::FileWrite(again.Get(), "abc", 3));
    Os::FileClose(again.Get());
    Handle cut(Os::FileCreate(dir.File("data2.bin")));
    ASSERT_TRUE(cut.Valid());
    // Seeking to the end gives the length: 0, although three bytes were written before the second
    // FileCreate.
    EXPECT_EQ(0, Os::FileSeek(cut.Get(), 0, 2));
}

TEST(OsFile, SeekBeforeTheStartFailsAndKeepsThePosition) {
    struct Case {
        int64_t offset;
        int origin;
    };
    // With ten bytes and the position at 3, the first three cases all aim at -1: 0 - 1, 3 - 4 and
    // 10 - 11. The last offset has 32 zero bits at its low end, so cutting it to 32 bits would
    // turn it into a valid seek to the end.
    const Case cases[] = {{-1, 0}, {-4, 1}, {-11, 2}, {INT64_MIN / 2, 2}};
    ScratchDir dir;
    Handle f(Os::FileCreate(dir.File("seek.bin")));
    ASSERT_TRUE(f.Valid());
    ASSERT_EQ(10, Os::FileWrite(f.Get(), "0123456789", 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " origin " << c.origin);
        ASSERT_EQ(3, Os::FileSeek(f.Get(), 3, 0));
        // Clears the code, so the one checked below must come from this seek and not from an
        // earlier call.
        Os::SetLastError(0);
        EXPECT_EQ(-1, Os::FileSeek(f.Get(), c.offset, c.origin));
        EXPECT_EQ(uint32_t(Os::errNegativeSeek), Os::LastError());
        // A move by 0 shows that the refused seek left the position at 3.
        EXPECT_EQ(3, Os::FileSeek(f.Get(), 0, 1));
    }
}

TEST(OsFile, OpenFailuresCarryTheSystemCode) {
    ScratchDir dir;
    ASSERT_TRUE(Os::CreateDir(dir.File("folder")));
    struct Case {
        const char* name;
        uint32_t mode;
        uint32_t error;
    };
    // A folder gives access denied for both modes. On POSIX opening a folder for reading succeeds
    // by itself, so that backend has to turn it down to agree with Windows.
    const Case cases[] = {
        {"missing.txt", Os::fmOpenRead, Os::errFileNotFound},
        {"missing.txt", Os::fmOpenReadWrite | Os::fmShareExclusive, Os::errFileNotFound},
        {"folder", Os::fmOpenRead, Os::errAccessDenied},
        {"folder", Os::fmOpenWrite, Os::errAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " mode " << c.mode);
        Os::SetLastError(0);
        EXPECT_EQ(Os::InvalidHandle, Os::FileOpen(dir.File(c.name), c.mode));
        EXPECT_EQ(c.error, Os::LastError());
    }
    // These two report failure by -1 in the result, not by InvalidHandle.
    EXPECT_EQ(-1, Os::FileAge(dir.File("missing.txt")));
    EXPECT_EQ(-1, Os::FileGetAttr(dir.File("missing.txt")));
}

TEST(OsFile, ReadOnlyBlocksWritingAndDeletingUntilCleared) {
    ScratchDir dir;
    std::string path = dir.File("locked.txt");
    WriteFileBytes(path, "keep");
    ASSERT_TRUE(Os::FileSetAttr(path, Os::faReadOnly));
    // Masked, because the system may report further attributes along with this one.
    EXPECT_EQ(Os::faReadOnly, Os::FileGetAttr(path) & Os::faReadOnly);

    {
        // FileCreate would cut an existing file to length 0, so here it has to be refused before
        // it touches the content. The check for "keep" further down depends on that.
        Os::SetLastError(0);
        Handle c(Os::FileCreate(path));
        EXPECT_FALSE(c.Valid());
        EXPECT_EQ(uint32_t(Os::errAccessDenied), Os::LastError());
    }
    for (uint32_t mode : {Os::fmOpenWrite, Os::fmOpenReadWrite}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Os::SetLastError(0);
        Handle w(Os::FileOpen(path, mode));
        EXPECT_FALSE(w.Valid());
        EXPECT_EQ(uint32_t(Os::errAccessDenied), Os::LastError());
    }
    Os::SetLastError(0);
    // On POSIX the right to delete comes from the folder, not from the file, so the file's
    // read-only state has to be looked at separately to get the same refusal.
    EXPECT_FALSE(Os::DeleteFile(path));
    EXPECT_EQ(uint32_t(Os::errAccessDenied), Os::LastError());
    EXPECT_EQ("keep", ReadFileBytes(path)) << "reading is still allowed, the content untouched";

    // The attributes given replace the old set: naming just faArchive takes faReadOnly away.
    ASSERT_TRUE(Os::FileSetAttr(path, Os::faArchive));
    EXPECT_EQ(0, Os::FileGetAttr(path) & Os::faReadOnly);
    {
        // Closed by its own scope before the file is created anew and deleted; on Windows an open
        // handle could block both.
        Handle w(Os::FileOpen(path, Os::fmOpenWrite));
        EXPECT_TRUE(w.Valid()) << Os::LastError();
    }
    {
        Handle c(Os::FileCreate(path));
        EXPECT_TRUE(c.Valid()) << Os::LastError();
    }
    EXPECT_TRUE(Os::DeleteFile(path)) << Os::LastError();
    EXPECT_FALSE(Os::FileExists(path));
}

// A ZIP entry made on Unix carries its mode in the high word and DOS attributes
// in the low one; in these cases both say the same, so both systems agree.
TEST(OsFile, UnixModeAttributesAreAccepted) {
    struct Case {
        uint32_t attributes;
        bool readOnly;
    };
    // The modes are octal. 0100444 is a regular file readable by all, $8124, which the shift turns
    // into $81240000 with the DOS bits below it. Only the first case lacks the owner's write bit,
    // and only it has faReadOnly.
    const Case cases[] = {
        {(0100444u << 16) | Os::faReadOnly | Os::faArchive, true},
        {(0100644u << 16) | Os::faArchive, false},
        {(0104755u << 16) | Os::faArchive, false}, // setuid is never applied, the rest is
    };
    ScratchDir dir;
    std::string path = dir.File("unix.txt");
    WriteFileBytes(path, "u");
    // The cases share one file and run in order. The second has to clear the read-only state left
    // by the first, so it tests more than a new file would.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "attributes $" << c.attributes);
        ASSERT_TRUE(Os::FileSetAttr(path, c.attributes, true)) << Os::LastError();
        EXPECT_EQ(c.readOnly, (Os::FileGetAttr(path) & Os::faReadOnly) != 0);
    }
}

TEST(OsFile, RenameReplacesTheDestination) {
    ScratchDir dir;
    WriteFileBytes(dir.File("from.txt"), "new");
    WriteFileBytes(dir.File("to.txt"), "old");
    // POSIX rename replaces an existing file, while the plain Windows MoveFile refuses to. The
    // seam promises replacement on both.
    ASSERT_TRUE(Os::RenameFile(dir.File("from.txt"), dir.File("to.txt"))) << Os::LastError();
    EXPECT_FALSE(Os::FileExists(dir.File("from.txt")));
    EXPECT_EQ("new", ReadFileBytes(dir.File("to.txt")));
}

#ifdef _WIN32
// POSIX has no sharing modes; on Windows the second open meets the first one's sharing.
TEST(OsFile, SharingModesDecideASecondOpen) {
    struct Case {
        // Windows compares both ways: the second open's access with what the first one shares, and
        // the first one's access with what the second shares. That is why most second modes carry
        // fmShareDenyNone, which leaves the decision to the first.
        uint32_t first;
        uint32_t second;
        bool opens;
    };
    const Case cases[] = {
        {Os::fmOpenRead | Os::fmShareExclusive, Os::fmOpenRead, false},
        {Os::fmOpenRead | Os::fmShareDenyWrite, Os::fmOpenRead | Os::fmShareDenyNone, true},
        {Os::fmOpenRead | Os::fmShareDenyWrite, Os::fmOpenWrite | Os::fmShareDenyNone, false},
        {Os::fmOpenWrite | Os::fmShareDenyRead, Os::fmOpenRead | Os::fmShareDenyNone, false},
        {Os::fmOpenWrite | Os::fmShareDenyRead, Os::fmOpenWrite | Os::fmShareDenyNone, true},
        {Os::fmOpenReadWrite | Os::fmShareDenyNone, Os::fmOpenReadWrite | Os::fmShareDenyNone,
         true},
        {Os::fmOpenRead, Os::fmOpenReadWrite, true}, // compatibility mode locks nobody out
    };
    ScratchDir dir;
    std::string path = dir.File("shared.txt");
    WriteFileBytes(path, "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "first $" << c.first << " second $" << c.second);
        // Both handles close at the end of each round, so one case's sharing does not carry over
        // into the next. The first open has nothing to compete with and must succeed.
        Handle first(Os::FileOpen(path, c.first));
        ASSERT_TRUE(first.Valid()) << Os::LastError();
        Handle second(Os::FileOpen(path, c.second));
        EXPECT_EQ(c.opens, second.Valid());
        // The code is looked at only after a refusal; a successful open need not leave a
        // meaningful one.
        if (!c.opens) {
            EXPECT_EQ(uint32_t(Os::errSharingViolation), Os::LastError());
        }
    }
    Handle created(Os::FileCreate(path));
    ASSERT_TRUE(created.Valid());
    Handle reader(Os::FileOpen(path, Os::fmOpenRead | Os::fmShareDenyNone));
    EXPECT_FALSE(reader.Valid()) << "a created file is shared with nobody";
}
#endif

TEST(OsDates, SetDateReadsBackTheSameDosValue) {
    // Summer and winter are both here because local time may differ from UTC by another amount in
    // each. Using today's offset for both would shift one of them by an hour where clocks change.
    // Seconds are even, as a DOS time cannot hold odd ones.
    const uint32_t cases[] = {
        Dos(2021, 7, 15, 13, 45, 30), // summer
        Dos(2020, 1, 2, 8, 10, 20),   // winter
        Dos(2024, 2, 29, 23, 59, 58), // leap day, last second a DOS time can hold
    };
    ScratchDir dir;
    std::string path = dir.File("dated.txt");
    WriteFileBytes(path, "x");
    for (uint32_t dos : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "dos $" << dos);
        {
            // The date is set and read through the handle, then the handle is closed before
            // FileAge asks by name. So the value has to survive the close as well.
            Handle f(Os::FileOpen(path, Os::fmOpenReadWrite));
            ASSERT_TRUE(f.Valid());
            ASSERT_TRUE(Os::FileSetDate(f.Get(), dos)) << Os::LastError();
            EXPECT_EQ(dos, Os::FileGetDate(f.Get()));
        }
        // Widened to a signed 64-bit value because FileAge uses -1 for failure; a DOS date from
        // 2044 on sets the top bit and would be negative in 32 bits.
        EXPECT_EQ(int64_t(dos), Os::FileAge(path));
    }
}

TEST(OsDates, ImpossibleDateIsRefusedAndChangesNothing) {
    // Each wrong value still fits its bit field, so it reaches the seam unchanged: month 13 in
    // four bits, hour 24 in five, and second 60 as 30 in five. A conversion through mktime would
    // carry such values over, making 30 February 2021 into 2 March, so they have to be refused
    // beforehand.
    const uint32_t cases[] = {
        Dos(2021, 2, 30, 12, 0, 0),  // 30 February
        Dos(2021, 2, 29, 12, 0, 0),  // 29 February outside a leap year
        Dos(2021, 4, 31, 12, 0, 0),  // 31 April
        Dos(2021, 13, 1, 12, 0, 0),  // month 13
        Dos(2021, 0, 1, 12, 0, 0),   // month 0
        Dos(2021, 5, 0, 12, 0, 0),   // day 0
        Dos(2021, 5, 1, 24, 0, 0),   // hour 24
        Dos(2021, 5, 1, 12, 60, 0),  // minute 60
        Dos(2021, 5, 1, 12, 59, 60), // second 60
    };
    // A valid date set first, so that after each refusal there is a known value to compare with.
    const uint32_t good = Dos(2019, 6, 1, 10, 0, 0);
    ScratchDir dir;
    WriteFileBytes(dir.File("dated.txt"), "x");
    Handle f(Os::FileOpen(dir.File("dated.txt"), Os::fmOpenReadWrite));
    ASSERT_TRUE(f.Valid());
    ASSERT_TRUE(Os::FileSetDate(f.Get(), good));
    for (uint32_t dos : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "dos $" << dos);
        EXPECT_FALSE(Os::FileSetDate(f.Get(), dos));
        EXPECT_EQ(uint32_t(Os::errInvalidParameter), Os::LastError());
        EXPECT_EQ(good, Os::FileGetDate(f.Get()));
    }
}

TEST(OsFolders, ListFolderTellsFilesFromFolders) {
    ScratchDir dir;
    WriteFileBytes(dir.File("a.txt"), "a");
    WriteFileBytes(dir.File("b.bin"), "");
    ASSERT_TRUE(Os::CreateDir(dir.File("sub")));
    // Lies one level down and must not be listed: three entries are expected, not four.
    WriteFileBytes(dir.File("sub\\inner.txt"), "i");
    // The same folder with and without a backslash at its end has to give the same list.
    for (const std::string& path : {dir.Path(), dir.Path() + "\\"}) {
        SCOPED_TRACE(path);
        std::map<std::string, Os::DirEntry> entries = Entries(path);
        ASSERT_EQ(3u, entries.size());
        EXPECT_FALSE(entries.at("a.txt").isDirectory);
        EXPECT_FALSE(entries.at("b.bin").isDirectory);
        EXPECT_TRUE(entries.at("sub").isDirectory);
        for (const auto& e : entries)
            EXPECT_FALSE(e.second.isLink) << e.first;
    }
    // A folder that does not exist gives false and leaves the list empty, so a caller can tell it
    // from an empty folder by the result alone.
    std::vector<Os::DirEntry> none;
    EXPECT_FALSE(Os::ListFolder(dir.File("missing"), none));
    EXPECT_TRUE(none.empty());
}

TEST(OsFolders, CreateAndRemoveDir) {
    ScratchDir dir;
    std::string sub = dir.File("sub");
    ASSERT_TRUE(Os::CreateDir(sub)) << Os::LastError();
    EXPECT_TRUE(Os::DirectoryExists(sub));
    // Creating a folder that is already there is an error, not a silent success; callers who don't
    // mind have to check for errAlreadyExists.
    EXPECT_FALSE(Os::CreateDir(sub));
    EXPECT_EQ(uint32_t(Os::errAlreadyExists), Os::LastError());

    WriteFileBytes(sub + "\\f.txt", "f");
    EXPECT_FALSE(Os::RemoveDir(sub)) << "a folder with a file in it stays";
    EXPECT_EQ(uint32_t(Os::errDirNotEmpty), Os::LastError());
    EXPECT_TRUE(Os::FileExists(sub + "\\f.txt"));

    // The folder has to be emptied by the caller first, as RemoveDir does not delete what is
    // inside.
    ASSERT_TRUE(Os::DeleteFile(sub + "\\f.txt"));
    EXPECT_TRUE(Os::RemoveDir(sub)) << Os::LastError();
    EXPECT_FALSE(Os::DirectoryExists(sub));
}

TEST(OsFolders, ExistenceTellsFilesFromFolders) {
    ScratchDir dir;
    std::string file = dir.File("f.txt"), folder = dir.File("d");
    WriteFileBytes(file, "f");
    ASSERT_TRUE(Os::CreateDir(folder));
    EXPECT_TRUE(Os::FileExists(file));
    EXPECT_FALSE(Os::DirectoryExists(file));
    EXPECT_FALSE(Os::FileExists(folder));
    EXPECT_TRUE(Os::DirectoryExists(folder));
    // FileAge gives -1 for a folder just as for a name that does not exist. FileGetAttr does
    // answer for folders, so that is the call that tells the two apart.
    EXPECT_EQ(-1, Os::FileAge(folder)) << "a folder has no file age";
    EXPECT_EQ(Os::faDirectory, Os::FileGetAttr(folder) & Os::faDirectory);
    EXPECT_EQ(0, Os::FileGetAttr(file) & Os::faDirectory);
    EXPECT_FALSE(Os::FileExists(dir.File("missing")));
    EXPECT_FALSE(Os::DirectoryExists(dir.File("missing")));
}

TEST(OsFolders, RelativePathsFollowTheCurrentDir) {
    ScratchDir dir;
    // The current folder belongs to the whole process, so it has to be put back for the tests that
    // follow.
    std::string before = Os::GetCurrentDir();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(Os::SetCurrentDir(dir.Path())) << Os::LastError();
    WriteFileBytes("relative.txt", "r");
    // Kept in a variable and checked after the folder is restored, so the way back does not depend
    // on the result.
    bool found = Os::FileExists(dir.File("relative.txt"));
    ASSERT_TRUE(Os::SetCurrentDir(before));
    EXPECT_TRUE(found);
    EXPECT_EQ(before, Os::GetCurrentDir());
    EXPECT_FALSE(Os::SetCurrentDir(dir.File("missing")));
}

// Neither path is compared with a fixed text, as both depend on the machine; they just have to
// lead to something of the right kind. The module is the running test program.
TEST(OsPlaces, TempFolderAndModuleExist) {
    EXPECT_TRUE(Os::DirectoryExists(Os::TempFolder())) << Os::TempFolder();
    EXPECT_TRUE(Os::FileExists(Os::ModuleFileName())) << Os::ModuleFileName();
}

TEST(OsText, OemNamesBecomeAnsi) {
#ifdef _WIN32
    // The expected bytes depend on the code pages set in Windows, so on a system with others the
    // test is skipped and not failed.
    if (GetOEMCP() != 437 || GetACP() != 1252)
        GTEST_SKIP() << "the expected bytes are for OEM code page 437 and ANSI code page 1252";
#endif
    struct Case {
        const char* oem;
        const char* ansi;
    };
    // Byte 81 is a small u with diaeresis in code page 437: FC in 1252, C3 BC in UTF-8, which is
    // what the POSIX backend gives as "ANSI". Literals such as "\x8E" "b" are split because b is a
    // hex digit and would otherwise be read as part of the escape.
    const Case cases[] = {
#ifdef _WIN32
        {"A", "A"},
        {"\x81", "\xFC"},
        {"\x8E"
         "b\x99",
         "\xC4"
         "b\xD6"},
        {"\xE1", "\xDF"},
#else
        {"A", "A"},
        {"\x81", "\xC3\xBC"},
        {"\x8E"
         "b\x99",
         "\xC3\x84"
         "b\xC3\x96"},
        {"\xE1", "\xC3\x9F"},
#endif
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oem);
        EXPECT_EQ(std::string(c.ansi), Os::OemToAnsi(c.oem));
    }
#ifdef _WIN32
    EXPECT_EQ("\xFC"
              "ber",
              Os::Utf8ToAnsi("\xC3\xBC"
                             "ber"));
#else
    // Here "ANSI" text is UTF-8 already, so the bytes come back unchanged.
    EXPECT_EQ("\xC3\xBC"
              "ber",
              Os::Utf8ToAnsi("\xC3\xBC"
                             "ber"));
#endif
}

TEST(OsText, CompareTextLocaleIgnoresCase) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // "a" before "B" is the telling case: by bytes 61 comes after 42, so a plain comparison would
    // give the opposite sign. A text that is the start of another comes first.
    const Case cases[] = {
        {"readme.TXT", "README.txt", 0},
        {"a", "B", -1},
        {"B", "a", 1},
        {"abc", "abcd", -1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        int r = Os::CompareTextLocale(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since the size of the number means nothing: -5 becomes
        // 0 - 1 = -1.
        EXPECT_EQ(c.sign, (r > 0) - (r < 0));
    }
}

// Puts back a handler that fails the test, as the test entry installs.
class MessageBoxHandlerGuard {
public:
    // A destructor, so the handler is replaced also when an ASSERT leaves the test early. The
    // handler set by the test refers to a local variable and must not stay installed after it.
    // Answering idCancel lets the code that asked go on.
    ~MessageBoxHandlerGuard() {
        Os::SetMessageBoxHandler([](void*, const std::string&, const std::string&, uint32_t) {
            ADD_FAILURE() << "a message box was shown without a test handler";
            return Os::idCancel;
        });
    }
};

TEST(OsInteraction, MessageBoxHandlerAnswersInsteadOfTheSystem) {
    MessageBoxHandlerGuard guard;
    struct Seen {
        void* owner;
        std::string text, caption;
        uint32_t flags;
        int calls;
    };
    Seen seen{nullptr, "", "", 0, 0};
    Os::SetMessageBoxHandler(
        [&seen](void* owner, const std::string& text, const std::string& caption, uint32_t flags) {
            // Overwrites the whole record, with the count taken from the old one first. A second
            // call would show as 2.
            seen = Seen{owner, text, caption, flags, seen.calls + 1};
            return Os::idYes;
        });
    // Its address serves as an owner that can be recognised. The handler compares nothing and
    // never reads through the pointer, so it need not be a window.
    int owner = 0;
    EXPECT_EQ(Os::idYes,
              Os::MessageBox(&owner, "Replace file?", "Quirebook", Os::mbYesNo | Os::mbIconError));
    EXPECT_EQ(1, seen.calls);
    EXPECT_EQ(&owner, seen.owner);
    EXPECT_EQ("Replace file?", seen.text);
    EXPECT_EQ("Quirebook", seen.caption);
    EXPECT_EQ(Os::mbYesNo | Os::mbIconError, seen.flags);
}

TEST(OsInteraction, PumpHandlerRunsInsteadOfTheQueue) {
    int calls = 0;
    Os::SetMessagePumpHandler([&calls] { ++calls; });
    Os::PumpMessages();
    Os::PumpMessages();
    // Null removes the handler, which holds a reference to the local counter. The third pump then
    // goes to the system, so the count stays at 2.
    Os::SetMessagePumpHandler(nullptr);
    Os::PumpMessages();
    EXPECT_EQ(2, calls);
}

#ifdef _WIN32
TEST(OsInteraction, PumpPutsTheQuitMessageBack) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // gives the thread its queue
    // Posted before the quit request. Windows hands out WM_QUIT after the posted messages, so the
    // pump has to deal with this one and then meet the quit.
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 0, 0));
    PostQuitMessage(7);
    Os::PumpMessages();
    // The pump has to leave the quit request for the program's main loop, with its exit code 7.
    // Taking it out here also keeps it from the tests that follow.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(UINT(WM_QUIT), msg.message) << "the other message was dispatched";
    EXPECT_EQ(WPARAM(7), msg.wParam);
    // The queue is empty now: the quit was put back once, not repeated.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}
#else
namespace {
// Path as the POSIX system call sees it.
std::string PosixPath(std::string p) {
    // The seam takes paths with backslashes on both systems, but symlink is called directly here
    // and would treat a backslash as part of a name.
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}
} // namespace

TEST(OsLinks, ListFolderMarksLinksAndDoesNotCallThemFolders) {
    ScratchDir dir;
    WriteFileBytes(dir.File("target.txt"), "t");
    ASSERT_TRUE(Os::CreateDir(dir.File("targetdir")));
    // The target of a link is relative to the folder holding the link, so the bare name is enough
    // and the current folder plays no part.
    ASSERT_EQ(0, symlink("target.txt", PosixPath(dir.File("filelink")).c_str()));
    ASSERT_EQ(0, symlink("targetdir", PosixPath(dir.File("dirlink")).c_str()));
    std::map<std::string, Os::DirEntry> entries = Entries(dir.Path());
    ASSERT_EQ(4u, entries.size());
    EXPECT_TRUE(entries.at("filelink").isLink);
    EXPECT_FALSE(entries.at("filelink").isDirectory);
    EXPECT_TRUE(entries.at("dirlink").isLink);
    // A link to a folder is not reported as a folder, so code that descends into folders by this
    // flag does not follow the link out of the tree.
    EXPECT_FALSE(entries.at("dirlink").isDirectory);
    EXPECT_FALSE(entries.at("targetdir").isLink);
    EXPECT_TRUE(entries.at("targetdir").isDirectory);
}

TEST(OsLinks, RemoveDirOnALinkRemovesTheLinkNotTheTarget) {
    ScratchDir dir;
    ASSERT_TRUE(Os::CreateDir(dir.File("target")));
    WriteFileBytes(dir.File("target\\kept.txt"), "k");
    ASSERT_EQ(0, symlink("target", PosixPath(dir.File("link")).c_str()));
    // The backslash at the end matters: POSIX resolves a path ending in a slash through the link
    // to its target. The seam has to drop it to act on the link itself.
    EXPECT_TRUE(Os::RemoveDir(dir.File("link") + "\\")) << Os::LastError();
    EXPECT_EQ(-1, Os::FileGetAttr(dir.File("link")));
    EXPECT_EQ("k", ReadFileBytes(dir.File("target\\kept.txt")));
}
#endif

TEST(OsEntries, KindsExclusiveCreationAndLocks) {
    ScratchDir dir;
    WriteFileBytes(dir.File("file.txt"), "f");
    ASSERT_TRUE(Os::CreateDir(dir.File("folder")));
    EXPECT_EQ(Os::ekFile, Os::GetEntryKind(dir.File("file.txt")));
    EXPECT_EQ(Os::ekFolder, Os::GetEntryKind(dir.File("folder")));
    EXPECT_EQ(Os::ekFolder, Os::GetEntryKind(dir.File("folder") + "\\"));
    EXPECT_EQ(Os::ekNone, Os::GetEntryKind(dir.File("missing")));
    // RemoveLink refuses an ordinary file and leaves it alone, so it can be called without risk of
    // deleting the content.
    EXPECT_FALSE(Os::RemoveLink(dir.File("file.txt"))) << "no link";
    EXPECT_EQ("f", ReadFileBytes(dir.File("file.txt")));

    for (const char* taken : {"file.txt", "folder"}) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(Os::InvalidHandle, Os::FileCreateNew(dir.File(taken)));
        // FileCreateNew reports errFileExists, for a folder in the way too, whereas CreateDir and
        // AcquireLock report errAlreadyExists. Code that tests for a taken name has to use the
        // right one.
        EXPECT_EQ(uint32_t(Os::errFileExists), Os::LastError());
    }
    EXPECT_EQ("f", ReadFileBytes(dir.File("file.txt")));
    Os::FileHandle created = Os::FileCreateNew(dir.File("new.txt"));
    ASSERT_NE(Os::InvalidHandle, created);
    EXPECT_EQ(3, Os::FileWrite(created, "new", 3));
    Os::FileClose(created);
    EXPECT_EQ("new", ReadFileBytes(dir.File("new.txt")));

    // Locks go by name: a second request for a held name fails at once instead of waiting, and
    // another name is independent of it.
    Os::FileHandle lock = Os::AcquireLock("QbOsTest-lock");
    ASSERT_NE(Os::InvalidHandle, lock);
    EXPECT_EQ(Os::InvalidHandle, Os::AcquireLock("QbOsTest-lock")) << "held, by this process too";
    EXPECT_EQ(uint32_t(Os::errAlreadyExists), Os::LastError());
    Os::FileHandle other = Os::AcquireLock("QbOsTest-other");
    EXPECT_NE(Os::InvalidHandle, other);
    Os::ReleaseLock(lock);
    Os::ReleaseLock(other);
    // Asking for the first name again shows that ReleaseLock really gave it up.
    lock = Os::AcquireLock("QbOsTest-lock");
    EXPECT_NE(Os::InvalidHandle, lock) << "free again once released";
    Os::ReleaseLock(lock);
}

#ifndef _WIN32
TEST(OsEntries, LinksAreToldAndRemovedThemselves) {
    ScratchDir dir;
    WriteFileBytes(dir.File("target.txt"), "t");
    ASSERT_TRUE(Os::CreateDir(dir.File("targetdir")));
    WriteFileBytes(dir.File("targetdir\\kept.txt"), "k");
    const char* links[] = {"filelink", "dirlink", "dangling"};
    ASSERT_EQ(0, symlink("target.txt", PosixPath(dir.File("filelink")).c_str()));
    ASSERT_EQ(0, symlink("targetdir", PosixPath(dir.File("dirlink")).c_str()));
    // Points at a name that does not exist. It still has to be seen as a link, so the kind must be
    // read from the link and not from its target.
    ASSERT_EQ(0, symlink("nothing", PosixPath(dir.File("dangling")).c_str()));
    for (const char* name : links) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Os::ekLink, Os::GetEntryKind(dir.File(name)));
        // A link counts as a taken name, even the dangling one. Following it would create the file
        // "nothing" in the place it points to.
        EXPECT_EQ(Os::InvalidHandle, Os::FileCreateNew(dir.File(name)));
        EXPECT_TRUE(Os::RemoveLink(dir.File(name)));
        EXPECT_EQ(Os::ekNone, Os::GetEntryKind(dir.File(name)));
    }
    EXPECT_EQ("t", ReadFileBytes(dir.File("target.txt")));
    EXPECT_EQ("k", ReadFileBytes(dir.File("targetdir\\kept.txt")));
}
#endif
