// qbpublish --web-player: the page and its escaping, the emulator's files as
// members, the refusals, the options, and a published book that carries the
// web player next to the book's own files, unpacked as the player unpacks it.
#include "tools/qbpublish/WebPlayer.h"
#include "launcher/PlayerIcon.h"
#include "tools/qbpublish/MemberNames.h"
#include "tools/qbpublish/Options.h"
#include "tools/qbpublish/PublishError.h"
#include "tools/qbpublish/Publisher.h"
#include "tools/qbpublish/WasmFeatures.h"
#include "tools/qbpublish/WebPlayerPage.h"

#include "TestSupport.h"

#include "base/Os.h"
#include "base/Streams.h"
#include "unzip/UnZipper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A file that passes for a PE image: "MZ", e_lfanew = 0x80, "PE\0\0" there.
std::string FakePlayer() {
    return FakePeImage(TestNoise(2000, 11));
}

// The emulator's folder as the npm package lays it out, in small.
const std::map<std::string, std::string> kEmulatorFiles = {
    {"ruffle.js", "/* loader */ " + TestText(3000, 1)},
    {"core.ruffle.0123abcd.js", TestText(2000, 2)},
    {"0123abcd.wasm", std::string("\0asm\1\0\0\0", 8) + TestNoise(5000, 3)},
    {"ruffle.js.map", TestText(900, 4)},
    {"LICENSE_MIT", "MIT licence text"},
    {"LICENSE_APACHE", "Apache licence text"},
    {"package.json", "{\"name\": \"emulator\"}"},
    {"README.md", "# the emulator"},
};

// A module of the given sections (id, body) after the magic number and version.
std::string Module(const std::vector<std::pair<int, std::string>>& sections) {
    // The length is given because the first byte is zero: built from the bare literal, the string
    // would stop there and be empty.
    std::string m("\0asm\1\0\0\0", 8);
    for (const auto& s : sections) {
        m += char(s.first);
        // The low seven bits go first with the "more follows" bit set, then the next seven. A body
        // of 200 bytes gives C8 01, and one of 40 gives A8 00, a padded form that LEB128 allows.
        // The second byte must keep its top bit clear, so a body has to stay below 16384 bytes.
        m += char(0x80 | (s.second.size() & 0x7F)); // sizes in two LEB128 bytes
        m += char(s.second.size() >> 7);
        m += s.second;
    }
    return m;
}

// A custom section's body: its name, then the content.
std::string Custom(const std::string& name, const std::string& content) {
    // The length takes one byte, which is a whole LEB128 number only below 128. "target_features"
    // gives 0F and then its 15 letters.
    return char(name.size()) + name + content;
}

// A target_features body: "+name" per feature.
std::string Features(const std::vector<std::string>& names) {
    // The count comes first, in one byte like the lengths. For "simd128" and "bulk-memory" the
    // result is 02, '+', 07, "simd128", '+', 0B, "bulk-memory", 23 bytes altogether.
    std::string s(1, char(names.size()));
    for (const std::string& n : names)
        s += '+' + std::string(1, char(n.size())) + n;
    return s;
}

// A scratch folder holding an emulator folder and a small book.
struct WebFixture {
    // Declared first because the paths below are built from it, and members are initialised in the
    // order of their declaration.
    ScratchDir dir;
    std::string emulator = dir.File("emulator");
    std::string book = dir.File("book");
    std::string player = dir.File("player.exe");

    // EXPECT and not ASSERT: a fatal assertion returns from the function, which a constructor
    // cannot do.
    WebFixture() {
        EXPECT_TRUE(Os::CreateDir(emulator));
        for (const auto& f : kEmulatorFiles)
            WriteFileBytes(emulator + "\\" + f.first, f.second);
        EXPECT_TRUE(Os::CreateDir(emulator + "\\nested")); // folders are not the emulator's files
        // The name ends in ".js" so that a walk going down into folders would add it, and the
        // exact list of members expected further down would no longer match.
        WriteFileBytes(emulator + "\\nested\\inner.js", "nested");
        EXPECT_TRUE(Os::CreateDir(book));
        EXPECT_TRUE(Os::CreateDir(book + "\\content"));
        // This and content\book.xml are the book's two files; the member counts in the tests of
        // the published book add 2 for them.
        WriteFileBytes(book + "\\main.swf", "FWS\x08" + TestNoise(300, 5));
        WriteFileBytes(book + "\\content\\book.xml", "<book/>");
        WriteFileBytes(player, FakePlayer());
    }

