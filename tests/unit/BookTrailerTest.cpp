// The book executable's trailer as the player, qbpublish and qbunzip read
// it, the test whether a file carries a book, and the reader on its payload
// where it lies.
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Os.h"
#include "base/Streams.h"
#include "unzip/BookTrailer.h"
#include "unzip/UnZipper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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
            const TArchiveWindow window = BookPayloadWindow(dir.File("signed.exe"));
            EXPECT_EQ(400, window.Offset);
            EXPECT_EQ(int64_t(length), window.Length);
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

// A book executable of a small archive: the image, the payload, the trailer.
struct SmallBook {
    ZipBuilder builder;
    std::string payload, bytes;
    SmallBook() {
        builder.AddStored("main.swf", "movie bytes");
        builder.AddDeflated("content/book.xml", std::string(3000, 'x'));
        payload = builder.Build();
        bytes = FakePeImage(std::string(300, 'M')) + payload + "0000000300";
    }
};

TEST(BookPayloadWindow, LiesBetweenTheOffsetAndTheTrailer) {
    ScratchDir dir;
    SmallBook book;
    WriteFileBytes(dir.File("book.exe"), book.bytes);
    WriteFileBytes(dir.File("plain.zip"), book.payload);
    const TArchiveWindow window = BookPayloadWindow(dir.File("book.exe"));
    EXPECT_EQ(300, window.Offset);
    EXPECT_EQ(int64_t(book.payload.size()), window.Length);
    for (const char* other : {"plain.zip", "missing.exe"}) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(BookPayloadWindow(dir.File(other)).WholeFile());
    }
}

// The reader reads the payload where it lies: offsets from the payload, no
// copy anywhere. A damaged directory is rebuilt from the payload's first
// byte, not from the self-extractor's 14000 that an .exe name would mean.
TEST(BookPayloadWindow, TheReaderExtractsTheBookInPlace) {
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged directory" : "whole");
        ScratchDir dir;
        SmallBook book;
        std::string bytes = book.bytes;
        if (damaged)
            bytes[300 + book.builder.CentralOffset(0)] = 'X'; // the first central signature
        WriteFileBytes(dir.File("book.exe"), bytes);
        TUnZipper zip(nullptr);
        zip.DoProcessMessages = false;
        zip.DoAll = true;
        zip.RecreateDirs = true;
        zip.SetDestDir(dir.File("out"));
        zip.SetZipName(dir.File("book.exe"));
        zip.SetArchiveWindow(BookPayloadWindow(dir.File("book.exe")));
        EXPECT_EQ(2, zip.UnZip());
        EXPECT_EQ(damaged, zip.Rebuilt());
        EXPECT_EQ("movie bytes", ReadFileBytes(dir.File("out\\main.swf")));
        EXPECT_EQ(std::string(3000, 'x'), ReadFileBytes(dir.File("out\\content\\book.xml")));
    }
}

} // namespace
