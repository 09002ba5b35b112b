// The book executable's trailer as the player, qbpublish and qbunzip read
// it, the test whether a file carries a book, the copy of its payload for the
// reader, and the removal of that copy when the program is interrupted.
#include "TestSupport.h"

#include "base/Interrupt.h"
#include "base/Os.h"
#include "base/Streams.h"
#include "unzip/BookPayloadCopy.h"
#include "unzip/BookTrailer.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <functional>
#include <string>

namespace {

struct TrailerCase {
    std::string trailer;
    int32_t offset;
};

const TrailerCase kTrailers[] = {
    {"0000693760", 693760},
    {"    693760", 693760},                      // leading spaces
    {"  693760  ", 693760},                      // on both sides
    {"693760    ", 693760},                      // trailing spaces
    {std::string("693760\0\0\0\0", 10), 693760}, // NUL padding at the end
    {std::string("\0\0\0\0"
                 "693760",
                 10),
     693760},                  // and at the start
    {"\t693760\r\n ", 693760}, // control characters count as blanks
    {" $000A9600", 693760},    // hexadecimal after a dollar sign
    {"$000a9600 ", 693760},    // in either case
    {"0x000A9600", 693760},
    {"0X000A9600", 693760},
    {"x000A9600 ", 693760},
    {"X000a9600 ", 693760},
    {"$FFFFFFFF ", -1}, // the 32-bit pattern taken as signed
    {"$80000000 ", INT32_MIN},
    {"$100000000", 0}, // more than 32 bits
    {"$-1       ", 0}, // no sign in hexadecimal
    {"$         ", 0}, // no digits
    {"0x        ", 0},
    {"$00G00000 ", 0},
    {"+000693760", 693760},
    {"+000000042", 42},
    {"-000000001", -1},
    {"0000000000", 0},
    {"2147483647", INT32_MAX},
    {"2147483648", 0}, // out of range
    {"-2147483648", INT32_MIN},
    {"9999999999", 0}, // ten nines
    {"0000693a60", 0}, // a letter between digits
    {"000069 760", 0}, // a space between digits
    {std::string("000069\0"
                 "760",
                 10),
     69}, // the text ends at a NUL inside it
    {std::string("12\0"
                 "4567   ",
                 10),
     12},
    {"12 34     ", 0},
    {"$1FFFFFFFF", 0}, // 33 bits
    {"+         ", 0},
    {"-         ", 0},
    {"-$1       ", 0},
    {"1e3       ", 0},
    {"          ", 0}, // ten spaces
    {std::string(10, '\0'), 0},
    {"", 0},
};

TEST(TrailerOffset, SyntaxTable) {
    for (const TrailerCase& c : kTrailers) {
        SCOPED_TRACE("trailer \"" + c.trailer + "\"");
        EXPECT_EQ(c.offset, TrailerOffset(c.trailer));
    }
}

TEST(FindBookPayload, AFileCarriesABookOnlyWithAnImageBeforeALocalHeaderAtTheOffset) {
    const std::string image = FakePeImage(std::string(200, 'M'));
    struct Case {
        const char* what;
        std::string bytes;
        int64_t offset;
    } cases[] = {
        {"book", image + "PK\3\4rest" + "0000000200", 200},
        {"hexadecimal trailer", image + "PK\3\4rest" + "$000000C8 ", 200},
        {"no trailer", image, 0},
        {"not a local header there", image + "PK\5\6rest" + "0000000200", 0},
        {"offset at the trailer", image + "0000000200", 0},
        {"signature cut by the trailer", image + "PK" + "0000000200", 0},
        {"offset past the end", image + "PK\3\4" + "0000009999", 0},
        {"negative offset", image + "PK\3\4" + "-000000200", 0},
        {"shorter than a trailer", "PK\3\4", 0},
        // A plain ZIP file whose comment ends in digits naming one of its
        // own local headers: no executable image before it.
        {"no executable image before the payload",
         std::string(200, 'M') + "PK\3\4rest" + "0000000200", 0},
        {"an image cut before its PE signature",
         image.substr(0, 0x80) + "PK\3\4rest" + "0000000128", 0},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        WriteFileBytes(dir.File("f.exe"), c.bytes);
        TFileStream f(dir.File("f.exe"), Os::fmOpenRead);
        EXPECT_EQ(c.offset, FindBookPayload(f)) << c.what;
    }
}

void Put(std::string& s, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + size_t(i)] = char(value >> (8 * i));
}

