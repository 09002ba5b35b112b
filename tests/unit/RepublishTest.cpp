// qbpublish --from: old books and projectors published again, the refusals,
// several at once; and what publishing a folder leaves out.
#include "tools/qbpublish/Republish.h"
#include "tools/qbpublish/BookFiles.h"
#include "tools/qbpublish/Options.h"
#include "tools/qbpublish/PublishError.h"
#include "tools/qbpublish/Publisher.h"
#include "tools/qbpublish/WebPlayer.h"

#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Os.h"
#include "base/NameRules.h"
#include "base/Strings.h"
#include "unzip/BookTrailer.h"
#include "unzip/UnZipper.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// "MZ", e_lfanew = 0x80, "PE\0\0" there.
std::string FakePlayer(uint32_t seed) {
    return FakePeImage(TestNoise(2000, seed));
}

// Builds the eight bytes that end a projector: a four-byte marker, then the movie length with its
// low byte first. A length of 302 (0x12E) becomes 2E 01 00 00.
std::string Footer(uint32_t length) {
    std::string f("\x56\x34\x12\xFA", 4);
    for (int i = 0; i < 4; ++i)
        f += char(length >> (8 * i));
    return f;
}

// 704 bytes in all, the four-byte head and 700 of noise. A Footer for it must carry this size,
// since the movie is found by counting back from the footer.
const std::string kMovie = "CWS\x0A" + TestNoise(700, 21);

// True when some line has the part anywhere in it, so a test can name the telling piece of a
// warning and leave out the rest.
bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// A scratch folder with today's player, a book folder and two emulator
// folders (an old and a current web player).
struct FromFixture {
    // Must stay the first member: the initializers of player and book call dir.File, and members
    // are initialized in the order they are declared.
    ScratchDir dir;
    std::string player = dir.File("player.exe");
    std::string book = dir.File("book");
    // Gathers what Republish reports through the warn callback that From sets. Warnings from
    // PublishFolder do not land here, as it sets no callback.
    std::vector<std::string> warnings;

    FromFixture() {
        WriteFileBytes(player, FakePlayer(1));
        EXPECT_TRUE(Os::CreateDir(book));
        EXPECT_TRUE(Os::CreateDir(book + "\\pages"));
        WriteFileBytes(book + "\\main.swf", "FWS\x08" + TestNoise(400, 2));
        WriteFileBytes(book + "\\pages\\page1.png", TestNoise(3000, 3));
        WriteFileBytes(book + "\\config.xml", TestText(2000, 4));
        for (const char* name : {"old-web", "new-web"}) {
            std::string web = dir.File(name);
            EXPECT_TRUE(Os::CreateDir(web));
            // The folder name goes into both ruffle.js and core.wasm, so the two web players
            // differ in their bytes. Were they alike, a test could not tell a replaced web player
            // from a kept one.
            WriteFileBytes(web + "\\ruffle.js", std::string(name) + TestText(500, 5));
            // The explicit length is needed because the text starts with a NUL; without it the
            // string would be empty and just the name would be written.
            WriteFileBytes(web + "\\core.wasm", std::string("\0asm", 4) + name);
            WriteFileBytes(web + "\\LICENSE", "licence");
        }
    }

    // Publishes the book folder with today's qbpublish, perhaps with a web player.
    std::string PublishFolder(const std::string& name, const std::string& web = "") {
        PublishRequest r;
        r.player = player;
        r.bookDir = book;
        r.output = dir.File(name);
        // Declared outside the if so that the TWebPlayer lives until Publish has returned, not
        // just until Files() has been handed over.
        std::unique_ptr<TWebPlayer> w;
        if (!web.empty()) {
            w = std::make_unique<TWebPlayer>(dir.File(web), "Book");
            r.webPlayer = w->Files();
        }
        Publish(r);
        return r.output;
    }

    // Fills in a request with today's player and no web player; tests that want one set webPlayer,
    // webPlayerDir and title afterwards.
    RepublishRequest From(const std::string& old, const std::string& output) {
        RepublishRequest r;
        r.old = old;
        r.player = player;
        r.output = output;
        // The scratch folder itself, so a test can plant files at the temporary names or look for
        // ones left behind next to its own files.
        r.tempFolder = dir.File("");
        // The callback holds a pointer to this fixture, so the request must not be used after the
        // fixture is gone.
        r.warn = [this](const std::string& w) { warnings.push_back(w); };
        return r;
    }

