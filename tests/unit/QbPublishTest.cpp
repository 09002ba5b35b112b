// qbpublish: the trailer, the player's image, the ZIP payload it writes (read
// back with the project's reader and checked against the source files with
// zlib's own CRC), its refusals and what a failure leaves on disk.
#include "tools/qbpublish/BookFiles.h"
#include "tools/qbpublish/Deflater.h"
#include "tools/qbpublish/LimitedStream.h"
#include "tools/qbpublish/Listing.h"
#include "tools/qbpublish/MemberNames.h"
#include "tools/qbpublish/Options.h"
#include "unzip/PeImage.h"
#include "tools/qbpublish/PublishError.h"
#include "tools/qbpublish/Publisher.h"
#include "tools/qbpublish/SamePath.h"
#include "tools/qbpublish/Trailer.h"
#include "tools/qbpublish/ZipRecords.h"

#include "TestSupport.h"

#include "base/Os.h"
#include "base/NameRules.h"
#include "base/Streams.h"
#include "unzip/UnZipper.h"

#include <gtest/gtest.h>
#include <zlib.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Deterministic filler bytes (a linear congruential generator).
std::string NoiseBytes(size_t count, uint32_t seed) {
    // The arithmetic is unsigned 32-bit and wraps, so a seed gives the same bytes on each
    // platform. The top byte is taken because the low bits of such a generator repeat after short
    // periods. The result hardly compresses, which the tests use to force output of a known
    // minimum size.
    std::string s(count, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    return s;
}

// A file that passes for a PE image: "MZ", e_lfanew = 0x80, "PE\0\0" there.
std::string FakePlayer(size_t size, uint32_t seed = 7) {
    // The default seed is fixed, so two calls with the same size return the same player.
    return FakePeImage(NoiseBytes(size, seed));
}

// Raw inflate with zlib, independent of the project's reader.
std::string Inflate(const std::string& packed) {
    // Value-initialising the struct leaves the allocator hooks null, which makes zlib use its own.
    // The negative window size selects raw deflate data, with no zlib header or checksum around
    // it, which is the form ZIP members are stored in.
    z_stream z{};
    EXPECT_EQ(Z_OK, inflateInit2(&z, -MAX_WBITS));
    std::string out;
    char buffer[4096];
    // The cast is there because next_in may be declared without const; inflate only reads from it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    int rc = Z_OK;
    // Each round offers an empty 4096-byte buffer. A complete stream leaves the loop with
    // Z_STREAM_END; a truncated one ends in Z_BUF_ERROR once no progress is possible, so the loop
    // cannot hang on bad data.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        // The append comes before the loop condition is tested, so bytes delivered together with
        // Z_STREAM_END are kept.
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    EXPECT_EQ(Z_STREAM_END, rc);
    // Input left over would mean that the caller cut out more bytes than the stream really has,
    // for example because a recorded compressed size is too large.
    EXPECT_EQ(0u, z.avail_in);
    inflateEnd(&z);
    return out;
}

// ASSERT_TRUE returns from the function it stands in, so this helper has to return void, and a
// failure here does not stop the caller. The file must be writable when this is called, since it
// is opened for reading and writing.
void SetFileTime(const std::string& path, uint32_t dos) {
    TFileStream f(path, Os::fmOpenReadWrite);
    ASSERT_TRUE(Os::FileSetDate(f.Handle(), dos)) << path;
}

// A scratch folder with a fake player and a book folder of assorted files,
// each with its own time stamp; one read-only, one empty, one incompressible,
// one spanning several read chunks, names that sort differently with and
// without case.
struct BookFixture {
    // Members are initialised in the order they are declared, so the scratch folder has to come
    // before the two paths made from it. It is also destroyed after them.
    ScratchDir dir;
    std::string player = dir.File("player.exe");
    std::string book = dir.File("book");
    // The size of 3000 is the payload offset that many tests expect, as the number 3000 or as the
    // trailer "0000003000". Changing it means changing those tests too.
    std::string playerBytes = FakePlayer(3000);
    // The map's byte order is also the expected member order: config.xml, content/book.xml,
    // content/empty.txt, content/locked.xml, content/pages/Page02.png, content/pages/page01.png,
    // content/sounds/flip.wav, main.swf. Upper case sorts before lower case, so Page02 precedes
    // page01.
    std::map<std::string, std::string> files; // member name -> content

    BookFixture() {
        WriteFileBytes(player, playerBytes);
        files["main.swf"] = "FWS\x08" + NoiseBytes(60, 1);
        files["config.xml"] = "<config><book file=\"content/book.xml\"/></config>\n";
        // 5000 filler characters and the 7 of the tag make 5007 bytes, the size the listing test
        // looks for.
        files["content/book.xml"] = std::string(5000, 'x') + "<book/>";
        files["content/pages/page01.png"] = NoiseBytes(20000, 2);
        files["content/pages/Page02.png"] = NoiseBytes(300, 3);
        files["content/sounds/flip.wav"] = std::string(200000, '\x10') + NoiseBytes(70000, 4);
        files["content/empty.txt"] = "";
        files["content/locked.xml"] = "<locked/>";
        uint32_t dos = 0x52AF5A2E; // 2021-05-15 11:17:28, then a day later for each file
        for (const auto& f : files) {
            WriteBook(f.first, f.second);
            SetFileTime(Source(f.first), dos);
            // The date is in the upper 16 bits with the day in its lowest bits, so adding 1 << 16
            // moves on one day. Eight files run from 15 to 22 May, which stays inside the month
            // and needs no carry.
            dos += 1 << 16;
        }
        // The attribute is set after the loop because writing the file and setting its time both
        // need write access. EXPECT is used since the ASSERT macros return from the function and
        // so do not compile in a constructor.
        EXPECT_TRUE(Os::FileSetAttr(Source("content/locked.xml"), Os::faReadOnly));
    }

    // Turns a member name into a path below the book folder: "content/empty.txt" becomes the
    // folder followed by "\content\empty.txt". The backslash put in front of the name joins the
    // two parts.
    std::string Source(const std::string& name) const {
        std::string path = book;
        for (char c : "\\" + name)
            path += c == '/' ? '\\' : c;
        return path;
    }

    // Does not touch the files map. A test that adds a file through this method can therefore
    // still use files.size() as the count of the original eight.
    void WriteBook(const std::string& name, const std::string& data) {
        std::string folder = book;
        Os::CreateDir(folder);
        // Creates the parents from the outside in: for "content/pages/page01.png" first content,
        // then content/pages. The results of CreateDir are ignored because the folders usually
        // exist already from an earlier file.
        for (size_t slash = name.find('/'); slash != std::string::npos;
             slash = name.find('/', slash + 1))
            Os::CreateDir(Source(name.substr(0, slash)));
        WriteFileBytes(Source(name), data);
    }

    PublishResult Publish(const std::string& output, const std::string& from = "",
                          std::vector<std::string>* warnings = nullptr) {
        PublishRequest r;
        r.player = from.empty() ? player : from;
        r.bookDir = book;
        r.output = output;
        // The lambda holds the bare pointer, so the vector has to outlive the call below. Without
        // a vector the request keeps its default callback.
        if (warnings)
            r.warn = [warnings](const std::string& w) { warnings->push_back(w); };
        // The qualifier is needed: inside the struct the plain name finds this method and hides
        // the free function.
        return ::Publish(r);
    }
};

// The payload of a published file, cut out as the player does.
std::string PayloadOf(const std::string& bytes) {
    // The last ten characters are read as a decimal number, leading zeros included, so
    // "0000003000" gives 3000. The payload runs from there up to the trailer. The input must be at
    // least ten bytes long and end in digits, or substr or stoll throws.
    int64_t offset = std::stoll(bytes.substr(bytes.size() - 10));
    return bytes.substr(size_t(offset), bytes.size() - 10 - size_t(offset));
}

// --- trailer ------------------------------------------------------------------

TEST(QbPublishTrailer, IsWrittenAsTenZeroPaddedDigits) {
    // The largest accepted value fills all ten digits. 2147483648 has ten digits as well and is
    // still refused below, so the upper bound comes from the signed 32-bit range and not from the
    // width of the field.
    EXPECT_EQ("0000693760", FormatTrailer(693760));
    EXPECT_EQ("0000000001", FormatTrailer(1));
    EXPECT_EQ("2147483647", FormatTrailer(2147483647));
    for (int64_t bad : {int64_t(0), int64_t(-5), int64_t(2147483648)})
        EXPECT_THROW(FormatTrailer(bad), EPublishError) << bad;
}

// --- PE image -----------------------------------------------------------------

TEST(QbPublishPeImage, NeedsMzAndAPeSignatureInsideTheImage) {
    std::string good = FakePlayer(512);
    std::string noMz = good;
    noMz[1] = 'X';
    std::string badSignature = good;
    // The signature takes up 0x80 to 0x83, so this spoils its last byte and leaves "PE" itself
    // intact: a check of the two letters alone would wrongly accept the file.
    badSignature[0x83] = 1;
    std::string farLfanew = good;
    // e_lfanew is a little-endian number at 0x3C, so setting its second byte to 0x10 turns 0x80
    // into 0x1080, beyond the 512 bytes of the file.
    farLfanew[0x3D] = 0x10; // e_lfanew = 0x1080, past the end
    struct Case {
        const char* what;
        std::string bytes;
        int64_t imageLength;
        bool pe;
    } cases[] = {
        {"fake player", good, 512, true},
        {"no MZ", noMz, 512, false},
        {"PE\\0\\1", badSignature, 512, false},
        {"e_lfanew past the end", farLfanew, 512, false},
        {"signature beyond the image", good, 0x82, false},
        {"shorter than a DOS header", good.substr(0, 0x30), 0x30, false},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        WriteFileBytes(dir.File("p.exe"), c.bytes);
        TFileStream f(dir.File("p.exe"), Os::fmOpenRead);
        // The length passed in can be smaller than the file. With 0x82 the whole signature is
        // present in the file, but it ends at 0x84, outside the image, and must not count.
        EXPECT_EQ(c.pe, IsPeImage(f, c.imageLength)) << c.what;
    }
}

// --- pieces of the writer -----------------------------------------------------

TEST(QbPublishWriterParts, DeflaterOutputInflatesBackWithZlib) {
    struct Case {
        size_t size;
        size_t piece; // bytes handed over per Write
    } cases[] = {
        {0, 1},          {1, 1},           {70000, 50000},
        {300000, 50000}, {400000, 400000}, // one Write whose output needs several rounds of the
                                           // output buffer
    };
    for (const Case& c : cases) {
        // Three quarters of the data is noise and the rest one repeated letter, so both poorly and
        // highly compressible input goes through: 70000 bytes are 52500 of noise and 17500 of 'q'.
        std::string data = NoiseBytes(c.size - c.size / 4, 9) + std::string(c.size / 4, 'q');
        ScratchDir dir;
        {
            TFileStream out(dir.File("d.bin"), fmCreate);
            TRawDeflater deflater(out);
            // The last piece is shortened to what is left: 70000 bytes in pieces of 50000 go out
            // as 50000 and 20000. For size 0 the loop writes nothing, and Finish alone has to
            // produce a valid empty stream.
            for (size_t at = 0; at < data.size(); at += c.piece)
                deflater.Write(data.data() + at, uint32_t(std::min(c.piece, data.size() - at)));
            deflater.Finish();
            // The deflater's own count has to equal what reached the file, and this can be
            // compared only after Finish has written the rest. The enclosing block then closes the
            // file before it is read back.
            EXPECT_EQ(out.Size(), deflater.CompressedSize());
        }
        EXPECT_EQ(data, Inflate(ReadFileBytes(dir.File("d.bin")))) << c.size;
    }
}

TEST(QbPublishWriterParts, EndRecordFieldsStandWhereTheFormatPutsThem) {
    // Each byte of the arguments is different, so a swapped field or a wrong byte order shows up.
    // The count 0x0102 appears twice as 2, 1: once for this disk and once for the whole archive.
    // The size follows as 6, 5, 4, 3 and then the offset.
    std::string end = EncodeEndRecord(0x0102, 0x03040506, 0x0708090A);
    ASSERT_EQ(size_t(ZipFormat::EndRecordSize), end.size());
    // The explicit length of 22 is needed because the literal contains zero bytes, at which the
    // constructor would otherwise stop.
    EXPECT_EQ(std::string("PK\5\6\0\0\0\0\2\1\2\1\6\5\4\3\x0A\x09\x08\x07\0\0", 22), end);
}

TEST(QbPublishWriterParts, LocalHeaderCarriesTheFieldsAndTheName) {
    MemberRecord m;
    m.name = "a/b.txt";
    m.flags = 2;
    m.dosDateTime = 0x11223344;
    m.crc = 0xA1B2C3D4;
    m.compressedSize = 5;
    m.uncompressedSize = 6;
    std::string h = EncodeLocalHeader(m);
    ASSERT_EQ(size_t(ZipFormat::LocalHeaderSize) + 7, h.size());
    EXPECT_EQ(std::string("PK\3\4\x14\0\2\0\x08\0\x44\x33\x22\x11", 14), h.substr(0, 14));
    // Two encoders produce these 12 bytes, one as part of the header and one on its own. They have
    // to agree, or bytes from one could not stand in the place of the other's.
    EXPECT_EQ(EncodeCrcAndSizes(m), h.substr(ZipFormat::Local::Crc, 12));
    // Counted from offset 14: CRC, compressed size and uncompressed size of 4 bytes each, name
    // length 7 and extra length 0 of 2 bytes each, then the 7 bytes of the name, 23 in all.
    EXPECT_EQ(std::string("\xD4\xC3\xB2\xA1\5\0\0\0\6\0\0\0\7\0\0\0a/b.txt", 23), h.substr(14));
}

TEST(QbPublishWriterParts, LimitedStreamRefusesToGrowPastItsLimit) {
    ScratchDir dir;
    TFileStream file(dir.File("l.bin"), fmCreate);
    TLimitedStream out(file, 10);
    out.WriteBuffer("0123456789", 10); // exactly the limit
    EXPECT_THROW_MSG(
        out.WriteBuffer("x", 1), "EPublishError",
        "the published book would be larger than 10 bytes, the most the player can read");
    EXPECT_EQ(10, file.Size()); // the refused write wrote nothing
    // The limit applies to the position a write would reach, not to the sum of bytes written.
    // Twelve bytes have been accepted after the next write, yet the file still ends at 10.
    out.SetPosition(2);
    out.WriteBuffer("ab", 2); // rewriting inside the limit is fine
    EXPECT_EQ(10, file.Size());
    // CheckFits takes a total size and treats the limit as inclusive, just as the writes do: 10
    // passes and 11 is refused.
    EXPECT_NO_THROW(out.CheckFits(10));
    EXPECT_THROW(out.CheckFits(11), EPublishError);
}

TEST(QbPublishWriterParts, TheDefaultLimitIsWhatASigned32BitPositionHolds) {
    EXPECT_EQ(int64_t(2147483647), kMaxBookSize);
    EXPECT_EQ(kMaxBookSize, PublishRequest().maxBookSize);
}

TEST(QbPublishWriterParts, StoredAttributesKeepDosBitsAndSetArchive) {
    struct Case {
        int32_t windows;
        uint32_t stored;
    } cases[] = {
        {0x80, 0x20},                  // FILE_ATTRIBUTE_NORMAL
        {0x20, 0x20},  {0x01, 0x21},   // read-only kept
        {0x21, 0x21},  {0x2006, 0x26}, // hidden and system kept, "not indexed" dropped
        {0x820, 0x20},                 // compressed dropped
    };
    // Traced for 0x2006: bit 0x2000 is dropped, hidden and system (0x06) stay, and the archive bit
    // 0x20 is added, which gives 0x26.
    for (const Case& c : cases)
        EXPECT_EQ(c.stored, StoredAttributes(c.windows)) << std::hex << c.windows;
}

// --- names --------------------------------------------------------------------

TEST(QbPublishNames, WhatThePlayerOrWindowsWouldGetWrongIsLeftOutRefusedOrWarnedAbout) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> kept;
        std::vector<std::string> warnings; // a piece of each expected warning, in order
        std::string refusal;               // the whole message; empty: none
    } cases[] = {
        {{"main.swf", "content/a.png"}, {"main.swf", "content/a.png"}, {}, ""},
        // a full stop anywhere in the path is enough
        {{"main.swf", "content/v1.0/README"}, {"main.swf", "content/v1.0/README"}, {}, ""},
        {{"main.swf", "content/README", "LICENSE"},
         {"main.swf"},
         {"content/README is left out: the player unpacks only names with a full stop in their "
          "path (name it content/README.txt, for example, to keep it)",
          "LICENSE is left out"},
         ""},
        {{"caf\xC3\xA9.png"}, {"caf\xC3\xA9.png"}, {"is not plain ASCII"}, ""},
        {{"what?.png"}, {"what?.png"}, {"does not allow"}, ""},
        {{"content/A.png", "content/b.png", "content/a.png"},
         {},
         {},
         "content/A.png and content/a.png differ only in letter case: on Windows the player "
         "would ask the reader whether to replace one with the other; rename one of them"},
        // Left out first: two names the player never unpacks cannot clash.
        {{"NOTES", "notes"}, {}, {"NOTES is left out", "notes is left out"}, ""},
    };
    for (const Case& c : cases) {
        // Labels failures with the first name of the case, so each case needs at least one name.
        SCOPED_TRACE(c.names[0]);
        std::vector<BookFile> files;
        for (const std::string& name : c.names)
            files.push_back(BookFile{name, "", 0, 0});
        std::vector<std::string> got;
        try {
            // The list is edited in place: names that are left out are gone from it afterwards,
            // which is why the kept names are read from the same vector below. Reaching the next
            // line means nothing was refused, so the case must not expect a refusal.
            CheckMemberNames(files, [&](const std::string& w) { got.push_back(w); });
            EXPECT_EQ("", c.refusal);
        } catch (const EPublishError& e) {
            EXPECT_EQ(c.refusal, e.Message());
            // After a refusal neither the kept names nor the warnings are compared, so those
            // columns are left empty in such a case.
            continue;
        }
        std::vector<std::string> kept;
        for (const BookFile& f : files)
            kept.push_back(f.name);
        EXPECT_EQ(c.kept, kept);
        // This has to be an ASSERT: the loop below indexes both vectors with the same counter and
        // relies on equal lengths.
        ASSERT_EQ(c.warnings.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NE(std::string::npos, got[i].find(c.warnings[i])) << got[i];
    }
    EXPECT_TRUE(ChosenByPlayer("main.swf"));
    EXPECT_FALSE(ChosenByPlayer("content/LICENSE"));
    EXPECT_FALSE(IsReadableName("a\\b.txt"));
    EXPECT_TRUE(IsReadableName("a b.txt"));
}