// A book whose image has the optional header that a signing tool fills in:
// the payload at 400, length bytes of it, the trailer.
std::string SignableBook(size_t length) {
    return WithSecurityDirectory(std::string(400, 'M'), 0, 0) + "PK\3\4" +
           std::string(length - 4, 'p') + "0000000400";
}

// The signed book with a PE32+ optional header (security directory at 0x128).
std::string Pe32PlusSigned(const std::string& book) {
    std::string file = SignedFile(book);
    Put(file, 0x94, 0xF0, 2);
    Put(file, kFakePeMagicAt, 0x20B, 2);
    Put(file, 0x104, 16, 4);
    Put(file, kFakePeDirectoryCountAt, 0, 4); // where PE32 keeps the count: not read
    Put(file, 0x128, uint32_t(file.size() - 24), 4);
    Put(file, 0x12C, 24, 4);
    Put(file, kFakePeSecurityAt, 0, 4);
    Put(file, kFakePeSecurityAt + 4, 0, 4);
    return file;
}

TEST(BookEnd, ASignedBooksTrailerIsReadJustBeforeThePaddingAndTheCertificateTable) {
    ScratchDir dir;
    for (bool plus : {false, true})
        for (size_t length = 40; length < 48; ++length) { // every padding, none to seven bytes
            SCOPED_TRACE((plus ? "PE32+, payload of " : "PE32, payload of ") +
                         std::to_string(length));
            const std::string book = SignableBook(length);
            WriteFileBytes(dir.File("signed.exe"), plus ? Pe32PlusSigned(book) : SignedFile(book));
            {
                TFileStream f(dir.File("signed.exe"), Os::fmOpenRead);
                EXPECT_EQ(int64_t(book.size()), BookEnd(f));
                EXPECT_EQ(400, FindBookPayload(f));
                EXPECT_EQ(int64_t(length), BookPayloadSize(f, 400));
            }
            TBookPayloadCopy copy(dir.File("signed.exe"), dir.File("copy"));
            ASSERT_TRUE(copy.Active());
            EXPECT_EQ(book.substr(400, length), ReadFileBytes(copy.Path()));
        }
}

// What a directory that cannot be trusted leaves is the book as it was
// read before there were signed books: its last ten bytes are the trailer.
TEST(BookEnd, ASecurityDirectoryNamingNoTableThatEndsTheFileIsNotTrusted) {
    const std::string book = SignableBook(40);
    const std::string good = SignedFile(book);
    const uint32_t size = uint32_t(good.size()), table = size - 24;
    auto directory = [](uint32_t address, uint32_t length) {
        return [=](std::string& s) {
            Put(s, kFakePeSecurityAt, address, 4);
            Put(s, kFakePeSecurityAt + 4, length, 4);
        };
    };
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
        std::string bytes; // empty: the signed book, spoilt
        int64_t offset;
    } cases[] = {
        {"the table ends a byte before the file", directory(table, 23), "", 0},
        {"the table runs past the file", directory(table, 25), "", 0},
        {"the table starts beyond the file", directory(size + 8, 8), "", 0},
        {"address and size wrap around 32 bits", directory(0xFFFFFFF8u, size + 8), "", 0},
        {"the table starts in the headers", directory(0, size), "", 0},
        {"too short for a certificate's header", directory(size - 4, 4), "", 0},
        {"fewer than five data directories",
         [](std::string& s) { Put(s, kFakePeDirectoryCountAt, 4, 4); }, "", 0},
        {"the optional header ends before the fifth directory",
         [](std::string& s) { Put(s, 0x94, 96 + 4 * 8, 2); }, "", 0},
        {"neither PE32 nor PE32+", [](std::string& s) { Put(s, kFakePeMagicAt, 0x107, 2); }, "", 0},
        {"no PE signature", [](std::string& s) { s[0x81] = 'X'; }, "", 0},
        {"no MZ", [](std::string& s) { s[0] = 'X'; }, "", 0},
        {"an unsigned book whose directory points inside it", nullptr,
         WithSecurityDirectory(book, 420, 24), 400},
        {"a trailer after the table", nullptr, good + "0000000400", 400},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.bytes.empty() ? good : c.bytes;
        if (c.spoil)
            c.spoil(bytes);
        WriteFileBytes(dir.File("f.exe"), bytes);
        TFileStream f(dir.File("f.exe"), Os::fmOpenRead);
        EXPECT_EQ(int64_t(bytes.size()), BookEnd(f));
        EXPECT_EQ(c.offset, FindBookPayload(f));
    }
}