    void Remove(const std::string& name) { EXPECT_TRUE(Os::DeleteFile(emulator + "\\" + name)); }

    // The entries of web name files on disk by path, and some of those are temporary files that go
    // with their TWebPlayer, so that object must still be alive during this call. An empty list
    // publishes the book alone.
    PublishResult Publish(const std::string& output, const std::vector<BookFile>& web) {
        PublishRequest r;
        r.player = player;
        r.bookDir = book;
        r.output = output;
        r.webPlayer = web;
        // The leading colons are needed: inside the struct, the plain name finds this member and
        // hides the free function.
        return ::Publish(r);
    }
};

bool HasWasmName(const std::string& name) {
    // The length test comes first so that size() - 5 cannot wrap below zero. A name that is just
    // ".wasm" does not count.
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".wasm") == 0;
}

std::vector<std::string> NamesOf(const std::vector<BookFile>& files) {
    std::vector<std::string> names;
    for (const BookFile& f : files)
        names.push_back(f.name);
    return names;
}

// The result points into the caller's vector and is good only while that vector stands unchanged.
// It is null when no member has exactly this name.
const BookFile* Find(const std::vector<BookFile>& files, const std::string& name) {
    for (const BookFile& f : files)
        if (f.name == name)
            return &f;
    return nullptr;
}

// The last ten bytes of a published file hold, as decimal text, the offset at which the archive
// starts. With 5000 bytes and an offset of 1200, the payload is the 3790 bytes from 1200 to 4989.
std::string PayloadOf(const std::string& bytes) {
    int64_t offset = std::stoll(bytes.substr(bytes.size() - 10));
    return bytes.substr(size_t(offset), bytes.size() - 10 - size_t(offset));
}

// Where the central directory starts: everything before it is local entries.
uint32_t CentralDirectoryOffset(const std::string& payload) {
    // An end-of-central-directory record without a comment is 22 bytes long, so it can be found by
    // counting back from the end. An archive comment would shift it and make the fields below
    // wrong.
    const unsigned char* end =
        reinterpret_cast<const unsigned char*>(payload.data() + payload.size() - 22);
    // Bytes 16 to 19 hold the offset, low byte first: 34 12 00 00 is 0x1234. The casts keep a high
    // top byte from being shifted into the sign of an int.
    return uint32_t(end[16]) | uint32_t(end[17]) << 8 | uint32_t(end[18]) << 16 |
           uint32_t(end[19]) << 24;
}

// --- the page -----------------------------------------------------------------------

TEST(WebPlayerPage, TitleTextIsEscapedAndMadeValidUtf8) {
    // Three rules are at work: markup characters become entities, control characters are dropped
    // without a space in their place, and a byte that is not part of well-formed UTF-8 becomes its
    // own EF BF BD. So E2 82 at the end gives two replacements and F4 90 80 80 gives four. After
    // the lone E9 the '!' survives, because it is no continuation byte and is read afresh.
    struct Case {
        const char* text;
        const char* html;
    } cases[] = {
        {"Sample book", "Sample book"},
        {"A <b>bold</b> & \"quoted\" 'one'",
         "A &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot; &#39;one&#39;"},
        {"</title><script>x()</script>", "&lt;/title&gt;&lt;script&gt;x()&lt;/script&gt;"},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x96", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x96"},
        {"line\r\none\ttab\x7F", "lineonetab"},
        {"Latin-1 caf\xE9!", "Latin-1 caf\xEF\xBF\xBD!"},           // a lone lead byte
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},           // a sequence cut short
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"}, // '/' spelt in two bytes
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"too big \xF4\x90\x80\x80", "too big \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.html), HtmlText(c.text)) << c.text;
}

