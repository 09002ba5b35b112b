// The launcher's plain logic: reading the trailer (a signed book's too), the generator that names
// the temporary files, the copy of the payload with its outcomes, the working folder's creation,
// emptying and removal, and the archive size test.
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "TestSupport.h"

#include "base/Os.h"
#include "base/Strings.h"
#include "launcher/InstanceLock.h"
#include "launcher/Payload.h"
#include "launcher/WorkFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// --- the trailer's place ------------------------------------------------------

TEST(ReadPayloadOffset, ReadsTheLastTenBytesOfTheFile) {
    ScratchDir dir;
    // The last ten bytes are read as one decimal number, so the zero padding drops away:
    // "0000001234" gives 1234. The 3000 bytes before it are neither checked nor compared with the
    // offset.
    std::string path = dir.File("book.exe");
    WriteFileBytes(path, std::string(3000, 'M') + "0000001234");
    EXPECT_EQ(1234, ReadPayloadOffset(path));
    WriteFileBytes(path, "0000000042");
    EXPECT_EQ(42, ReadPayloadOffset(path)) << "exactly ten bytes are a trailer alone";
}

TEST(ReadPayloadOffset, ShortOrMissingFilesRaiseTheRuntimesErrors) {
    ScratchDir dir;
    std::string path = dir.File("short.exe");
    // Nine is one byte short of a trailer. The filler is the digit 7, which would parse as a
    // number, so the error has to come from the length and not from the text.
    for (size_t size : {0u, 1u, 9u}) {
        SCOPED_TRACE(size);
        WriteFileBytes(path, std::string(size, '7'));
        EXPECT_THROW_MSG(ReadPayloadOffset(path), "EInOutError", "I/O error 131");
    }
    // A file that is not there raises the same class as a short one but with another text, so a
    // caller can tell them apart by the message alone.
    EXPECT_THROW_MSG(ReadPayloadOffset(dir.File("missing.exe")), "EInOutError", "File not found");
}

// --- the generator -------------------------------------------------------------

TEST(RandomIndex, TheTwoDrawsOfARunNameOffline0AndOffline3) {
    // RandomState is global and each draw advances it, so the seed must be set first. From 0 the
    // state becomes 0 * 134775813 + 1 = 1, and 1 * 9 has a high half of 0. The second draw steps
    // to 134775814; times 100 that is 13477581400, which holds 2^32 three times, hence index 3.
    RandomState = 0;
    EXPECT_EQ(0, RandomIndex(9));
    EXPECT_EQ(1u, RandomState);
    EXPECT_EQ(3, RandomIndex(100));
    EXPECT_EQ(134775814u, RandomState);
}