TEST(QbPublishNames, SamePathSeesThroughSpellingsOfOnePath) {
    // The current folder is needed for the case that compares a relative path with its absolute
    // form.
    std::string cwd = Os::GetCurrentDir();
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {"player.exe", "player.exe", true},
        {"player.exe", "./player.exe", true},
        {"dir/../player.exe", "player.exe", true},
        {"dir//sub\\..\\player.exe", "dir/player.exe", true},
        {"player.exe", cwd + "/player.exe", true},
        {"player.exe", "book.exe", false},
        {"dir/player.exe", "player.exe", false},
    };
    // The test creates none of these files or folders, so the answers have to hold for paths that
    // need not exist, as is normal for an output that is still to be written.
    for (const Case& c : cases)
        EXPECT_EQ(c.same, SameFilePath(c.a, c.b)) << c.a << " / " << c.b;
#ifdef _WIN32
    EXPECT_TRUE(SameFilePath("Player.EXE", "player.exe"));
#else
    EXPECT_FALSE(SameFilePath("Player.EXE", "player.exe"));
#endif
}

// --- publishing ---------------------------------------------------------------

TEST(QbPublishBook, ImageThenPayloadThenTenDigitTrailer) {
    BookFixture f;
    std::string out = f.dir.File("book.exe");
    PublishResult r = f.Publish(out);
    std::string bytes = ReadFileBytes(out);
    EXPECT_EQ(int64_t(f.playerBytes.size()), r.payloadOffset);
    EXPECT_EQ(int64_t(bytes.size()), r.bookSize);
    EXPECT_EQ(f.files.size(), r.memberCount);
    EXPECT_EQ(f.playerBytes, bytes.substr(0, f.playerBytes.size()));
    EXPECT_EQ("0000003000", bytes.substr(bytes.size() - 10));
    EXPECT_EQ("PK\3\4", bytes.substr(3000, 4));
    std::string payload = PayloadOf(bytes);
    // The end record, without a comment, is the last thing before the trailer.
    EXPECT_EQ(std::string("PK\5\6", 4), payload.substr(payload.size() - 22, 4));
    // These two bytes are the comment length of the end record. Zero here is what allows the
    // record to be looked for exactly 22 bytes before the end.
    EXPECT_EQ(std::string("\0\0", 2), payload.substr(payload.size() - 2));
}

