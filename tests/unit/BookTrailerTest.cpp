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