    // Writes an executable image with the given tail straight after it. The tail decides what the
    // file is: a movie with its Footer makes a projector, plain text makes something that is
    // refused.
    std::string Projector(const std::string& name, const std::string& tail) {
        WriteFileBytes(dir.File(name), FakePlayer(9) + tail);
        return dir.File(name);
    }

    // The members a book unpacks to, as the player unpacks them.
    std::map<std::string, std::string> Unpack(const std::string& bookExe,
                                              const std::string& password = "") {
        // One folder serves every call on a fixture. A second call would find the files of the
        // first still there and could report them as members, so unpack once per fixture.
        std::string work = dir.File("unpacked");
        EXPECT_TRUE(Os::CreateDir(work));
        std::map<std::string, std::string> members;
        {
            TUnZipper zip(nullptr);
            zip.SetZipName(bookExe);
            // The archive is only a part of the executable; the window tells the unzipper where
            // the payload lies, between the image and the trailer.
            zip.SetArchiveWindow(BookPayloadWindow(bookExe));
            zip.SetPassword(password);
            zip.ReadDirectory();
            // The pattern picks names with a full stop, so a member such as notes stays packed and
            // is missing from the map.
            zip.FilesList().Add("*.*");
            zip.DoAll = false;
            zip.SetDestDir(work);
            zip.RecreateDirs = true;
            zip.UnZip();
            for (int32_t i = 0; i < zip.Count(); ++i) {
                std::string name = zip.Entry(i).Directory() + zip.Entry(i).FileName();
                // The directory lists packed members too, so the check on disk decides what was
                // really unpacked. Keys use the '\\' form, as in pages\\text.xml, even where the
                // archive stored '/'.
                if (Os::FileExists(work + "\\" + name))
                    members[name] = ReadFileBytes(work + "\\" + name);
            }
        }
        return members;
    }
};

// Sets just the name and the data. The other fields keep their ZipMember defaults, which a test
// may then change before adding the member.
ZipMember Member(const std::string& name, const std::string& data) {
    ZipMember m;
    m.name = name;
    m.data = data;
    return m;
}

// --- book executables -------------------------------------------------------------