TEST(QbPublishBook, PayloadReadsBackWithTheProjectsReader) {
    BookFixture f;
    std::string out = f.dir.File("book.exe");
    f.Publish(out);
    std::string zipPath = f.dir.File("payload.zip");
    // The payload is written to a file of its own, so the reader sees a plain ZIP whose offsets
    // count from 0 and not from the start of the player.
    WriteFileBytes(zipPath, PayloadOf(ReadFileBytes(out)));
    TUnZipper zip(nullptr);
    zip.SetZipName(zipPath);
    zip.ReadDirectory();
    // The loop advances the map iterator in step with the entries, so a differing count has to
    // stop the test before the iterator runs past the end.
    ASSERT_EQ(int32_t(f.files.size()), zip.Count());
    auto expected = f.files.begin(); // std::map: sorted byte by byte, as the writer sorts
    for (int32_t i = 0; i < zip.Count(); ++i, ++expected) {
        const TZipHeaderInfo& e = zip.Entry(i);
        std::string name = expected->first;
        // The reader hands out names with backslashes, while the map and the stored names use
        // forward slashes.
        std::replace(name.begin(), name.end(), '/', '\\');
        SCOPED_TRACE(name);
        EXPECT_EQ(name, e.Directory() + e.FileName());
        EXPECT_EQ(int64_t(expected->second.size()), e.UncompressedSize64());
        EXPECT_EQ(ZlibCrc(expected->second), e.CRC32);
        EXPECT_EQ(uint32_t(Os::FileAge(f.Source(expected->first))), e.ModDateTime);
        // 0x20 is the archive bit, which is expected on each member; the read-only file has 0x01
        // in addition.
        uint32_t attributes = expected->first == "content/locked.xml" ? 0x21 : 0x20;
        EXPECT_EQ(attributes, e.ExternalAttributes);
        EXPECT_EQ(20, e.VersionMadeBy); // MS-DOS host, format 2.0
        EXPECT_EQ(20, e.VersionNeeded);
        EXPECT_EQ(8, e.CompressionMethod);
        EXPECT_FALSE(e.HasDataDescriptor());
    }
    EXPECT_EQ(0, zip.Entry(0).RelativeOffset64()); // offsets count from the payload's first byte
    EXPECT_EQ(0u, zip.EndCentralRecord().CommentLength);
}