TEST(WebPlayerPage, PageHoldsTheTitleAndLoadsOurScriptBeforeTheEmulator) {
    std::string page = WebPlayerPage("My <Book>");
    EXPECT_NE(std::string::npos, page.find("<title>My &lt;Book&gt;</title>"));
    EXPECT_NE(std::string::npos, page.find("<meta charset=\"utf-8\">"));
    // Relative: the icon beside the page, on the player's server and on a static host.
    EXPECT_NE(std::string::npos, page.find("<link rel=\"icon\" href=\"favicon.ico\">"));
    size_t ours = page.find("<script src=\"quirebook.js\"></script>");
    size_t emulator = page.find("<script src=\"ruffle.js\"></script>");
    // A tag that is not found gives npos, the largest size_t. Without these two stops the order
    // check below would pass on a page with no emulator script.
    ASSERT_NE(std::string::npos, ours);
    ASSERT_NE(std::string::npos, emulator);
    EXPECT_LT(ours, emulator); // the settings must stand before the emulator reads them
    // Every script comes from a file, none is inline.
    size_t scripts = 0;
    // Closing tags are not counted, since "</script" does not contain "<script". Starting again at
    // at + 1 keeps the search from finding the same tag for ever.
    for (size_t at = page.find("<script"); at != std::string::npos;
         at = page.find("<script", at + 1))
        ++scripts;
    EXPECT_EQ(2u, scripts);
    // A web site's page at the book's root loads the same scripts from the folder.
    std::string site = WebPlayerPage("My <Book>", "quirebook-web/");
    EXPECT_LT(site.find("<script src=\"quirebook-web/quirebook.js\"></script>"),
              site.find("<script src=\"quirebook-web/ruffle.js\"></script>"));
    EXPECT_NE(std::string::npos,
              site.find("<link rel=\"icon\" href=\"quirebook-web/favicon.ico\">"));
}

TEST(WebPlayerPage, PlayerIconIsAnIcoFileOfTwoImages) {
    const std::string& icon = PlayerIconFile();
    // The header takes 6 bytes and the two directory entries 16 each, so the loop reads up to byte
    // 37. A shorter file must stop the test here, before those reads.
    ASSERT_GT(icon.size(), 6u + 2 * 16);
    EXPECT_EQ(std::string("\0\0\1\0\2\0", 6), icon.substr(0, 6)); // reserved, type 1 (icon), count
    for (int i = 0; i < 2; ++i) {
        const unsigned char* entry =
            reinterpret_cast<const unsigned char*>(icon.data() + 6 + 16 * i);
        EXPECT_EQ(i == 0 ? 32 : 48, entry[0]) << "width of image " << i;
        // Both numbers stand low byte first: the image's size at byte 8 of its entry, its place in
        // the file at byte 12.
        uint32_t size = entry[8] | entry[9] << 8 | entry[10] << 16 | uint32_t(entry[11]) << 24;
        uint32_t offset = entry[12] | entry[13] << 8 | entry[14] << 16 | uint32_t(entry[15]) << 24;
        // The sum is made in 64 bits. In 32 bits an offset of FFFFFFF0 and a size of 20 (hex)
        // would wrap to 10 and pass as inside the file.
        EXPECT_LE(uint64_t(offset) + size, icon.size()) << "image " << i << " inside the file";
    }
}

TEST(WebPlayerPage, ScriptPlaysTheBooksMovieFromTheBooksFolder) {
    // The script works out its places from its own address and not from the page's. Loaded from
    // /b/quirebook-web/quirebook.js, "./" gives /b/quirebook-web/ for the emulator's files and
    // "../" gives /b/ for the book. That is what lets a page inside the folder and a page at the
    // book's root share one script.
    std::string script = WebPlayerScript();
    for (const char* needed :
         {"new URL(\"./\", document.currentScript.src)", "new URL(\"../\", here)",
          "book + \"main.swf\"", "scale: \"showAll\"", "unmuteOverlay: \"hidden\"",
          "publicPath: here", "letterbox: \"off\"", "base: book", "allowScriptAccess: false",
          "allowFullscreen: true"})
        EXPECT_NE(std::string::npos, script.find(needed)) << needed;
}

// --- the members ---------------------------------------------------------------------