TEST(BookPayloadCopy, HoldsThePayloadWithoutTheTrailerAndGoesWithTheObject) {
    ScratchDir dir;
    std::string payload = "PK\3\4" + std::string(100000, 'z');
    WriteFileBytes(dir.File("book.exe"),
                   FakePeImage(std::string(300, 'M')) + payload + "0000000300");
    WriteFileBytes(dir.File("copy.zip"), "someone else's");
    std::string path;
    {
        TBookPayloadCopy copy(dir.File("book.exe"), dir.File("copy"));
        ASSERT_TRUE(copy.Active());
        path = copy.Path();
        EXPECT_EQ(dir.File("copy.1.zip"), path) << "a name in use is left alone";
        EXPECT_EQ(300, copy.Offset());
        EXPECT_EQ(int64_t(payload.size()), copy.Size());
        EXPECT_EQ(payload, ReadFileBytes(path));
    }
    EXPECT_FALSE(Os::FileExists(path));
    EXPECT_EQ("someone else's", ReadFileBytes(dir.File("copy.zip")));
}

TEST(BookPayloadCopy, AFailingCloseOfTheCopyFailsItAndRemovesIt) {
    ScratchDir dir;
    WriteFileBytes(dir.File("book.exe"),
                   FakePeImage(std::string(300, 'M')) + "PK\3\4 data" + "0000000300");
    Os::FileFaults faults;
    faults.close = [](Os::FileHandle) { return uint32_t(Os::errDiskFull); };
    InstalledFaults installed(faults);
    EXPECT_THROW_MSG(TBookPayloadCopy(dir.File("book.exe"), dir.File("copy")), "EInOutError",
                     "I/O error 112");
    EXPECT_FALSE(Os::FileExists(dir.File("copy.zip")));
}

TEST(BookPayloadCopy, AFileWithoutABookGivesNoCopy) {
    ScratchDir dir;
    WriteFileBytes(dir.File("plain.zip"), "PK\3\4 a plain archive, offsets adjusted");
    TBookPayloadCopy copy(dir.File("plain.zip"), dir.File("copy"));
    EXPECT_FALSE(copy.Active());
    EXPECT_EQ("", copy.Path());
    EXPECT_FALSE(Os::FileExists(dir.File("copy.zip")));
}

#ifndef _WIN32
// In a shared temporary folder the copy of a book is nobody else's to read.
TEST(BookPayloadCopy, IsReadableByItsOwnerOnly) {
    ScratchDir dir;
    WriteFileBytes(dir.File("book.exe"),
                   FakePeImage(std::string(300, 'M')) + "PK\3\4 payload" + "0000000300");
    TBookPayloadCopy copy(dir.File("book.exe"), dir.File("copy"));
    ASSERT_TRUE(copy.Active());
    struct stat st;
    std::string native = copy.Path();
    std::replace(native.begin(), native.end(), '\\', '/');
    ASSERT_EQ(0, stat(native.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
}

// A link planted at the copy's name in a shared temporary folder is not
// written through: the copy takes the next free name.
TEST(BookPayloadCopy, ALinkAtTheNameIsNotFollowed) {
    ScratchDir dir;
    WriteFileBytes(dir.File("book.exe"),
                   FakePeImage(std::string(300, 'M')) + "PK\3\4 payload" + "0000000300");
    auto native = [](std::string p) {
        for (char& c : p)
            c = c == '\\' ? '/' : c;
        return p;
    };
    ASSERT_EQ(0, symlink(native(dir.File("target")).c_str(), native(dir.File("copy.zip")).c_str()));
    TBookPayloadCopy copy(dir.File("book.exe"), dir.File("copy"));
    ASSERT_TRUE(copy.Active());
    EXPECT_EQ(dir.File("copy.1.zip"), copy.Path());
    EXPECT_EQ("PK\3\4 payload", ReadFileBytes(copy.Path()));
    EXPECT_FALSE(Os::FileExists(dir.File("target"))) << "nothing written through the link";
}

// The guard's file goes when the program is interrupted; the signal still
// ends the program as it would have. Each case runs in a child process.
TEST(RemoveOnInterrupt, AnInterruptionRemovesTheFileAndStillEndsTheProgram) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(signal);
        ScratchDir dir;
        std::string kept = dir.File("kept.zip"), guarded = dir.File("guarded.zip");
        WriteFileBytes(kept, "x");
        WriteFileBytes(guarded, "x");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            { TRemoveOnInterrupt gone(kept); } // a guard that went protects nothing any more
            TRemoveOnInterrupt guard(guarded);
            raise(signal);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_FALSE(Os::FileExists(guarded));
        EXPECT_TRUE(Os::FileExists(kept));
    }
}
#endif

} // namespace