TEST(Republish, TodaysBooksComeBackByteIdentical) {
    struct Case {
        const char* what;
        std::string web; // the old book's web player
        std::function<void(FromFixture&)> extra;
        const char* warning; // what --from must report; empty: nothing asked
    } cases[] = {
        {"plain", "", nullptr, ""},
        {"with the web player", "old-web", nullptr, ""},
        // Left out when the old book was published: nothing left to report.
        {"a name without a full stop", "",
         [](FromFixture& f) { WriteFileBytes(f.book + "\\README", "read me"); }, ""},
        {"a read-only member", "",
         [](FromFixture& f) {
             WriteFileBytes(f.book + "\\pages\\locked.xml", "<locked/>");
             EXPECT_TRUE(Os::FileSetAttr(f.book + "\\pages\\locked.xml", Os::faReadOnly));
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FromFixture f;
        // Runs before the old book is published, so the added file or attribute takes part in
        // making that book and not just in the folder beside it.
        if (c.extra)
            c.extra(f);
        std::string old = f.PublishFolder("old.exe", c.web);
        // Read before Republish runs, so the later comparison with the file on disk would show a
        // change to the old book.
        std::string oldBytes = ReadFileBytes(old);
        RepublishResult r = Republish(f.From(old, f.dir.File("new.exe")));
        EXPECT_EQ(TOldBook::kBook, r.kind);
        // Equality can be asked for because the player is the same on both sides: the copied
        // members, the directory and the trailer must then all come out as Publish wrote them.
        EXPECT_EQ(oldBytes, ReadFileBytes(f.dir.File("new.exe")));
        EXPECT_EQ(oldBytes, ReadFileBytes(old)) << "the old file is never changed";
        if (*c.warning) {
            EXPECT_TRUE(Contains(f.warnings, c.warning)) << f.warnings.size() << " warnings";
        }
    }
}

TEST(Republish, ASignedBookIsReadAndTheNewOneMustBeSignedAgain) {
    // The unsigned run is the counterpart: the warning must appear when the book is signed and
    // must be absent when it is not.
    for (bool isSigned : {false, true}) {
        SCOPED_TRACE(isSigned ? "signed" : "unsigned");
        FromFixture f;
        std::string old = f.PublishFolder("old.exe");
        std::string oldBytes = ReadFileBytes(old);
        if (isSigned)
            WriteFileBytes(old, SignedFile(oldBytes));
        std::string out = f.dir.File("new.exe");
        Republish(f.From(old, out));
        // oldBytes was taken before signing, so equality also shows that nothing of the signature
        // reaches the new book.
        EXPECT_EQ(oldBytes, ReadFileBytes(out));
        EXPECT_EQ(isSigned, Contains(f.warnings, old + " is signed; " + out +
                                                     " carries no signature and must be "
                                                     "signed again"));
    }
}

TEST(Republish, AnotherPlayerAndTheCurrentWebPlayerReplaceTheOldOnes) {
    FromFixture f;
    std::string old = f.PublishFolder("old.exe", "old-web");
    // Written over the same path, so both Republish and the later PublishFolder use it. The added
    // text also makes it longer than the old player, so the payload starts at another offset and
    // the trailer has to follow.
    WriteFileBytes(f.player, FakePlayer(77) + "a newer player");
    RepublishRequest r = f.From(old, f.dir.File("new.exe"));
    r.webPlayer = true;
    r.webPlayerDir = f.dir.File("new-web");
    // Must match the title that PublishFolder gives its TWebPlayer, or the byte comparison below
    // would fail.
    r.title = "Book";
    Republish(r);
    // The yardstick is a book published from the folder with the new player and the new web
    // player; converting the old book must give the very same bytes.
    std::string expected = f.PublishFolder("expected.exe", "new-web");
    EXPECT_EQ(ReadFileBytes(expected), ReadFileBytes(f.dir.File("new.exe")));
    EXPECT_TRUE(Contains(f.warnings, "the old quirebook-web/ (6 files) is replaced"));
}

// An old page stored with '\\' (or a leading separator) is the player's
// quirebook-web\\ all the same: dropped, never kept beside the new one.
TEST(Republish, TheOldWebPlayerGoesWhateverSeparatorItsNamesHave) {
    FromFixture f;
    ZipBuilder zip;
    for (const char* name :
         {"quirebook-web\\index.html", "Quirebook-Web\\old.js", "/quirebook-web/a.css"})
        zip.Add(Member(name, "the old page"));
    zip.Add(Member("main.swf", "FWS" + TestNoise(900, 33)));
    zip.SetLeadingData(FakePlayer(4), false);
    // The trailer is the payload offset in ten decimal digits. 2000 is the length of the image set
    // as leading data, so it points at the first local header.
    zip.SetTrailingData("0000002000");
    WriteFileBytes(f.dir.File("old.exe"), zip.Build());
    RepublishRequest r = f.From(f.dir.File("old.exe"), f.dir.File("new.exe"));
    r.webPlayer = true;
    r.webPlayerDir = f.dir.File("new-web");
    r.title = "Book";
    Republish(r);
    EXPECT_TRUE(Contains(f.warnings, "the old quirebook-web/ (3 files) is replaced"));
    // Reads the directory instead of unpacking: two members with one name would fall on the same
    // file on disk, while the listing shows both.
    TUnZipper reader(nullptr);
    reader.SetZipName(f.dir.File("new.exe"));
    reader.SetArchiveWindow(BookPayloadWindow(f.dir.File("new.exe")));
    reader.ReadDirectory();
    std::vector<std::string> web;
    // Compared without regard to case, so a leftover from Quirebook-Web would be counted as well
    // and spoil the list.
    for (int32_t i = 0; i < reader.Count(); ++i)
        if (CompareText(reader.Entry(i).Directory(), "quirebook-web\\") == 0)
            web.push_back(reader.Entry(i).FileName());
    std::sort(web.begin(), web.end());
    // The list is in byte order, capitals first. The three old names must be gone; an old
    // index.html that was kept would show up as a second one. The folder's LICENSE arrives as
    // LICENSE.txt.
    EXPECT_EQ((std::vector<std::string>{"LICENSE.txt", "core.wasm", "favicon.ico", "index.html",
                                        "quirebook.js", "ruffle.js"}),
              web);
}

TEST(Republish, MembersAreCopiedAsStoredWhateverMadeThem) {
    // What another archiver may have made: data descriptors, a stored member,
    // a Unix host's attributes, an encrypted member whose check byte comes
    // from its time: all come back as they were.
    FromFixture f;
    ZipBuilder zip;
    ZipMember movie = Member("main.swf", "FWS" + TestNoise(900, 30));
    // Method 0 is stored, without compression. With the data descriptor, its checksum and sizes
    // follow the data instead of standing in the local header.
    movie.method = 0;
    movie.dataDescriptor = true;
    ZipMember text = Member("pages/text.xml", TestText(5000, 31));
    // The high byte, 3, names Unix as the host, which decides how the external attributes are to
    // be read. The two have to be copied together to keep their meaning.
    text.versionMadeBy = 0x031E;
    text.externalAttributes = 0x81A40000;
    text.dosTime = 0x4A2B3C4D;
    ZipMember secret = Member("pages/secret.xml", TestText(3000, 32));
    secret.password = "pw";
    // With a descriptor the checksum is not known when the encryption header is written, so the
    // password is checked against the time. A copy with another time would refuse the right
    // password.
    secret.dataDescriptor = true;
    ZipMember notes = Member("notes", "no full stop");
    for (const ZipMember& m : {movie, text, secret, notes})
        zip.Add(m);
    zip.SetLeadingData(FakePlayer(3), false);
    zip.SetTrailingData("0000002000");
    WriteFileBytes(f.dir.File("other.exe"), zip.Build());
    Republish(f.From(f.dir.File("other.exe"), f.dir.File("new.exe")));
    std::map<std::string, std::string> got = f.Unpack(f.dir.File("new.exe"), "pw");
    EXPECT_EQ(movie.data, got["main.swf"]);
    EXPECT_EQ(text.data, got["pages\\text.xml"]);
    EXPECT_EQ(secret.data, got["pages\\secret.xml"]);
    // Asks with count, since the brackets used above would add an empty entry for a missing name.
    EXPECT_EQ(0u, got.count("notes")) << "the player's *.* leaves it packed";
    EXPECT_TRUE(Contains(f.warnings, "notes is left out: the player unpacks only names with a "
                                     "full stop"));
    TUnZipper reader(nullptr);
    reader.SetZipName(f.dir.File("new.exe"));
    reader.SetArchiveWindow(BookPayloadWindow(f.dir.File("new.exe")));
    reader.ReadDirectory();
    // An assertion that stops the test, because Entry(1) is read next. With notes gone and the
    // order kept, entry 1 is pages/text.xml, the member with the unusual fields.
    ASSERT_EQ(3, reader.Count()); // without notes
    EXPECT_EQ(0x031E, reader.Entry(1).VersionMadeBy);
    EXPECT_EQ(0x81A40000u, reader.Entry(1).ExternalAttributes);
    EXPECT_EQ(0x4A2B3C4Du, reader.Entry(1).ModDateTime);
}

// --- projectors -------------------------------------------------------------------

TEST(Republish, AProjectorsMovieBecomesMainSwf) {
    FromFixture f;
    // The layout is image, movie, footer. The footer gives 704, so the movie is the 704 bytes just
    // before it.
    std::string old = f.Projector("game.exe", kMovie + Footer(uint32_t(kMovie.size())));
    RepublishResult r = Republish(f.From(old, f.dir.File("book.exe")));
    EXPECT_EQ(TOldBook::kProjector, r.kind);
    std::map<std::string, std::string> got = f.Unpack(f.dir.File("book.exe"));
    // The movie must be the sole member: no web player was asked for, and neither the projector's
    // image nor its footer may turn up as one.
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(kMovie, got["main.swf"]);
}

#ifndef _WIN32
// Dangling links planted at the temporary names in a shared folder (the
// projector's movie, the book being written) are passed over, never written
// through: every temporary name is created exclusively.
TEST(Republish, DanglingLinksAtTemporaryNamesArePassedOver) {
    FromFixture f;
    std::string old = f.Projector("game.exe", kMovie + Footer(uint32_t(kMovie.size())));
    // The system calls below take '/', while the fixture's paths may hold '\\', so each path is
    // converted before symlink or lstat sees it.
    auto native = [](std::string p) { // the seam's '\\' is '/' to the system
        std::replace(p.begin(), p.end(), '\\', '/');
        return p;
    };
    // The first name lies in tempFolder, the second beside the output. Both are the first choice
    // for their purpose, so Republish has to move on to another name for each.
    const std::string planted[] = {f.dir.File("qbpublish-movie.swf"), f.dir.File("book.exe.tmp")};
    // The folder away is never made, so the links lead nowhere. A test for existence that follows
    // links would take these names for free.
    for (const std::string& at : planted)
        ASSERT_EQ(0, symlink(native(f.dir.File("away\\target")).c_str(), native(at).c_str()));
    Republish(f.From(old, f.dir.File("book.exe")));
    EXPECT_EQ(kMovie, f.Unpack(f.dir.File("book.exe"))["main.swf"]);
    for (const std::string& at : planted) {
        struct stat st;
        // lstat looks at the link itself, where stat would follow it and fail. The links must
        // still be there, neither removed nor replaced by a file.
        EXPECT_TRUE(lstat(native(at).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << at;
    }
    EXPECT_FALSE(Os::DirectoryExists(f.dir.File("away")));
}
#endif

// --- refusals ---------------------------------------------------------------------

// A book executable whose names differ only in letter case, as another
// archiver may have made it.
std::string CaseClash() {
    ZipBuilder zip;
    // A main.swf at the root is needed, or the book would be refused for lacking it before the
    // clash of names could matter.
    zip.AddDeflated("main.swf", "FWS");
    zip.AddDeflated("pages/Page1.xml", "<a/>");
    zip.AddDeflated("pages/page1.xml", "<b/>");
    std::string image = FakePlayer(4);
    zip.SetLeadingData(image, false);
    // Pads the offset with zeros to ten digits: an image of 2000 bytes has four digits, so six
    // zeros go in front and give 0000002000.
    zip.SetTrailingData(std::string(10 - std::to_string(image.size()).size(), '0') +
                        std::to_string(image.size()));
    return zip.Build();
}

TEST(Republish, RefusalsSayWhatWasLookedForAndWriteNothing) {
    std::string image = FakePlayer(9);
    uint32_t n = uint32_t(kMovie.size());
    // Each case breaks one thing. The length past the start is the image size plus 704 plus 1, one
    // byte more than lies before the footer. The footer of 302 exactly covers "PK" and 300 bytes
    // of noise, so the length is right and the content is what fails.
    struct Case {
        const char* what;
        std::string bytes; // empty: a folder
        // A piece of the message that is particular to the cause, so that a refusal for another
        // reason does not pass for the expected one.
        const char* reason;
    } cases[] = {
        {"footer cut short", image + kMovie + Footer(n).substr(0, 6), "cut-short projector footer"},
        {"footer only", Footer(4).substr(0, 4), "cut-short projector footer"},
        {"length past the start", image + kMovie + Footer(n + uint32_t(image.size()) + 1),
         "movie length is more than the"},
        {"no movie there", image + "PK" + TestNoise(300, 5) + Footer(302), "no Flash movie"},
        {"movie too short", image + "FWS" + Footer(3), "no Flash movie"},
        {"trailer pointing outside", image + "PK\3\4" + "0000099999",
         "giving the payload offset 99999, but no ZIP local header"},
        {"trailer pointing at no header", image + "PK\5\6" + "0000002000",
         "giving the payload offset 2000"},
        {"not an executable", TestNoise(500, 6) + kMovie + Footer(n),
         "is not a Windows executable"},
        {"a payload with no image before it", TestNoise(500, 6) + "PK\3\4" + "0000000500",
         "is not a Windows executable (no MZ header leading to a PE header before its payload)"},
        {"neither", image + TestText(300, 7), "is neither a book executable"},
        {"empty", "", "is neither a book executable"},
        {"names that differ only in letter case", CaseClash(),
         "carries a book that cannot be published again: pages/Page1.xml and pages/page1.xml "
         "differ only in letter case"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FromFixture f;
        std::string old = f.dir.File("old.exe");
        WriteFileBytes(old, c.bytes);
        try {
            Republish(f.From(old, f.dir.File("new.exe")));
            // Reached when nothing was thrown. An exception of another type is not caught here and
            // fails the test too.
            ADD_FAILURE() << "converted";
        } catch (const EPublishError& e) {
            EXPECT_NE(std::string::npos, e.Message().find(c.reason)) << e.Message();
            // Position 0: the message must begin with the path, so that with several files it is
            // plain which one was refused.
            EXPECT_EQ(0u, e.Message().find(old)) << "names the file: " << e.Message();
        }
        EXPECT_FALSE(Os::FileExists(f.dir.File("new.exe")));
        EXPECT_EQ(c.bytes, ReadFileBytes(old));
        std::vector<Os::DirEntry> entries;
        // The scratch folder is also the temporary folder, so anything named qbpublish- found here
        // was not cleaned up. A failed listing stops the test, as an empty list would let the loop
        // pass unseen.
        ASSERT_TRUE(Os::ListFolder(f.dir.File(""), entries));
        for (const Os::DirEntry& e : entries)
            EXPECT_EQ(std::string::npos, e.name.find("qbpublish-")) << "left behind: " << e.name;
    }
}

TEST(Republish, OutputsThatMustNotBeReplacedAreRefused) {
    FromFixture f;
    std::string old = f.PublishFolder("old.exe");
    std::string oldBytes = ReadFileBytes(old);
    EXPECT_THROW_MSG(Republish(f.From(old, old)), "EPublishError",
                     "OUTPUT " + old +
                         " is the old executable itself, which is never changed; "
                         "choose another name");
    // qbpublish --from a.exe b.exe player.exe without --out-dir: player.exe is no output.
    std::string playerBytes = ReadFileBytes(f.player);
    // The message points to --out-dir because a list of executables given without it puts the last
    // one in the place of OUTPUT.
    EXPECT_THROW_MSG(Republish(f.From(old, f.player)), "EPublishError",
                     "OUTPUT " + f.player +
                         " exists and carries no book; it is left alone "
                         "(several executables need --out-dir DIR)");
    EXPECT_EQ(playerBytes, ReadFileBytes(f.player));
    EXPECT_EQ(oldBytes, ReadFileBytes(old));
    std::string bookWithoutMovie = f.dir.File("nomovie.exe");
    ZipBuilder zip;
    // The payload and its trailer are sound and a.txt has a full stop, so the missing main.swf is
    // the one reason left to refuse.
    zip.AddDeflated("a.txt", "a");
    zip.SetLeadingData(FakePlayer(4), false);
    zip.SetTrailingData("0000002000");
    WriteFileBytes(bookWithoutMovie, zip.Build());
    EXPECT_THROW_MSG(Republish(f.From(bookWithoutMovie, f.dir.File("n.exe"))), "EPublishError",
                     bookWithoutMovie +
                         " carries a book without main.swf at its root, which the player starts");
}

// --- several at once --------------------------------------------------------------

TEST(Republish, SeveralAtOnceGoOnAfterARefusal) {
    FromFixture f;
    std::string book = f.PublishFolder("book.exe");
    std::string game = f.Projector("game.exe", kMovie + Footer(uint32_t(kMovie.size())));
    std::string bad = f.Projector("bad.exe", "nothing here");
    ASSERT_TRUE(Os::CreateDir(f.dir.File("twin")));
    // The same file name in another folder: both would become out\\game.exe, so the later one must
    // be refused and not written over the first.
    std::string twin = f.dir.File("twin\\game.exe");
    WriteFileBytes(twin, ReadFileBytes(game));
    std::string out = f.dir.File("out");
    ASSERT_TRUE(Os::CreateDir(out));
    std::vector<BatchOutcome> outcomes;
    size_t progress = 0;
    // From gets empty names because the list and the output folder supply them for each book; the
    // player, the temporary folder and the callback are shared by the batch.
    size_t converted = RepublishAll(
        {book, bad, game, twin}, out, f.From("", ""),
        [&](size_t i, size_t count, const std::string&) {
            EXPECT_EQ(4u, count);
            // Compares and then counts up, so the calls must come with 0, 1, 2, 3 in that order,
            // refused books included.
            EXPECT_EQ(progress++, i);
        },
        [&](size_t, size_t, const BatchOutcome& o) { outcomes.push_back(o); });
    // book and game are converted; bad and twin are refused. Each of the four still has an outcome
    // at its own place, with an empty error for success.
    EXPECT_EQ(2u, converted);
    ASSERT_EQ(4u, outcomes.size());
    EXPECT_EQ("", outcomes[0].error);
    EXPECT_NE(std::string::npos, outcomes[1].error.find("is neither a book executable"));
    EXPECT_EQ("", outcomes[2].error);
    EXPECT_NE(std::string::npos, outcomes[3].error.find("same name")) << outcomes[3].error;
    EXPECT_EQ(ReadFileBytes(book), ReadFileBytes(out + "\\book.exe"));
    EXPECT_TRUE(Os::FileExists(out + "\\game.exe"));
    EXPECT_FALSE(Os::FileExists(out + "\\bad.exe"));
    // A missing output folder concerns the whole batch, so it is thrown and not recorded as the
    // outcome of one book. The progress callback may be null.
    EXPECT_THROW_MSG(RepublishAll({book}, f.dir.File("missing"), f.From("", ""), nullptr,
                                  [](size_t, size_t, const BatchOutcome&) {}),
                     "EPublishError",
                     "the output folder " + f.dir.File("missing") + " does not exist");
}

TEST(Republish, CommandLines) {
    // Without --out-dir the last two names are PLAYER and OUTPUT; with it the last is PLAYER and
    // those before it are old books. So a.exe b.exe p.exe with --out-dir gives two books, while
    // p.exe alone leaves none and is refused.
    struct Case {
        std::vector<const char*> args;
        const char* error; // empty: accepted
        std::vector<std::string> from;
        std::string player, output, outDir;
    } cases[] = {
        {{"--from", "old.exe", "p.exe", "new.exe"}, "", {"old.exe"}, "p.exe", "new.exe", ""},
        {{"--web-player", "--from", "old.exe", "p.exe", "new.exe"},
         "",
         {"old.exe"},
         "p.exe",
         "new.exe",
         ""},
        {{"--from", "a.exe", "b.exe", "--out-dir", "d", "p.exe"},
         "",
         {"a.exe", "b.exe"},
         "p.exe",
         "",
         "d"},
        {{"--from", "a.exe", "--out-dir=d", "--web-player", "p.exe"},
         "",
         {"a.exe"},
         "p.exe",
         "",
         "d"},
        {{"--from", "a.exe", "b.exe", "p.exe", "o.exe"},
         "several executables need --out-dir",
         {},
         "",
         "",
         ""},
        {{"--from", "a.exe", "p.exe"}, "--from takes OLD.exe PLAYER OUTPUT", {}, "", "", ""},
        {{"--from", "p.exe", "--out-dir", "d"},
         "takes the executables and then PLAYER",
         {},
         "",
         "",
         ""},
        {{"--from", "a.exe", "--title", "T", "p.exe", "o.exe"},
         "needs --web-player",
         {},
         "",
         "",
         ""},
        {{"--from", "a.exe", "-x", "p.exe", "o.exe"}, "unknown option -x", {}, "", "", ""},
    };
    for (const Case& c : cases) {
        // ParseOptions takes the arguments as main gets them, so the program name goes first.
        std::vector<char*> argv{const_cast<char*>("qbpublish")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        SCOPED_TRACE(std::to_string(c.args.size()) + " " + c.args.back());
        // For a refused line just the message is compared; the fields after error are fillers
        // there.
        if (*c.error) {
            try {
                ParseOptions(int(argv.size()), argv.data());
                ADD_FAILURE() << "accepted";
            } catch (const EPublishError& e) {
                EXPECT_NE(std::string::npos, e.Message().find(c.error)) << e.Message();
            }
            continue;
        }
        Options o = ParseOptions(int(argv.size()), argv.data());
        EXPECT_EQ(Options::cmdFrom, o.command);
        EXPECT_EQ(c.from, o.from);
        EXPECT_EQ(c.player, o.player);
        EXPECT_EQ(c.output, o.output);
        EXPECT_EQ(c.outDir, o.outDir);
    }
}

// --- what publishing a folder leaves out ------------------------------------------

TEST(PublishFolder, TheOutputEarlierBooksAndSystemClutterAreLeftOutWithANote) {
    FromFixture f;
    // The output lies inside the folder being published, so the second run meets the book of the
    // first among the files to pack.
    std::string out = f.book + "\\book.exe";
    PublishRequest r;
    r.player = f.player;
    r.bookDir = f.book;
    r.output = out;
    std::vector<std::string> notes;
    r.warn = [&](const std::string& w) { notes.push_back(w); };
    // Run while the folder is still free of clutter, to get the member count that the second run
    // is measured against.
    PublishResult first = Publish(r);
    std::string firstBytes = ReadFileBytes(out);
    WriteFileBytes(f.book + "\\earlier.exe", firstBytes); // a copy of an earlier book
    WriteFileBytes(out + ".tmp", "left by a crash");
    // A numbered temporary name, which a run takes when the plain .tmp is occupied. It belongs to
    // the output like .tmp does, unlike book.exe.v2.tmp below, where v2 is no number.
    WriteFileBytes(out + ".2.tmp", "left by a crash");
    WriteFileBytes(f.book + "\\.DS_Store", "x");
    WriteFileBytes(f.book + "\\pages\\Thumbs.db", "x");
    WriteFileBytes(f.book + "\\._main.swf", "x");
    ASSERT_TRUE(Os::CreateDir(f.book + "\\.git"));
    WriteFileBytes(f.book + "\\.git\\HEAD", "ref");
    WriteFileBytes(f.book + "\\.notes.txt", "a hidden file of the author's");
    WriteFileBytes(f.book + "\\book.exe.v2.tmp", "not a temporary name of ours");
    // Drops the notes of the first run, so the ones looked for below must come from the second.
    notes.clear();
    PublishResult second = Publish(r);
    // Of the files added since the first run, two are packed. Comparing with the first count keeps
    // the test right when the fixture gets more pages.
    EXPECT_EQ(first.memberCount + 2, second.memberCount) << "the hidden file and book.exe.v2.tmp";
    for (const char* note :
         {"book.exe is the book being written", "book.exe.tmp is the book being written",
          "book.exe.2.tmp is the book being written", "left out earlier.exe: a book executable",
          "left out system files: .DS_Store, ._main.swf, .git/, pages/Thumbs.db",
          ".notes.txt is a hidden file; it is packed"})
        EXPECT_TRUE(Contains(notes, note)) << note;
}

TEST(PublishFolder, SwappedArgumentsAndAMissingOutputFolderAreNamed) {
    FromFixture f;
    PublishRequest r;
    // Player and book folder change places here, the likely slip on the command line, so the
    // message has to recall the order.
    r.player = f.book;
    r.bookDir = f.player;
    r.output = f.dir.File("out.exe");
    EXPECT_THROW_MSG(Publish(r), "EPublishError",
                     "the player " + f.book +
                         " is a folder; the order is PLAYER BOOKDIR OUTPUT (qbpublish --help)");
    r.player = f.player;
    r.bookDir = f.book;
    // The player and the folder are right again by now, so the missing output folder is the one
    // thing left to refuse.
    r.output = f.dir.File("missing\\out.exe");
    EXPECT_THROW_MSG(Publish(r), "EPublishError",
                     "cannot write " + r.output + ": the folder " + f.dir.File("missing\\") +
                         " does not exist");
}

} // namespace