TEST(WebPlayerFiles, EmulatorFilesAndPageGoIntoTheFolderWithFullStops) {
    WebFixture f;
    TWebPlayer web(f.emulator, "Title");
    // The comparison covers the order as well: names are sorted by byte, digits before capitals
    // before small letters. The favicon, index.html and quirebook.js have no source in the
    // emulator's folder; the web player makes them.
    std::vector<std::string> want = {
        "quirebook-web/0123abcd.wasm",   "quirebook-web/LICENSE_APACHE.txt",
        "quirebook-web/LICENSE_MIT.txt", "quirebook-web/core.ruffle.0123abcd.js",
        "quirebook-web/favicon.ico",     "quirebook-web/index.html",
        "quirebook-web/quirebook.js",    "quirebook-web/ruffle.js",
    };
    EXPECT_EQ(want, NamesOf(web.Files()));
    for (const BookFile& file : web.Files())
        EXPECT_TRUE(ChosenByPlayer(file.name)) << file.name;
    for (const auto& source : kEmulatorFiles) {
        // The name a source file should get: "ruffle.js" stays as it is, while "LICENSE_MIT" has
        // no full stop and becomes "LICENSE_MIT.txt".
        std::string name = "quirebook-web/" + source.first +
                           (source.first.find('.') == std::string::npos ? ".txt" : "");
        const BookFile* member = Find(web.Files(), name);
        if (source.first == "ruffle.js.map" || source.first == "package.json" ||
            source.first == "README.md") {
            EXPECT_EQ(nullptr, member) << "no browser loads it";
            continue;
        }
        ASSERT_NE(nullptr, member) << name;
        EXPECT_EQ(source.second, ReadFileBytes(member->path)) << name;
        // A copied file keeps the date of its source, in the packed DOS form that a zip entry
        // stores.
        EXPECT_EQ(uint32_t(Os::FileAge(f.emulator + "\\" + source.first)), member->dosDateTime);
        EXPECT_EQ(uint32_t(Os::faArchive), member->attributes);
    }
}