// Read field by field here, so that the local headers are checked even where
// the reader trusts the central directory alone.
TEST(QbPublishBook, LocalHeadersAgreeWithTheCentralDirectory) {
    BookFixture f;
    std::string out = f.dir.File("book.exe");
    f.Publish(out);
    std::string payload = PayloadOf(ReadFileBytes(out));
    auto u16 = [&](size_t at) {
        // The casts to uint8_t matter where char is signed: a byte such as 0xB2 would otherwise be
        // extended with ones and spoil the higher bits.
        return uint32_t(uint8_t(payload[at])) | uint32_t(uint8_t(payload[at + 1])) << 8;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // The end record has a fixed 22 bytes when its comment is empty. The signature check below
    // stops the test if that does not hold.
    size_t end = payload.size() - 22;
    ASSERT_EQ(0x06054B50u, u32(end));
    size_t central = u32(end + 16);
    ASSERT_EQ(f.files.size(), size_t(u16(end + 10)));
    ASSERT_EQ(end - central, size_t(u32(end + 12)));
    size_t expectedLocal = 0; // members follow each other without gaps
    for (size_t i = 0; i < f.files.size(); ++i) {
        ASSERT_EQ(0x02014B50u, u32(central));
        size_t nameLength = u16(central + 28);
        std::string name = payload.substr(central + 46, nameLength);
        size_t local = u32(central + 42);
        SCOPED_TRACE(name);
        EXPECT_EQ(expectedLocal, local);
        ASSERT_EQ(0x04034B50u, u32(local));
        // The central record has one more field of 2 bytes in front, the version made by, so the
        // shared run starts at 6 there and at 4 in the local header. The 24 bytes cover version
        // needed, flags, method, time, date, CRC, both sizes and the name length.
        EXPECT_EQ(payload.substr(central + 6, 24),
                  payload.substr(local + 4, 24)); // version .. name length
        EXPECT_EQ(0u, u16(local + 28));           // no extra field
        EXPECT_EQ(name, payload.substr(local + 30, nameLength));
        // The compressed size comes from the central record at offset 20. Inflate also demands
        // that the data is used up, so a size that is off by one byte in either direction fails.
        std::string data = payload.substr(local + 30 + nameLength, u32(central + 20));
        EXPECT_EQ(f.files.at(name), Inflate(data));
        expectedLocal = local + 30 + nameLength + data.size();
        // The step assumes that the central record has neither extra field nor comment. If it had,
        // the next signature check or the final comparison with the end record would fail.
        central += 46 + nameLength;
    }
    // The offset is read from the end record again because central has moved past the last record
    // by now.
    EXPECT_EQ(expectedLocal, size_t(u32(end + 16))); // the directory follows the last member
    EXPECT_EQ(end, central);
}

TEST(QbPublishBook, PayloadUnpacksAsThePlayerUnpacksIt) {
    BookFixture f;
    std::string out = f.dir.File("book.exe");
    f.Publish(out);
    std::string zipPath = f.dir.File("payload.zip");
    WriteFileBytes(zipPath, PayloadOf(ReadFileBytes(out)));
    std::string work = f.dir.File("work");
    ASSERT_TRUE(Os::CreateDir(work));
    TUnZipper zip(nullptr);
    zip.SetZipName(zipPath);
    zip.ReadDirectory();
    // Each member of the fixture has a full stop in its path, so this mask is expected to select
    // them all, which the returned count confirms.
    zip.FilesList().Add("*.*");
    zip.DoAll = false;
    zip.SetDestDir(work);
    zip.RecreateDirs = true;
    zip.RetainAttributes = true;
    EXPECT_EQ(int32_t(f.files.size()), zip.UnZip());
    for (const auto& file : f.files) {
        std::string path = work;
        for (char c : "\\" + file.first)
            path += c == '/' ? '\\' : c;
        EXPECT_EQ(file.second, ReadFileBytes(path)) << file.first;
        // Times are compared with those of the source files, so a writer that stamped members with
        // the time of publishing would be caught here.
        EXPECT_EQ(Os::FileAge(f.Source(file.first)), Os::FileAge(path)) << file.first;
    }
}

TEST(QbPublishBook, PublishingAPublishedBookCutsTheOldBookOff) {
    BookFixture f;
    std::string once = f.dir.File("once.exe"), twice = f.dir.File("twice.exe");
    f.Publish(once);
    // The input is now a whole book, yet the offset stays 3000 and not the size of that file: the
    // old payload and trailer are cut off first. With the same book folder the two outputs are
    // then identical.
    PublishResult r = f.Publish(twice, once);
    EXPECT_EQ(3000, r.payloadOffset);
    EXPECT_EQ(ReadFileBytes(once), ReadFileBytes(twice));

    // Another book on the published one: the old payload is gone entirely.
    f.WriteBook("content/new.xml", "<new/>");
    std::string other = f.dir.File("other.exe");
    f.Publish(other, once);
    std::string bytes = ReadFileBytes(other);
    EXPECT_EQ(f.playerBytes, bytes.substr(0, 3000));
    // The trailer again names the end of the bare player, so publishing repeatedly does not make
    // books pile up behind each other.
    EXPECT_EQ("0000003000", bytes.substr(bytes.size() - 10));
    EXPECT_NE(ReadFileBytes(once), bytes);
}

// A signature covers the file it was made for: publishing voids it. The new
// book keeps none of it (no table, a cleared security directory), so that it
// reads as unsigned and can be signed afresh.
TEST(QbPublishBook, ASignedPlayerOrBookGivesABookWithoutTheSignature) {
    BookFixture f;
    // The player starts with a security directory that is already zero, so clearing it after
    // signing gives these exact bytes back and the images can be compared directly.
    const std::string image = WithSecurityDirectory(f.playerBytes, 0, 0);
    WriteFileBytes(f.player, image);
    const std::string unsignedBook = f.dir.File("unsigned.exe");
    f.Publish(unsignedBook);
    // Fills up to the next multiple of 8. The outer remainder turns 8 into 0 for a size that
    // already fits: 3000 needs 0 bytes and 3001 would need 7. For a signed player the padding
    // counts as part of the image; for a signed book the old trailer gives the offset, so no
    // padding is expected.
    const std::string padded = image + std::string((8 - image.size() % 8) % 8, '\0');
    struct Case {
        const char* what;
        std::string player;
        std::string image; // what the new book starts with
    } cases[] = {
        {"a signed player", SignedFile(image), padded},
        {"a signed book", SignedFile(ReadFileBytes(unsignedBook)), image},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string player = f.dir.File("signed.exe"), out = f.dir.File("book.exe");
        WriteFileBytes(player, c.player);
        PublishResult r = f.Publish(out, player);
        EXPECT_EQ(int64_t(c.image.size()), r.payloadOffset);
        const std::string bytes = ReadFileBytes(out);
        EXPECT_EQ(c.image, bytes.substr(0, c.image.size()));
        // Offsets inside the payload count from its own start, so the payload is the same whatever
        // the length of the image in front of it.
        EXPECT_EQ(PayloadOf(ReadFileBytes(unsignedBook)), PayloadOf(bytes));
        TFileStream book(out, Os::fmOpenRead);
        EXPECT_EQ(0, ReadSecurityDirectory(book).address);
        EXPECT_EQ(0, ReadSecurityDirectory(book).size);
    }
}

TEST(QbPublishBook, APlayerWithAnImplausibleTrailerIsImageThroughout) {
    BookFixture f;
    // Digits at the end, but no local header where they point.
    std::string odd = f.playerBytes + "0000000100";
    WriteFileBytes(f.player, odd);
    std::string out = f.dir.File("book.exe");
    PublishResult r = f.Publish(out);
    // The ten digits are kept as part of the image, so the payload begins at 3010 and not at 3000
    // or 100.
    EXPECT_EQ(int64_t(odd.size()), r.payloadOffset);
    EXPECT_EQ(odd, ReadFileBytes(out).substr(0, odd.size()));
}

TEST(QbPublishBook, SameFolderGivesTheSameBytes) {
    BookFixture f;
    f.Publish(f.dir.File("a.exe"));
    f.Publish(f.dir.File("b.exe"));
    EXPECT_EQ(ReadFileBytes(f.dir.File("a.exe")), ReadFileBytes(f.dir.File("b.exe")));
    // Both spellings of the final separator must leave the member names unchanged. A stray
    // separator at the start of a name would alter the bytes and fail the comparison.
    for (const char* separator : {"/", "\\"}) { // BOOKDIR spelt with a final separator
        PublishRequest r;
        r.player = f.player;
        r.bookDir = f.book + separator;
        r.output = f.dir.File("c.exe");
        Publish(r);
        EXPECT_EQ(ReadFileBytes(f.dir.File("a.exe")), ReadFileBytes(r.output)) << separator;
    }
}

TEST(QbPublishBook, ReplacesAnExistingOutputWhole) {
    BookFixture f;
    std::string out = f.dir.File("book.exe");
    WriteFileBytes(out, std::string(100000, 'z')); // longer than the new book
    f.Publish(out);
    std::string bytes = ReadFileBytes(out);
    // Remains of the older file would show up as a run of this letter after the new content.
    EXPECT_EQ(std::string::npos, bytes.find("zzzz"));
    EXPECT_EQ("0000003000", bytes.substr(bytes.size() - 10));
}

TEST(QbPublishBook, NamesWithoutAFullStopAreLeftOutWithANote) {
    BookFixture f;
    f.WriteBook("content/LICENSE", "free");
    std::vector<std::string> warnings;
    std::string out = f.dir.File("book.exe");
    PublishResult r = f.Publish(out, "", &warnings);
    EXPECT_EQ(f.files.size(), r.memberCount);
    // Member names are stored uncompressed in the headers, so searching the raw bytes is enough to
    // show that the file is absent.
    EXPECT_EQ(std::string::npos, ReadFileBytes(out).find("content/LICENSE"));
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ("content/LICENSE is left out: the player unpacks only names with a full stop in "
              "their path (name it content/LICENSE.txt, for example, to keep it)",
              warnings[0]);
}

TEST(QbPublishBook, WarningsNeedNoListener) {
    BookFixture f;
    f.WriteBook("content/LICENSE", "free");
    PublishRequest r;
    r.player = f.player;
    r.bookDir = f.book;
    r.output = f.dir.File("book.exe");
    // An empty callback has to be tested before it is called. The extra file makes sure that there
    // is a warning to deliver.
    r.warn = nullptr;
    EXPECT_EQ(f.files.size(), Publish(r).memberCount);
}

#ifndef _WIN32
// Links are never followed: a book takes only what lies inside its folder.
TEST(QbPublishBook, LinksAreLeftOutWithAWarning) {
    BookFixture f;
    auto native = [](std::string p) { // the seam's '\\' is '/' to the system
        std::replace(p.begin(), p.end(), '\\', '/');
        return p;
    };
    WriteFileBytes(f.dir.File("outside.txt"), "not part of the book");
    ASSERT_EQ(0, symlink(native(f.dir.File("outside.txt")).c_str(),
                         native(f.Source("content/linked.txt")).c_str()));
    // This link points at the folder that contains the book folder itself, so a walk that followed
    // it would come round to the same link again and again.
    ASSERT_EQ(0, symlink(native(f.dir.Path()).c_str(), native(f.Source("loop")).c_str()));
    std::vector<std::string> warnings;
    EXPECT_EQ(f.files.size(), f.Publish(f.dir.File("book.exe"), "", &warnings).memberCount);
    // The warnings are sorted before the comparison because their order is not part of what is
    // tested. The parentheses around the vector keep the macro from splitting its braces at the
    // comma.
    EXPECT_EQ((std::vector<std::string>{"content/linked.txt is a link and is left out",
                                        "loop is a link and is left out"}),
              [&] {
                  std::sort(warnings.begin(), warnings.end());
                  return warnings;
              }());
}
#endif

TEST(QbPublishBook, EmptyFoldersAddNothing) {
    BookFixture f;
    ASSERT_TRUE(Os::CreateDir(f.book + "\\empty"));
    EXPECT_EQ(f.files.size(), f.Publish(f.dir.File("book.exe")).memberCount);
}

// --- refusals and failures ----------------------------------------------------

TEST(QbPublishRefusals, EachRefusalNamesItsReasonAndLeavesNothing) {
    struct Case {
        const char* what;
        // Runs after the request has been filled in, so a case can change the files on disk, the
        // request or both.
        std::function<void(BookFixture&, PublishRequest&)> arrange;
        std::string message; // a piece of the expected message
    } cases[] = {
        {"no main.swf",
         [](BookFixture& f, PublishRequest&) { Os::DeleteFile(f.Source("main.swf")); },
         "has no main.swf at its root"},
        {"main.swf only in a folder",
         [](BookFixture& f, PublishRequest&) {
             Os::DeleteFile(f.Source("main.swf"));
             f.WriteBook("content/main.swf", "FWS");
         },
         "has no main.swf at its root"},
#ifndef _WIN32 // two such names in one folder need a file system that tells them apart
        {"names that differ only in letter case",
         [](BookFixture& f, PublishRequest&) { f.WriteBook("content/pages/PAGE01.png", "x"); },
         "content/pages/PAGE01.png and content/pages/page01.png differ only in letter case"},
#endif
        {"book folder missing",
         [](BookFixture& f, PublishRequest& r) { r.bookDir = f.dir.File("nothing"); },
         "does not exist"},
        {"player not PE",
         [](BookFixture& f, PublishRequest&) {
             // The trailing blanks make the file longer than a DOS header of 64 bytes, so it is
             // not refused merely for being too short.
             WriteFileBytes(f.player, "#!/bin/sh\necho not a player\n" + std::string(100, ' '));
         },
         "is not a Windows executable"},
        {"book whose image is not PE",
         [](BookFixture& f, PublishRequest&) {
             // The trailer says 200 and a local header signature stands exactly there, so the file
             // has the form of a published book. The 200 bytes before it, the image, then fail the
             // PE check.
             WriteFileBytes(f.player, std::string(200, 'x') + "PK\3\4" + "0000000200");
         },
         "is not a Windows executable"},
        {"player missing",
         [](BookFixture& f, PublishRequest& r) { r.player = f.dir.File("missing.exe"); },
         "does not exist"},
        {"output is the player", [](BookFixture& f, PublishRequest& r) { r.output = f.player; },
         "is the player itself"},
        {"output is the player, spelt otherwise",
         [](BookFixture& f, PublishRequest& r) { r.output = f.dir.Path() + "/book/../player.exe"; },
         "is the player itself"},
        {"output is a folder", [](BookFixture& f, PublishRequest& r) { r.output = f.book; },
         "is a folder"},
        {"result too large, known before writing",
         [](BookFixture&, PublishRequest& r) { r.maxBookSize = 3000; },
         "would be larger than 3000 bytes"},
        {"result too large while writing the payload",
         [](BookFixture&, PublishRequest& r) { r.maxBookSize = 3000 + 20000; },
         "would be larger than 23000 bytes"},
        {"result too large by the trailer",
         [](BookFixture& f, PublishRequest& r) {
             // One byte less than the book needs: the last write, the trailer, fails.
             std::string probe = f.dir.File("probe.exe");
             // The real size is found by publishing the same fixture once. The probe is deleted
             // again here, before the folder is recorded, so it does not appear in the comparison.
             r.maxBookSize = f.Publish(probe).bookSize - 1;
             Os::DeleteFile(probe);
         },
         "would be larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case keeps a deleted main.swf or a replaced player from affecting
        // the next one.
        BookFixture f;
        PublishRequest r;
        r.player = f.player;
        r.bookDir = f.book;
        r.output = f.dir.File("out.exe");
        c.arrange(f, r);
        // Recorded after arrange, so that files the case itself adds or removes are not taken for
        // traces of the failed run.
        std::vector<std::string> before = FolderNames(f.dir.Path());
        std::string playerBefore = Os::FileExists(f.player) ? ReadFileBytes(f.player) : "";
        try {
            Publish(r);
            // Execution gets here when Publish returned normally. The failure is recorded without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "nothing was refused";
        } catch (const EPublishError& e) {
            EXPECT_NE(std::string::npos, e.Message().find(c.message)) << e.Message();
        }
        EXPECT_EQ(before, FolderNames(f.dir.Path())); // no OUTPUT, no temporary file
        if (!playerBefore.empty()) {
            EXPECT_EQ(playerBefore, ReadFileBytes(f.player));
        }
    }
}

TEST(QbPublishRefusals, AFailureKeepsAnOlderOutputAsItWas) {
    BookFixture f;
    std::string out = f.dir.File("book.exe");
    WriteFileBytes(out, "the older book");
    PublishRequest r;
    r.player = f.player;
    r.bookDir = f.book;
    r.output = out;
    r.maxBookSize = 5000; // fails in the middle of the payload
    EXPECT_THROW(Publish(r), EPublishError);
    // The old file must survive until the new one is complete, so a publish that fails halfway
    // must not have opened the output for writing.
    EXPECT_EQ("the older book", ReadFileBytes(out));
    EXPECT_EQ((std::vector<std::string>{"book", "book.exe", "player.exe"}),
              FolderNames(f.dir.Path()));
}

TEST(QbPublishRefusals, ATemporaryNameInUseIsLeftAlone) {
    BookFixture f;
    std::string out = f.dir.File("book.exe");
    // Occupies the output's name with .tmp added before publishing starts. Publishing still has to
    // succeed, and the listing below shows that no further temporary file stays behind.
    WriteFileBytes(out + ".tmp", "someone else's");
    f.Publish(out);
    EXPECT_EQ("someone else's", ReadFileBytes(out + ".tmp"));
    EXPECT_EQ((std::vector<std::string>{"book", "book.exe", "book.exe.tmp", "player.exe"}),
              FolderNames(f.dir.Path()));
}

// --- listing ------------------------------------------------------------------

TEST(QbPublishListing, ShowsTheOffsetAndTheMembers) {
    BookFixture f;
    std::string out = f.dir.File("book.exe");
    f.Publish(out);
    BookListing l = ReadBookListing(out);
    EXPECT_EQ(3000, l.payloadOffset);
    // 3010 is the image of 3000 bytes and the trailer of 10; what remains is the payload.
    EXPECT_EQ(int64_t(ReadFileBytes(out).size()) - 3010, l.payloadSize);
    ASSERT_EQ(f.files.size(), l.members.size());
    // Index 1 because config.xml sorts before the content folder: the names first differ at 'f'
    // against 't'.
    EXPECT_EQ("content\\book.xml", l.members[1].name);
    EXPECT_EQ(5007, l.members[1].size);
    std::string text = FormatListing(l);
    // Finding the text at position 0 means that the listing starts with this line.
    EXPECT_EQ(0u,
              text.find("payload at offset 3000, " + std::to_string(l.payloadSize) + " bytes\n"));
    // Six blanks and four digits: the size is set to the right in a column ten characters wide.
    EXPECT_NE(std::string::npos, text.find("      5007 "));
    std::string sep(1, PathDelimiter()); // as qbunzip -l shows names
    // This is the second file in map order, so its date is one day after the fixture's first, 15
    // May. The time is shown without seconds.
    EXPECT_NE(std::string::npos,
              text.find("  2021-05-16 11:17  20    content" + sep + "book.xml\n"));
    EXPECT_NE(std::string::npos, text.find("  21    content" + sep + "locked.xml\n"));
    EXPECT_NE(std::string::npos, text.find(" 8 files\n"));
}

TEST(QbPublishListing, ASignedBookListsAsItDidBeforeSigning) {
    BookFixture f;
    WriteFileBytes(f.player, WithSecurityDirectory(f.playerBytes, 0, 0));
    std::string out = f.dir.File("book.exe"), signedBook = f.dir.File("signed.exe");
    f.Publish(out);
    WriteFileBytes(signedBook, SignedFile(ReadFileBytes(out)));
    BookListing before = ReadBookListing(out);
    BookListing after = ReadBookListing(signedBook);
    EXPECT_EQ(FormatListing(before), FormatListing(after));
    // The size is worked out from the unsigned file, so the signature and any padding in front of
    // it must not be counted as payload.
    EXPECT_EQ(int64_t(ReadFileBytes(out).size()) - 3010, after.payloadSize);
}

TEST(QbPublishListing, RefusesAFileWithoutABook) {
    BookFixture f;
    EXPECT_THROW_MSG(ReadBookListing(f.player), "EPublishError",
                     f.player + " carries no book (no trailer pointing at a ZIP payload)");
}

TEST(QbPublishListing, ADamagedPayloadIsReported) {
    BookFixture f;
    std::string out = f.dir.File("book.exe");
    f.Publish(out);
    std::string bytes = ReadFileBytes(out);
    // 32 is the 10 bytes of the trailer and the 22 of the end record. The trailer and the first
    // local header stay intact, so the file still looks like a book and the failure has to come
    // from reading the payload.
    bytes.replace(bytes.size() - 32, 4, "XXXX"); // the end record's signature
    WriteFileBytes(out, bytes);
    EXPECT_THROW(ReadBookListing(out), Exception);
}

// --- command line -------------------------------------------------------------

TEST(QbPublishOptions, CommandLinesAndTheirMeaning) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        // Compared for accepted command lines only; in the refused rows the value is a filler.
        Options::Command command;
    } cases[] = {
        {{"p.exe", "book", "out.exe"}, true, Options::cmdPublish},
        {{"--list", "out.exe"}, true, Options::cmdList},
        {{"-l", "out.exe"}, true, Options::cmdList},
        {{"--version"}, true, Options::cmdVersion},
        {{"--help"}, true, Options::cmdHelp},
        {{}, false, Options::cmdHelp},
        {{"p.exe", "book"}, false, Options::cmdHelp},
        {{"p.exe", "book", "out.exe", "more"}, false, Options::cmdHelp},
        {{"--list"}, false, Options::cmdHelp},
        {{"--version", "x"}, false, Options::cmdHelp},
        {{"--frobnicate"}, false, Options::cmdHelp},
    };
    for (const Case& c : cases) {
        // The first element stands for the program name, so a case without arguments still passes
        // a count of 1. The vector has no closing null pointer, so the parser must go by the count
        // it is given.
        std::vector<char*> argv{const_cast<char*>("qbpublish")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        // The label is the first argument, which must not be read when the list is empty.
        std::string line = c.args.empty() ? "(none)" : c.args[0];
        if (!c.ok) {
            EXPECT_THROW(ParseOptions(int(argv.size()), argv.data()), EPublishError) << line;
            continue;
        }
        Options o = ParseOptions(int(argv.size()), argv.data());
        EXPECT_EQ(c.command, o.command) << line;
    }
    std::vector<char*> argv{const_cast<char*>("qbpublish"), const_cast<char*>("p.exe"),
                            const_cast<char*>("book"), const_cast<char*>("out.exe")};
    // The count of 4 covers the program name and the three paths and has to match the vector
    // above.
    Options o = ParseOptions(4, argv.data());
    EXPECT_EQ("p.exe", o.player);
    EXPECT_EQ("book", o.bookDir);
    EXPECT_EQ("out.exe", o.output);
}

} // namespace