// Values worked out by hand from the runtime's generator (state times
// 134775813 plus 1, modulo 2^32; the index is the high half of state times
// range): the wrap of the state, the largest range, the range of one.
TEST(RandomIndex, DrawsOfTheRuntimesGenerator) {
    // The product of state and range needs 64 bits. For state 0x80000000 the step gives
    // 0x80000001, and that times 0x7FFFFFFF is 2^62 - 1, whose high half is 0x3FFFFFFF. For
    // 0xFFFFFFFF the step wraps to 0xF7F77BFC, about 0.969 of 2^32, so a range of 100 gives 96.
    const struct {
        uint32_t state;
        int32_t range;
        uint32_t next;
        int32_t index;
    } cases[] = {
        {0x00000000, 1, 0x00000001, 0},   {0xFFFFFFFF, 100, 0xF7F77BFC, 96},
        {0x12345678, 97, 0xCB5B9059, 77}, {0x80000000, 0x7FFFFFFF, 0x80000001, 0x3FFFFFFF},
        {0xDEADBEEF, 9, 0x5F4FF6AC, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        RandomState = c.state;
        // The draw comes before the look at the state: RandomIndex steps RandomState first and
        // takes the index from the new value.
        EXPECT_EQ(c.index, RandomIndex(c.range));
        EXPECT_EQ(c.next, RandomState);
    }
    // Puts the shared state back to 0, so that the last case's value does not carry over into
    // whatever draws next in this process.
    RandomState = 0;
}

TEST(GetTempFolder, EndsInOneBackslash) {
    std::string folder = GetTempFolder();
    // Has to stop the test when it fails, since the check of the last character but one indexes at
    // size() - 2.
    ASSERT_GE(folder.size(), 2u);
    EXPECT_EQ('\\', folder.back());
    EXPECT_NE('\\', folder[folder.size() - 2]);
    EXPECT_TRUE(Os::DirectoryExists(folder));
}

// --- the player's slot -----------------------------------------------------------

TEST(InstanceLock, EachRunningPlayerTakesTheFirstFreeSlotOfItsFolder) {
    // The locks are declared after the folders and are therefore destroyed before them, giving up
    // their slots while the folders' objects still exist.
    ScratchDir a, b;
    TInstanceLock first, second, third, elsewhere;
    first.Acquire(a.Path() + "\\");
    second.Acquire(a.Path() + "\\");
    EXPECT_EQ(1, first.Slot());
    // The first slot adds nothing to a name; from the second on, the suffix is a dash and the slot
    // number.
    EXPECT_EQ("", first.Suffix());
    EXPECT_EQ(2, second.Slot());
    EXPECT_EQ("-2", second.Suffix());
    // A repeated Acquire on a lock that already holds a slot must not move it, nor take a second
    // slot besides the first.
    second.Acquire(a.Path() + "\\");
    EXPECT_EQ(2, second.Slot()) << "a held slot is kept";
    elsewhere.Acquire(b.Path() + "\\");
    EXPECT_EQ(1, elsewhere.Slot()) << "another temporary folder has slots of its own";

    first.Release();
    // Slot 0 stands for holding none; real slots count from 1.
    EXPECT_EQ(0, first.Slot());
#ifdef _WIN32
    const std::string sameFolder = UpperCase(a.Path()); // letter case does not matter there
#else
    const std::string sameFolder = a.Path() + "\\."; // it does natively: another spelling
#endif
    // At this point slot 1 is free and slot 2 still held. Getting 1 alone would also fit a folder
    // with slots of its own; it is the 3 of the next lock, asked for under the plain spelling,
    // that shows this one was counted in the same folder.
    third.Acquire(sameFolder + "\\");
    EXPECT_EQ(1, third.Slot()) << "the freed slot, whatever the spelling of the path";
    {
        // Slots 1 and 2 are held by third and second, so this lock gets 3. The inner block ends
        // its life, and the destructor frees the slot without a call to Release.
        TInstanceLock fourth;
        fourth.Acquire(a.Path() + "\\");
        EXPECT_EQ(3, fourth.Slot());
    }
    // This lock gave up slot 1 earlier and has no claim to it: third holds 1, second holds 2, so
    // the lowest free slot is 3.
    first.Acquire(a.Path() + "\\");
    EXPECT_EQ(3, first.Slot()) << "freed when its holder went";
}

// Another name of the same folder: its 8.3 short name on Windows, a link to
// it natively. Empty when the system gives none.
std::string OtherSpelling(const std::string& Folder) {
#ifdef _WIN32
    char shortName[MAX_PATH];
    DWORD n = GetShortPathNameA(Folder.c_str(), shortName, sizeof shortName);
    // GetShortPathNameA returns 0 on failure and, when the buffer is too small, the size it would
    // need. Only a value between the two is the length of a name really written, without its
    // terminating zero.
    return n > 0 && n < sizeof shortName ? std::string(shortName, n) : std::string();
#else
    // Two forms of the same path are kept: symlink needs forward slashes, while the caller gets
    // the backslash form that the launcher's functions take.
    std::string link = Folder + " link", native = Folder, nativeLink;
    std::replace(native.begin(), native.end(), '\\', '/');
    nativeLink = native + " link";
    return symlink(native.c_str(), nativeLink.c_str()) == 0 ? link : std::string();
#endif
}

// Two players given one temporary folder by two names (a drive alias, the
// short name against the long one, a link) take two slots: the second
// never empties or removes the folder of the first.
TEST(InstanceLock, TwoSpellingsOfOneFolderTakeTwoSlots) {
    ScratchDir dir;
    const std::string folder = dir.File("A Temporary Folder Of Long Name");
    // The folder must exist before the other spelling is asked for, because the short name is
    // looked up on the disk. Its long name with spaces does not fit the 8.3 form, so a short name,
    // where there is one, differs from it.
    ASSERT_TRUE(Os::CreateDir(folder));
    const std::string other = OtherSpelling(folder);
    ASSERT_FALSE(other.empty());
    // Compared in upper case because a difference in letter case alone does not make another slot
    // folder on Windows; the two names must differ by more than that for the test to mean
    // anything.
    ASSERT_NE(UpperCase(folder), UpperCase(other));
    TInstanceLock first, second;
    first.Acquire(folder + "\\");
    second.Acquire(other + "\\");
    EXPECT_EQ(1, first.Slot());
    EXPECT_EQ(2, second.Slot()) << other;
}

// --- the copy ------------------------------------------------------------------

// An executable image, a payload and a trailer, written to a scratch folder.
struct BookFile {
    // Must stay the first member: source and target are initialised from it, and members are
    // initialised in the order of their declaration.
    ScratchDir dir;
    std::string source = dir.File("book.exe");
    std::string target = dir.File("offline0.zip");
    std::vector<std::string> messages;
    // The sink captures this, so it writes to the messages of the object it was made in. A copied
    // BookFile would still report into the original.
    TMessageSink sink = [this](const std::string& text) { messages.push_back(text); };

    void Write(const std::string& image, const std::string& payload, const std::string& trailer) {
        WriteFileBytes(source, image + payload + trailer);
    }
    // Pads to the ten characters of a trailer: 5000 becomes "0000005000". The number must not have
    // more than ten characters, since the unsigned subtraction would wrap round and ask for a huge
    // string.
    static std::string Trailer(int64_t offset) {
        std::string digits = std::to_string(offset);
        return std::string(10 - digits.size(), '0') + digits;
    }
    // Failure messages name the book being read, not the temporary archive, even when it is the
    // archive that could not be written.
    std::string Prefix() const { return "Fail to generate file \"" + source + "\""; }
};

const std::string kImage(5000, 'M');
const std::string kPayload = "PK\x03\x04 the payload bytes, not read by the launcher";

TEST(ExtractPayload, CopiesThePayloadWithoutTheTrailer) {
    BookFile book;
    // The image is 5000 bytes long, so offset 5000 is the first byte of the payload. The copy runs
    // from there to ten bytes before the end of the file.
    book.Write(kImage, kPayload, BookFile::Trailer(int64_t(kImage.size())));
    EXPECT_TRUE(ExtractPayload(book.source, book.target, book.sink));
    EXPECT_TRUE(book.messages.empty());
    EXPECT_EQ(kPayload, ReadFileBytes(book.target));
}

TEST(ExtractPayload, CopiesAPayloadLongerThanTheBuffer) {
    BookFile book;
    std::string payload;
    // The pattern repeats after 23 bytes, which divides no power of two. A block of such a size
    // that was copied twice, left out or put in the wrong order would break the pattern and show
    // in the comparison.
    for (int i = 0; i < 30000; ++i)
        payload += char('a' + i % 23);
    book.Write(kImage, payload, BookFile::Trailer(int64_t(kImage.size())));
    EXPECT_TRUE(ExtractPayload(book.source, book.target, book.sink));
    EXPECT_EQ(payload, ReadFileBytes(book.target));
}

// A signing tool pads the book to a multiple of eight and appends its
// certificate table; the trailer is found before them, the copy ends there.
TEST(ExtractPayload, ASignedBookIsReadUpToItsCertificateTable) {
    // The offset below is taken from this image and not from kImage, because the payload begins
    // where the prepared image ends, whatever its length.
    const std::string image = WithSecurityDirectory(kImage, 0, 0);
    for (size_t extra = 0; extra < 8; ++extra) { // every padding length
        SCOPED_TRACE(extra);
        BookFile book;
        // Eight successive payload lengths cover each remainder modulo eight. The extra bytes
        // belong to the payload and must come back in the copy, while the padding added by signing
        // must not.
        const std::string payload = kPayload + std::string(extra, '+');
        const std::string signedBook =
            SignedFile(image + payload + BookFile::Trailer(int64_t(image.size())));
        WriteFileBytes(book.source, signedBook);
        EXPECT_EQ(int32_t(image.size()), ReadPayloadOffset(book.source));
        EXPECT_TRUE(ExtractPayload(book.source, book.target, book.sink));
        EXPECT_TRUE(book.messages.empty());
        EXPECT_EQ(payload, ReadFileBytes(book.target));
        // A table that does not end the file is not trusted: the last ten bytes count.
        WriteFileBytes(book.source, signedBook + "0000000042");
        EXPECT_EQ(42, ReadPayloadOffset(book.source));
    }
}

TEST(ExtractPayload, ReplacesALeftoverTemporaryArchive) {
    BookFile book;
    // The leftover is much longer than the payload. If the old file were opened and overwritten
    // without being cut, a tail of L bytes would remain after the new contents.
    WriteFileBytes(book.target, std::string(20000, 'L'));
    book.Write(kImage, kPayload, BookFile::Trailer(int64_t(kImage.size())));
    EXPECT_TRUE(ExtractPayload(book.source, book.target, book.sink));
    EXPECT_EQ(kPayload, ReadFileBytes(book.target));
}

TEST(ExtractPayload, NoUsableOffsetGivesFalseWithoutMessageOrFile) {
    // Zero, a negative number, blanks, a letter among the digits, and a value above 2147483647,
    // the largest signed 32-bit number. They are refused before the archive is created, unlike an
    // offset that is a valid number but lies beyond the end of the file, which gives a message and
    // an empty archive.
    const char* trailers[] = {"0000000000", "-000000001", "          ", "0000693a60", "9999999999"};
    for (const char* trailer : trailers) {
        SCOPED_TRACE(trailer);
        BookFile book;
        book.Write(kImage, kPayload, trailer);
        EXPECT_FALSE(ExtractPayload(book.source, book.target, book.sink));
        EXPECT_TRUE(book.messages.empty());
        EXPECT_FALSE(Os::FileExists(book.target));
    }
}

TEST(ExtractPayload, MissingSourceOrAFolderGivesFalseWithoutMessage) {
    BookFile book;
    // The source has not been written yet, so it is missing. ReadPayloadOffset raises an error for
    // such a file; ExtractPayload has to answer with false instead.
    EXPECT_FALSE(ExtractPayload(book.source, book.target, book.sink));
    EXPECT_FALSE(ExtractPayload(book.dir.Path(), book.target, book.sink));
    EXPECT_TRUE(book.messages.empty());
    EXPECT_FALSE(Os::FileExists(book.target));
}

TEST(ExtractPayload, AnUnreadableTrailerPassesTheErrorOn) {
    BookFile book;
    // Five bytes are too few for a trailer. A caller must therefore be ready for an exception as
    // well as for false, and the sink hears nothing of this failure.
    WriteFileBytes(book.source, "12345");
    EXPECT_THROW_MSG(ExtractPayload(book.source, book.target, book.sink), "EInOutError",
                     "I/O error 131");
    EXPECT_TRUE(book.messages.empty());
    EXPECT_FALSE(Os::FileExists(book.target));
}

// Offsets near the end of a file made of an image and the trailer alone: the
// bytes after the offset are the image's last bytes and the trailer itself.
struct TailCase {
    const char* situation;
    // Added to the trailer's start at 5000, in a file of 5010 bytes: 10 gives the very end, 4
    // leaves six bytes, 0 leaves the trailer alone, -1 leaves one image byte and the trailer.
    int64_t offsetFromTrailer; // offset = start of the trailer + this
    bool result;
    // What the temporary archive holds afterwards, given the trailer.
    std::string (*left)(const std::string& trailer);
};

std::string Nothing(const std::string&) {
    return "";
}
std::string LastSixTrailerBytes(const std::string& trailer) {
    // With offset 5004 the trailer reads "0000005004", and the copy starts at its fifth character,
    // leaving "005004".
    return trailer.substr(4);
}
std::string LastImageByte(const std::string&) {
    return "M";
}

TEST(ExtractPayload, OutcomesNearTheEndOfTheFile) {
    const TailCase cases[] = {
        {"offset at the end of the file", 10, false, Nothing},
        {"offset beyond the end", 5000, false, Nothing},
        {"fewer than ten bytes left: kept uncut", 4, false, LastSixTrailerBytes},
        {"exactly ten bytes left", 0, true, Nothing},
        {"eleven bytes left", -1, true, LastImageByte},
    };
    for (const TailCase& c : cases) {
        SCOPED_TRACE(c.situation);
        BookFile book;
        // The trailer's own digits depend on the case, and some of them can end up in the archive.
        // That is why the expected contents are worked out by a function of the trailer and are
        // not fixed text.
        std::string trailer = BookFile::Trailer(int64_t(kImage.size()) + c.offsetFromTrailer);
        book.Write(kImage, "", trailer);
        EXPECT_EQ(c.result, ExtractPayload(book.source, book.target, book.sink));
        if (c.result) {
            EXPECT_TRUE(book.messages.empty());
        } else {
            // Stops the test when the count is wrong, since the next line reads the first message.
            ASSERT_EQ(1u, book.messages.size());
            EXPECT_EQ(book.Prefix() + "I/O error 131", book.messages[0]);
        }
        // Once the offset is accepted the archive exists whatever the outcome. Callers must go by
        // the result and not by the presence of the file; an empty archive can even come with
        // true.
        ASSERT_TRUE(Os::FileExists(book.target));
        EXPECT_EQ(c.left(trailer), ReadFileBytes(book.target));
    }
}

TEST(ExtractPayload, ATargetThatCannotBeCreatedIsReportedWithItsCode) {
    BookFile book;
    book.Write(kImage, kPayload, BookFile::Trailer(int64_t(kImage.size())));
    std::string folder = book.dir.File("a folder");
    ASSERT_TRUE(Os::CreateDir(folder));
    // The target is an existing folder, so creating the file fails after the trailer was read
    // without trouble. That failure goes to the sink and comes back as false, not as an exception.
    EXPECT_FALSE(ExtractPayload(book.source, folder, book.sink));
    ASSERT_EQ(1u, book.messages.size());
    EXPECT_EQ(book.Prefix() + "I/O error 80", book.messages[0]) << "the name is taken";
    EXPECT_TRUE(Os::DirectoryExists(folder)) << "a folder at the name is not removed";
}

// The closes of a run in order: the trailer read's, then the executable's and
// the copy's. The first passes its failure on as the trailer read's other
// failures do; either of the others is a copy failure.
TEST(ExtractPayload, AFailingCloseIsAFailureOfItsStep) {
    for (int failing : {1, 2, 3}) {
        SCOPED_TRACE(failing);
        BookFile book;
        book.Write(kImage, kPayload, BookFile::Trailer(int64_t(kImage.size())));
        // Counts the closes by reference, so exactly one of them fails in each round: the one
        // whose number equals failing. The others return 0, meaning no fault.
        int closes = 0;
        Os::FileFaults faults;
        faults.close = [&](Os::FileHandle) {
            return ++closes == failing ? uint32_t(Os::errAccessDenied) : 0u;
        };
        // Installed only after the book has been written, so that closes made while preparing it
        // are not counted.
        InstalledFaults installed(faults);
        if (failing == 1) {
            EXPECT_THROW_MSG(ExtractPayload(book.source, book.target, book.sink), "EInOutError",
                             "File access denied");
            EXPECT_TRUE(book.messages.empty());
            EXPECT_FALSE(Os::FileExists(book.target));
            continue;
        }
        EXPECT_FALSE(ExtractPayload(book.source, book.target, book.sink));
        // Three closes are reached even when the second one fails: an error on closing the
        // executable must not leave the copy's handle open.
        EXPECT_EQ(3, closes);
        ASSERT_EQ(1u, book.messages.size());
        EXPECT_EQ(book.Prefix() + "File access denied", book.messages[0]);
        EXPECT_EQ(kPayload, ReadFileBytes(book.target)) << "what was written stays";
    }
}

TEST(ExtractPayload, AReadOnlyLeftoverArchiveIsReplaced) {
    BookFile book;
    WriteFileBytes(book.target, std::string(20000, 'L'));
    // The fixed name may hold a read-only archive from an earlier run, which an ordinary open for
    // writing would refuse.
    ASSERT_TRUE(Os::FileSetAttr(book.target, Os::faReadOnly));
    book.Write(kImage, kPayload, BookFile::Trailer(int64_t(kImage.size())));
    EXPECT_TRUE(ExtractPayload(book.source, book.target, book.sink));
    EXPECT_TRUE(book.messages.empty());
    EXPECT_EQ(kPayload, ReadFileBytes(book.target));
    // The new archive must not inherit the attribute of the file it replaced, or the next run
    // would meet a read-only leftover again.
    EXPECT_EQ(0, Os::FileGetAttr(book.target) & Os::faReadOnly);
}

// --- the working folder --------------------------------------------------------

TEST(GetArchiveSize, SizesAndTheUnopenableFile) {
    ScratchDir dir;
    WriteFileBytes(dir.File("empty"), "");
    WriteFileBytes(dir.File("some"), std::string(12345, 'x'));
    EXPECT_EQ(0, GetArchiveSize(dir.File("empty")));
    EXPECT_EQ(12345, GetArchiveSize(dir.File("some")));
    // A file that cannot be opened gives 2^32 - 1, not -1 and not an exception. A caller testing
    // for a negative size would take it for a very large archive.
    EXPECT_EQ(4294967295ll, GetArchiveSize(dir.File("missing")));
}

// FileGetAttr answers -1 when there is no entry of that name, so this covers files and folders
// alike.
bool Exists(const std::string& path) {
    return Os::FileGetAttr(path) != -1;
}

TEST(ClearFolder, EmptiesNestedFoldersAndKeepsTheFolderItself) {
    ScratchDir dir;
    std::string root = dir.File("work");
    ASSERT_TRUE(Os::CreateDir(root));
    // Each level is created on its own, parents before children.
    ASSERT_TRUE(Os::CreateDir(root + "\\a"));
    ASSERT_TRUE(Os::CreateDir(root + "\\a\\b"));
    ASSERT_TRUE(Os::CreateDir(root + "\\empty"));
    WriteFileBytes(root + "\\top.txt", "1");
    WriteFileBytes(root + "\\a\\mid.txt", "2");
    WriteFileBytes(root + "\\a\\b\\deep.txt", "3");
    WriteFileBytes(root + "\\hidden.txt", "4");
    Os::FileSetAttr(root + "\\hidden.txt", 0x02 | 0x04); // hidden and system: still deleted

    // Both spellings must work, with and without the closing backslash. The second round also
    // shows that clearing a folder already empty does no harm.
    for (const std::string& folder : {root, root + "\\"}) {
        SCOPED_TRACE(folder);
        ClearFolder(folder);
        EXPECT_TRUE(Os::DirectoryExists(root));
        std::vector<Os::DirEntry> left;
        ASSERT_TRUE(Os::ListFolder(root, left));
        // The listing may contain the folder's entries for itself and its parent; these are not
        // leftovers.
        for (const Os::DirEntry& e : left)
            EXPECT_TRUE(e.name == "." || e.name == "..") << e.name << " was left";
    }
}

// A book published from a CD carries read-only files; none of them may stay
// behind for the next book, nor may a read-only folder keep its contents.
TEST(ClearFolder, ReadOnlyFilesAndFoldersGoToo) {
    ScratchDir dir;
    std::string root = dir.File("work");
    ASSERT_TRUE(Os::CreateDir(root));
    ASSERT_TRUE(Os::CreateDir(root + "\\keep"));
    ASSERT_TRUE(Os::CreateDir(root + "\\keep\\inner"));
    ASSERT_TRUE(Os::CreateDir(root + "\\locked"));
    WriteFileBytes(root + "\\main.swf", "read-only movie");
    WriteFileBytes(root + "\\keep\\inner\\locked.txt", "read-only");
    WriteFileBytes(root + "\\locked\\f.txt", "in a read-only folder");
    // The attributes are set after all the writing, contents before the folders that hold them and
    // the root last, so nothing has to be created or changed inside a folder already marked
    // read-only.
    ASSERT_TRUE(Os::FileSetAttr(root + "\\main.swf", Os::faReadOnly | Os::faArchive));
    ASSERT_TRUE(Os::FileSetAttr(root + "\\keep\\inner\\locked.txt", Os::faReadOnly));
    ASSERT_TRUE(Os::FileSetAttr(root + "\\locked\\f.txt", Os::faReadOnly));
    ASSERT_TRUE(Os::FileSetAttr(root + "\\locked", Os::faReadOnly | Os::faDirectory));
    ASSERT_TRUE(Os::FileSetAttr(root, Os::faReadOnly | Os::faDirectory));

    ClearFolder(root);
    EXPECT_TRUE(Os::DirectoryExists(root));
    std::vector<Os::DirEntry> left;
    ASSERT_TRUE(Os::ListFolder(root, left));
    for (const Os::DirEntry& e : left)
        EXPECT_TRUE(e.name == "." || e.name == "..") << e.name << " was left";
}

TEST(ClearFolder, AMissingFolderIsNoError) {
    ScratchDir dir;
    ClearFolder(dir.File("nothing here"));
    // Clearing must not create the folder either.
    EXPECT_FALSE(Exists(dir.File("nothing here")));
}

#ifndef _WIN32
// A folder outside the one being cleared, with a file that must survive.
struct Outside {
    ScratchDir dir;
    std::string file = dir.File("precious.txt");
    Outside() { WriteFileBytes(file, "keep me"); }
};

// The paths in these tests use backslashes; the system calls symlink and link take them with
// forward slashes.
std::string Native(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

TEST(ClearFolder, ALinkInsideIsRemovedNotFollowed) {
    Outside outside;
    ScratchDir dir;
    std::string root = dir.File("work");
    ASSERT_TRUE(Os::CreateDir(root));
    // Three kinds of link are planted: to a folder, to a file and to nothing. Following the first
    // would delete the file outside; the last has no target to examine, so the link itself must be
    // removed.
    ASSERT_EQ(0,
              symlink(Native(outside.dir.Path()).c_str(), Native(root + "\\folder-link").c_str()));
    ASSERT_EQ(0, symlink(Native(outside.file).c_str(), Native(root + "\\file-link").c_str()));
    ASSERT_EQ(0, symlink("/nonexistent/target", Native(root + "\\dangling").c_str()));

    ClearFolder(root);
    EXPECT_FALSE(Exists(root + "\\folder-link"));
    EXPECT_FALSE(Exists(root + "\\file-link"));
    EXPECT_FALSE(Exists(root + "\\dangling"));
    EXPECT_EQ("keep me", ReadFileBytes(outside.file));
}

// A local program may put a link, or a hard link, at the fixed name of the
// temporary archive: the copy replaces the name and never writes through it.
TEST(ExtractPayload, ALinkAtTheArchivesNameIsReplacedNotWrittenThrough) {
    struct Case {
        const char* situation;
        // The lambdas in the table capture nothing and therefore convert to this plain function
        // pointer. The return value is that of the system call, 0 for success.
        int (*plant)(const char* target, const char* name);
    };
    const Case cases[] = {
        {"symbolic link", [](const char* t, const char* n) { return symlink(t, n); }},
        {"hard link", [](const char* t, const char* n) { return link(t, n); }},
        {"dangling link", [](const char*, const char* n) { return symlink("/nonexistent/x", n); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        Outside outside;
        BookFile book;
        book.Write(kImage, kPayload, BookFile::Trailer(int64_t(kImage.size())));
        // Write makes only the source, so the target's name is still free and the link can be
        // planted there.
        ASSERT_EQ(0, c.plant(Native(outside.file).c_str(), Native(book.target).c_str()));
        EXPECT_TRUE(ExtractPayload(book.source, book.target, book.sink));
        EXPECT_TRUE(book.messages.empty());
        // Shows that a symbolic link has given way to a real file. A hard link looks like an
        // ordinary file before and after, so for that case the unchanged contents of the outside
        // file are the proof.
        EXPECT_EQ(Os::ekFile, Os::GetEntryKind(book.target));
        EXPECT_EQ(kPayload, ReadFileBytes(book.target));
        EXPECT_EQ("keep me", ReadFileBytes(outside.file));
    }
}

TEST(ClearFolder, AFolderThatIsALinkIsNotEntered) {
    Outside outside;
    ScratchDir dir;
    std::string link = dir.File("work");
    ASSERT_EQ(0, symlink(Native(outside.dir.Path()).c_str(), Native(link).c_str()));
    ClearFolder(link);
    // The closing separator matters: natively a path ending in one makes the system resolve the
    // link and reach the folder behind it, so the check for a link has to be made on the name
    // without it.
    ClearFolder(link + "\\");
    EXPECT_EQ("keep me", ReadFileBytes(outside.file));
}

TEST(WorkFolder, ALinkAtTheWorkingFoldersPlaceIsReplacedAndRemovedNotFollowed) {
    Outside outside;
    ScratchDir dir;
    // The working folder's path ends in a backslash, while the link is planted at the same name
    // without it; both functions must find the link despite the separator.
    std::string work = dir.File("offline3") + "\\";
    ASSERT_EQ(0, symlink(Native(outside.dir.Path()).c_str(), Native(dir.File("offline3")).c_str()));
    MakeWorkFolder(work);
    EXPECT_EQ(0, Os::FileGetAttr(dir.File("offline3")) & Os::faReparsePoint) << "a real folder now";
    EXPECT_EQ("keep me", ReadFileBytes(outside.file));

    // Removes the real folder just made, which is still empty, so that the name is free for a
    // second link.
    Os::RemoveDir(work);
    ASSERT_EQ(0, symlink(Native(outside.dir.Path()).c_str(), Native(dir.File("offline3")).c_str()));
    RemoveWorkFolder(work);
    EXPECT_FALSE(Exists(dir.File("offline3")));
    EXPECT_EQ("keep me", ReadFileBytes(outside.file));
}
#endif

TEST(WorkFolder, MakeCreatesMissingParentsAndAcceptsAnExistingFolder) {
    ScratchDir dir;
    std::string work = dir.File("a\\b\\offline3\\");
    MakeWorkFolder(work);
    EXPECT_TRUE(Os::DirectoryExists(work));
    WriteFileBytes(work + "kept.txt", "x");
    // The second call only makes sure that the folder exists. Emptying it is a separate step, and
    // a caller that needs an empty folder cannot rely on this one.
    MakeWorkFolder(work);
    EXPECT_TRUE(Os::FileExists(work + "kept.txt")) << "an existing folder is left as it is";
}

TEST(WorkFolder, AFileInTheWayGivesTheFolderCreationMessage) {
    ScratchDir dir;
    WriteFileBytes(dir.File("offline3"), "in the way");
    std::string work = dir.File("offline3\\");
    // An ordinary file in the way is an error and stays untouched, unlike a link, which is
    // replaced. The message quotes the path as it was passed, closing backslash included.
    EXPECT_THROW_MSG(MakeWorkFolder(work), "Exception",
                     "Fail to create directory: \r\n\r\n\"" + work + "\"");
    EXPECT_EQ("in the way", ReadFileBytes(dir.File("offline3")));
}

TEST(WorkFolder, RemoveEmptiesAndRemovesTheFolder) {
    ScratchDir dir;
    std::string work = dir.File("offline3\\");
    // One call for the subfolder creates the working folder as well, since missing parents are
    // made on the way.
    MakeWorkFolder(work + "pages\\");
    WriteFileBytes(work + "main.swf", "FWS");
    WriteFileBytes(work + "pages\\1.jpg", "jpg");
    RemoveWorkFolder(work);
    EXPECT_FALSE(Exists(dir.File("offline3")));
}

TEST(WorkFolder, RemoveTakesReadOnlyFilesAndFoldersToo) {
    ScratchDir dir;
    std::string work = dir.File("offline3\\");
    MakeWorkFolder(work + "data\\");
    WriteFileBytes(work + "data\\locked.xml", "x");
    WriteFileBytes(work + "main.swf", "FWS");
    ASSERT_TRUE(Os::FileSetAttr(work + "data\\locked.xml", Os::faReadOnly));
    ASSERT_TRUE(Os::FileSetAttr(work + "main.swf", Os::faReadOnly));
    // Marked last, after its file was written and marked. Removal has to deal with the attribute
    // on the folder as well as on the file inside it.
    ASSERT_TRUE(Os::FileSetAttr(work + "data", Os::faReadOnly | Os::faDirectory));
    RemoveWorkFolder(work);
    EXPECT_FALSE(Exists(dir.File("offline3")));
}

TEST(WorkFolder, RemoveWithoutAFolderTouchesNothing) {
    ScratchDir dir;
    // An empty path must be accepted quietly, as must the path of a folder that was never made;
    // neither raises an error.
    RemoveWorkFolder("");
    RemoveWorkFolder(dir.File("offline3\\"));
    WriteFileBytes(dir.File("offline3"), "a file, not a folder");
    // The path ends in a backslash but the name belongs to a file. Removal must check that it has
    // a folder before it deletes anything, or the file would be lost.
    RemoveWorkFolder(dir.File("offline3\\"));
    EXPECT_EQ("a file, not a folder", ReadFileBytes(dir.File("offline3")));
}

} // namespace