TEST(WasmFeatures, TargetFeaturesAreReadAndDamagedModulesGiveNone) {
    using Names = std::vector<std::string>;
    std::string code(40, '\x01');
    std::string features = Custom("target_features", Features({"simd128", "bulk-memory"}));
    // The features stand last, so the reader has to step over a code section and over a custom
    // section with another name before it reaches them.
    std::string good = Module({{10, code}, {0, Custom("name", "xyz")}, {0, features}});
    // Damage gives an empty list, not the part read so far. The last section of the good module
    // states 39 bytes; cutting 5 leaves 34, and although "simd128" is still whole there, nothing
    // is reported. In the oversized case FF FF 7F states 2097151 bytes where 40 follow, and in the
    // name case 7F states 127 letters where 15 follow.
    struct Case {
        const char* what;
        std::string module;
        Names want;
    } cases[] = {
        {"features after other sections", good, {"simd128", "bulk-memory"}},
        {"a disallowed feature is not one used",
         Module({{0, Custom("target_features", std::string("\x02+\x04sign-\x07simd128", 16))}}),
         {"sign"}},
        {"no features section", Module({{10, code}, {0, Custom("name", "xyz")}}), {}},
        {"not a module", "MZ" + good.substr(2), {}},
        {"cut inside the section", good.substr(0, good.size() - 5), {}},
        {"section size past the end", good.substr(0, 8) + "\x0a\xff\xff\x7f" + code, {}},
        {"name longer than its section", Module({{0, "\x7ftarget_features"}}), {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, WasmTargetFeatures(c.module)) << c.what;
}

TEST(WebPlayerFiles, OnlyTheModernModuleGoesInWhereThereIsOne) {
    // The two modules differ in "simd128" alone, so that feature is what tells them apart in these
    // cases.
    std::string modern =
        Module({{0, Custom("target_features", Features({"sign-ext", "simd128"}))}});
    std::string fallback = Module({{0, Custom("target_features", Features({"sign-ext"}))}});
    // The modern module has the later name, so simply taking the first would fail. Where no module
    // shows itself as modern, the choice drops nothing: a lone fallback stays, and so do two
    // modules without readable features.
    struct Case {
        const char* what;
        std::map<std::string, std::string> modules; // replacing 0123abcd.wasm
        std::vector<std::string> kept;
    } cases[] = {
        {"modern and fallback",
         {{"aa.wasm", fallback}, {"bb.wasm", modern}},
         {"quirebook-web/bb.wasm"}},
        {"only a fallback", {{"aa.wasm", fallback}}, {"quirebook-web/aa.wasm"}},
        {"modules that say nothing",
         {{"aa.wasm", "\0asm"}, {"bb.wasm", "x"}},
         {"quirebook-web/aa.wasm", "quirebook-web/bb.wasm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebFixture f;
        // The fixture's own module has to go, or it would be a further candidate in each case.
        f.Remove("0123abcd.wasm");
        for (const auto& m : c.modules)
            WriteFileBytes(f.emulator + "\\" + m.first, m.second);
        TWebPlayer web(f.emulator, "t");
        std::vector<std::string> kept;
        for (const BookFile& file : web.Files())
            if (HasWasmName(file.name))
                kept.push_back(file.name);
        EXPECT_EQ(c.kept, kept);
    }
}

TEST(WebPlayerFiles, PageFilesHoldThePageAndCarryTheEmulatorsTime) {
    WebFixture f;
    // The upper half is the date: 39 years after 1980, month 9, day 10. The lower half is 13
    // hours, 33 minutes and 1 unit of two seconds. An odd second could not be stored and would not
    // compare equal.
    uint32_t dos = 0x4F2A6C21; // 2019-09-10 13:33:02
    {
        // Setting the time needs a handle open for writing. The block closes the stream before the
        // web player reads the file.
        TFileStream script(f.emulator + "\\ruffle.js", Os::fmOpenReadWrite);
        ASSERT_TRUE(Os::FileSetDate(script.Handle(), dos));
    }
    // Copies of the paths, because the entries they come from are gone once the web player is
    // destroyed at the end of the block.
    std::string pagePath, scriptPath, iconPath;
    {
        TWebPlayer web(f.emulator, "Caf\xC3\xA9 & Co");
        const BookFile* page = Find(web.Files(), "quirebook-web/index.html");
        const BookFile* script = Find(web.Files(), "quirebook-web/quirebook.js");
        const BookFile* icon = Find(web.Files(), "quirebook-web/favicon.ico");
        ASSERT_NE(nullptr, page);
        ASSERT_NE(nullptr, script);
        ASSERT_NE(nullptr, icon);
        // The title is passed as plain text on both sides, so this also shows that it is escaped
        // once, by the page itself.
        EXPECT_EQ(WebPlayerPage("Caf\xC3\xA9 & Co"), ReadFileBytes(page->path));
        EXPECT_EQ(WebPlayerScript(), ReadFileBytes(script->path));
        EXPECT_EQ(PlayerIconFile(), ReadFileBytes(icon->path));
        // The three made files take the time of ruffle.js and not the moment of writing, so
        // publishing again with the same emulator does not change their dates.
        for (const BookFile* file : {page, script, icon})
            EXPECT_EQ(dos, file->dosDateTime) << file->name;
        pagePath = page->path;
        scriptPath = script->path;
        iconPath = icon->path;
    }
    for (const std::string& path : {pagePath, scriptPath, iconPath})
        EXPECT_FALSE(Os::FileExists(path)) << "a temporary file outlived the web player: " << path;
}

TEST(WebPlayerFiles, AFolderWithoutWhatThePageNeedsIsRefused) {
    struct Case {
        const char* missing; // files removed from the emulator folder
        const char* what;
    } cases[] = {
        {"ruffle.js", "ruffle.js"},
        {"0123abcd.wasm", "WebAssembly module (.wasm)"},
        {"LICENSE_MIT LICENSE_APACHE", "licence file"},
    };
    for (const Case& c : cases) {
        WebFixture f;
        std::string list = c.missing;
        // Takes the list apart at its spaces. For the two licences the first space is at 11, so
        // the first name is removed and the next search starts at 12. No further space is found,
        // the second name runs to the end, and at becomes the list's length, 26.
        for (size_t at = 0; at < list.size();) {
            size_t space = list.find(' ', at);
            f.Remove(list.substr(at, space - at));
            at = space == std::string::npos ? list.size() : space + 1;
        }
        EXPECT_THROW_MSG(TWebPlayer(f.emulator, "t"), "EPublishError",
                         "the web player folder " + f.emulator + " has no " + c.what +
                             " (--web-player=DIR names another folder)");
    }
    WebFixture f;
    // File gives a path without creating anything there, so this folder does not exist. It gets
    // its own message, not the one about a file that is lacking.
    std::string nowhere = f.dir.File("nowhere");
    EXPECT_THROW_MSG(
        TWebPlayer(nowhere, "t"), "EPublishError",
        "the web player folder " + nowhere +
            " has no files (it cannot be read) (--web-player=DIR names another folder)");
}

TEST(WebPlayerFiles, ABookWithAFolderOfThatNameIsRefused) {
    struct Case {
        const char* name;
        bool refused;
    } cases[] = {
        {"quirebook-web/index.html", true},
        {"Quirebook-Web/notes.txt", true}, // one folder on Windows
        {"quirebook-web.txt", false},
        {"content/quirebook-web/x.txt", false},
    };
    // The fields are name, path, DOS time and attributes, 0x20 being the archive bit. The paths
    // lead to no real files, because joining the lists needs the names alone.
    std::vector<BookFile> web = {{"quirebook-web/index.html", "p", 0, 0x20}};
    for (const Case& c : cases) {
        std::vector<BookFile> book = {{"main.swf", "m", 0, 0x20}, {c.name, "n", 0, 0x20}};
        if (c.refused) {
            // "quirebook-web" has 13 letters. The message repeats the book's own spelling, so the
            // second case expects "Quirebook-Web".
            std::string folder = std::string(c.name).substr(0, 13);
            EXPECT_THROW_MSG(AddWebPlayer(book, web), "EPublishError",
                             "the book already has a folder " + folder +
                                 "; --web-player adds its own there");
        } else {
            // The list is extended in place, with the web player's files after the book's. A clash
            // needs the whole first folder name: a longer file name or a folder of that name
            // deeper down is accepted.
            AddWebPlayer(book, web);
            EXPECT_EQ((std::vector<std::string>{"main.swf", c.name, "quirebook-web/index.html"}),
                      NamesOf(book));
        }
    }
}

TEST(WebPlayerFiles, DefaultTitleIsTheBookFoldersName) {
    struct Case {
        const char* dir;
        const char* title;
    } cases[] = {
        {"samples\\book", "book"},
        {"samples/My Book/", "My Book"},
        {"a\\b\\..\\c", "c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.title, DefaultBookTitle(c.dir)) << c.dir;
    // The root has no name of its own, so a fixed title stands in.
    EXPECT_EQ("Quirebook", DefaultBookTitle("\\"));
}

// --- the published book ----------------------------------------------------------------

TEST(WebPlayerBook, BookMembersStayAsTheyWereAndTheWebPlayerFollows) {
    WebFixture f;
    std::string plain = f.dir.File("plain.exe"), withWeb = f.dir.File("web.exe");
    f.Publish(plain, {});
    TWebPlayer web(f.emulator, "Book");
    PublishResult r = f.Publish(withWeb, web.Files());
    // The 2 is for main.swf and content\book.xml; with the fixture's eight web player files the
    // count is 10.
    EXPECT_EQ(2u + web.Files().size(), r.memberCount);
    std::string plainPayload = PayloadOf(ReadFileBytes(plain));
    std::string webPayload = PayloadOf(ReadFileBytes(withWeb));
    // The book's own local entries, byte for byte, come first.
    uint32_t bookEntries = CentralDirectoryOffset(plainPayload);
    // The comparison ends where the plain archive's central directory starts. From there on the
    // two differ by design, since the other archive continues with the web player's entries.
    EXPECT_EQ(plainPayload.substr(0, bookEntries), webPayload.substr(0, bookEntries));
}

TEST(WebPlayerBook, ThePlayersPatternUnpacksEveryWebPlayerFile) {
    WebFixture f;
    std::string out = f.dir.File("web.exe");
    TWebPlayer web(f.emulator, "Book");
    f.Publish(out, web.Files());
    std::string zipPath = f.dir.File("payload.zip");
    // The payload is written out as an archive by itself, without the player in front and the
    // ten-byte trailer behind.
    WriteFileBytes(zipPath, PayloadOf(ReadFileBytes(out)));
    std::string work = f.dir.File("work");
    ASSERT_TRUE(Os::CreateDir(work));
    TUnZipper zip(nullptr);
    zip.SetZipName(zipPath);
    zip.ReadDirectory();
    zip.FilesList().Add("*.*");
    // With DoAll on, the extraction would not depend on the pattern, and a member that the pattern
    // misses would go unnoticed.
    zip.DoAll = false;
    zip.SetDestDir(work);
    zip.RecreateDirs = true;
    // The pattern also has to reach into folders: the count takes in content\book.xml and the
    // files under quirebook-web.
    EXPECT_EQ(int32_t(2 + web.Files().size()), zip.UnZip());
    for (const BookFile& file : web.Files()) {
        std::string path = work + "\\" + file.name;
        // Member names use forward slashes, the unpacked files Windows paths.
        std::replace(path.begin(), path.end(), '/', '\\');
        EXPECT_EQ(ReadFileBytes(file.path), ReadFileBytes(path)) << file.name;
    }
    // Checked against the page function itself, so the result does not rest on the temporary file
    // that was packed.
    EXPECT_EQ(WebPlayerPage("Book"), ReadFileBytes(work + "\\quirebook-web\\index.html"));
}

// --- the command line --------------------------------------------------------------------

TEST(WebPlayerOptions, PublishingOptionsAndTheirValues) {
    // The rows fix these rules: options stand before the three paths, all three paths are needed,
    // --title needs a value and goes with --web-player, a folder given after '=' must not be
    // empty, and --web-player does not mix with --list. In a refused row the last three fields are
    // fillers that are not compared.
    struct Case {
        std::vector<const char*> args;
        bool ok;
        bool webPlayer;
        const char* dir;
        const char* title;
    } cases[] = {
        {{"p.exe", "book", "out.exe"}, true, false, "", ""},
        {{"--web-player", "p.exe", "book", "out.exe"}, true, true, "", ""},
        {{"--web-player=emu", "p.exe", "book", "out.exe"}, true, true, "emu", ""},
        {{"--web-player", "--title", "My Book", "p.exe", "book", "out.exe"},
         true,
         true,
         "",
         "My Book"},
        {{"--title=T", "--web-player=e", "p.exe", "book", "out.exe"}, true, true, "e", "T"},
        {{"--title", "T", "p.exe", "book", "out.exe"}, false, false, "", ""},
        {{"--web-player=", "p.exe", "book", "out.exe"}, false, false, "", ""},
        {{"--web-player", "--title"}, false, false, "", ""},
        {{"--web-player"}, false, false, "", ""},
        {{"--web-player", "--list", "out.exe"}, false, false, "", ""},
        {{"--web-player", "p.exe", "book"}, false, false, "", ""},
        {{"p.exe", "--web-player", "book", "out.exe"}, false, false, "", ""},
    };
    for (const Case& c : cases) {
        // The first entry stands for the program's name, as in the arguments of main. The casts
        // are there because main's argv is not const.
        std::vector<char*> argv{const_cast<char*>("qbpublish")};
        std::string line;
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
            line += std::string(a) + " ";
        }
        if (!c.ok) {
            EXPECT_THROW(ParseOptions(int(argv.size()), argv.data()), EPublishError) << line;
            continue;
        }
        Options o = ParseOptions(int(argv.size()), argv.data());
        EXPECT_EQ(Options::cmdPublish, o.command) << line;
        EXPECT_EQ(c.webPlayer, o.webPlayer) << line;
        // A bare --web-player leaves the folder empty, so webPlayer with an empty webPlayerDir
        // means that none was named.
        EXPECT_EQ(c.dir, o.webPlayerDir) << line;
        EXPECT_EQ(c.title, o.title) << line;
        EXPECT_EQ("p.exe", o.player) << line;
        EXPECT_EQ("book", o.bookDir) << line;
        EXPECT_EQ("out.exe", o.output) << line;
    }
}

} // namespace
