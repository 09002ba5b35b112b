// qbpublish --site: a book and the web player written as a folder for a
// static web host. The folder's files against their sources, the refusals
// and failures that leave nothing, an old book's members unpacked by the
// reader, and the command lines of --pages and --site.
#include "tools/qbpublish/BookFiles.h"
#include "tools/qbpublish/OldBook.h"
#include "tools/qbpublish/Options.h"
#include "tools/qbpublish/PublishError.h"
#include "tools/qbpublish/Publisher.h"
#include "tools/qbpublish/Site.h"
#include "tools/qbpublish/WebPlayerPage.h"

#include "TestSupport.h"

#include "base/Os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Lists all that lies below a folder, as sorted names relative to it with '/' between the parts
// and a '/' at the end of each folder's name. Only names are collected, no contents.
std::vector<std::string> Tree(const std::string& folder, const std::string& prefix = "") {
    std::vector<Os::DirEntry> entries;
    Os::ListFolder(folder, entries);
    std::vector<std::string> names;
    for (const Os::DirEntry& e : entries) {
        if (e.name == "." || e.name == "..")
            continue;
        names.push_back(prefix + e.name + (e.isDirectory ? "/" : ""));
        // The folder's own entry, which already ends in '/', is the prefix of what lies inside.
        // The inner call has returned before anything more is pushed, so the reference to the last
        // name stays valid while it is used.
        if (e.isDirectory)
            for (const std::string& inner : Tree(folder + "\\" + e.name, names.back()))
                names.push_back(inner);
    }
    // The inner lists are sorted already, but the folder's own entries come in the order the
    // system gives them.
    std::sort(names.begin(), names.end());
    return names;
}

// A scratch folder with a small book and a stand-alone emulator folder, made anew for each case.
// The site folder is only named here, not created. dir has to stay the first member: the paths
// below are initialised from it, in the order of declaration.
struct SiteFixture {
    ScratchDir dir;
    std::string emulator = dir.File("emulator");
    std::string book = dir.File("book");
    std::string site = dir.File("site");
    // The names are those the site has to show, with '/'; Source turns them into paths on disk.
    // The same map writes the book and later checks the copies.
    std::map<std::string, std::string> files = {
        {"main.swf", "FWS\x0A" + TestNoise(3000, 1)},
        {"content/book.xml", "<book title=\"t\"/>"},
        {"content/pages/page01.png", TestNoise(70000, 2)}, // more than one copy chunk
    };

    SiteFixture() {
        Os::CreateDir(emulator);
        WriteFileBytes(emulator + "\\ruffle.js", "/* loader */");
        // The length is given because the text starts with a zero byte, at which a plain literal
        // would end.
        WriteFileBytes(emulator + "\\a.wasm", std::string("\0asm\1\0\0\0", 8));
        WriteFileBytes(emulator + "\\LICENSE_MIT", "licence");
        Os::CreateDir(book);
        Os::CreateDir(book + "\\content");
        Os::CreateDir(book + "\\content\\pages");
        for (const auto& f : files)
            WriteFileBytes(Source(f.first), f.second);
    }

    std::string Source(const std::string& name) const {
        std::string path = book + "\\" + name;
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    // The book is listed at the moment of this call. A test that adds a book file afterwards has
    // to call CollectBook again, and a file deleted afterwards is still in the list.
    SiteRequest Request() const {
        SiteRequest r;
        r.dir = site;
        r.files = CollectBook(book, [](const std::string&) {});
        r.emulatorDir = emulator;
        // The angle brackets are markup characters in HTML, so the title also tries how the page
        // writes them.
        r.title = "Web <Book>";
        return r;
    }
};

// In the order Tree sorts: by byte value, so capitals come before small letters. Three of the
// thirteen names are folders, which leaves the ten files that WriteSite has to count.
const std::vector<std::string> kSiteTree = {
    "content/",
    "content/book.xml",
    "content/pages/",
    "content/pages/page01.png",
    "index.html",
    "main.swf",
    "quirebook-web/",
    "quirebook-web/LICENSE_MIT.txt",
    "quirebook-web/a.wasm",
    "quirebook-web/favicon.ico",
    "quirebook-web/index.html",
    "quirebook-web/quirebook.js",
    "quirebook-web/ruffle.js",
};

TEST(Site, TheBookAndTheWebPlayerWithThePageAtTheRoot) {
    for (bool emptyFolderFirst : {false, true}) {
        SCOPED_TRACE(emptyFolderFirst ? "into an empty folder" : "into a new folder");
        SiteFixture f;
        if (emptyFolderFirst) {
            ASSERT_TRUE(Os::CreateDir(f.site));
        }
        SiteResult r = WriteSite(f.Request());
        EXPECT_EQ(kSiteTree, Tree(f.site));
        EXPECT_EQ(10u, r.fileCount);
        for (const auto& file : f.files)
            EXPECT_EQ(file.second, ReadFileBytes(f.site + "\\" + file.first)) << file.first;
        // The page at the root needs the folder name in front of the player's files; the page
        // inside that folder stands beside them and needs none.
        EXPECT_EQ(WebPlayerPage("Web <Book>", "quirebook-web/"),
                  ReadFileBytes(f.site + "\\index.html"));
        EXPECT_EQ(WebPlayerPage("Web <Book>"),
                  ReadFileBytes(f.site + "\\quirebook-web\\index.html"));
        EXPECT_EQ((std::vector<std::string>{"book", "emulator", "site"}), [&] {
            std::vector<std::string> top;
            // Keeps the folders of the top level only: their first '/' is also the last character.
            // "book/" has it at 4 with a size of 5; "book/content/" has it at 4 with a size of 13.
            for (const std::string& n : Tree(f.dir.Path()))
                if (n.find('/') == n.size() - 1)
                    top.push_back(n.substr(0, n.size() - 1));
            return top;
        }()); // no temporary folder left beside it
    }
}

// Each case starts from a request that would succeed and spoils one thing. The listing is taken
// after that, so it includes what the case itself added or deleted, and it must be the same once
// WriteSite has thrown.
TEST(Site, RefusalsAndFailuresLeaveNothing) {
    struct Case {
        const char* what;
        std::function<void(SiteFixture&, SiteRequest&)> arrange;
        std::string message; // a piece of it
    } cases[] = {
        {"a folder that holds a file",
         [](SiteFixture& f, SiteRequest&) {
             Os::CreateDir(f.site);
             WriteFileBytes(f.site + "\\old.html", "an old site");
         },
         " already holds files"},
        {"a folder that holds an empty folder",
         [](SiteFixture& f, SiteRequest&) {
             Os::CreateDir(f.site);
             Os::CreateDir(f.site + "\\css");
         },
         " already holds files"},
        {"a file", [](SiteFixture& f, SiteRequest&) { WriteFileBytes(f.site, "a file"); },
         " is a file"},
        {"a missing parent folder",
         [](SiteFixture& f, SiteRequest& r) { r.dir = f.dir.File("none\\site"); }, "the folder "},
        {"a book with its own index.html",
         [](SiteFixture& f, SiteRequest& r) {
             WriteFileBytes(f.Source("Index.html"), "<p>the book's own</p>");
             // The request listed the book before this file existed, so the list is made again.
             r.files = CollectBook(f.book, [](const std::string&) {});
         },
         "has an index.html of its own"},
        {"a file that vanished before it was copied",
         [](SiteFixture& f, SiteRequest&) { Os::DeleteFile(f.Source("main.swf")); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SiteFixture f;
        SiteRequest r = f.Request();
        c.arrange(f, r);
        std::vector<std::string> before = Tree(f.dir.Path());
        try {
            WriteSite(r);
            ADD_FAILURE() << "nothing was refused";
        } catch (const Exception& e) {
            EXPECT_NE(std::string::npos, e.Message().find(c.message)) << e.Message();
        }
        EXPECT_EQ(before, Tree(f.dir.Path()));
    }
}

// Publishes the fixture's book into a player, opens the result as an old book and writes the site
// from its members. The tree and contents expected are the same as for a site made from the book
// folder.
TEST(Site, AnOldBooksMembersAreUnpackedAsThePlayerUnpacksThem) {
    SiteFixture f;
    std::string player = f.dir.File("player.exe"), old = f.dir.File("old.exe");
    WriteFileBytes(player, FakePeImage(TestNoise(1000, 3)));
    PublishRequest p;
    p.player = player;
    p.bookDir = f.book;
    p.output = old;
    Publish(p);
    // A folder of its own for the old book, apart from the fixture's, so that whatever is left
    // there shows up in the last check.
    ScratchDir temp;
    {
        TOldBook book(old, temp.Path(), [](const std::string&) {});
        SiteRequest r = f.Request();
        r.files = book.Files();
        // The files now name members of the published program, so the request also has to say
        // where their bytes are.
        r.payload = book.PayloadPath();
        EXPECT_EQ(10u, WriteSite(r).fileCount);
    }
    EXPECT_EQ(kSiteTree, Tree(f.site));
    for (const auto& file : f.files)
        EXPECT_EQ(file.second, ReadFileBytes(f.site + "\\" + file.first)) << file.first;
    EXPECT_TRUE(Tree(temp.Path()).empty()); // the payload was read in place: no copy
}

// A site takes exactly one source: a book folder, --pages or --from. None or two of them are
// refused, as are the operands of the publishing form. For publishing, --pages stands in place of
// the book folder, so a folder beside it is refused too.
TEST(SiteOptions, PagesAndSiteCommandLines) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        Options::Command command;
        const char* pages;
        const char* site;
        const char* bookDir;
        const char* from;
    } cases[] = {
        {{"--pages", "scans", "p.exe", "out.exe"}, true, Options::cmdPublish, "scans", "", "", ""},
        {{"--pages=scans", "--title", "T", "--web-player", "p.exe", "out.exe"},
         true,
         Options::cmdPublish,
         "scans",
         "",
         "",
         ""},
        {{"--site", "www", "book"}, true, Options::cmdSite, "", "www", "book", ""},
        {{"--site", "www", "--title", "T", "--pages", "scans"},
         true,
         Options::cmdSite,
         "scans",
         "www",
         "",
         ""},
        {{"--site", "www", "--from", "old.exe"}, true, Options::cmdSite, "", "www", "", "old.exe"},
        {{"--from", "old.exe", "--site=www"}, true, Options::cmdSite, "", "www", "", "old.exe"},
        {{"--pages", "scans", "p.exe", "book", "out.exe"}, false},
        {{"--pages", "scans", "p.exe"}, false},
        {{"--pages", "", "p.exe", "out.exe"}, false},
        {{"--site", "www"}, false},
        {{"--site", "www", "p.exe", "book", "out.exe"}, false},
        {{"--site", "www", "--pages", "scans", "book"}, false},
        {{"--site", "www", "--from", "old.exe", "p.exe", "out.exe"}, false},
        {{"--site", "www", "--from", "a.exe", "b.exe", "--out-dir", "d"}, false},
        {{"--pages", "scans", "--from", "old.exe", "p.exe", "out.exe"}, false},
    };
    for (const Case& c : cases) {
        // Laid out as main receives it, with the program's name first: the parser's arguments
        // start at index 1.
        std::vector<char*> argv{const_cast<char*>("qbpublish")};
        std::string line;
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
            line += std::string(a) + " ";
        }
        // Refused rows leave out the fields after ok, which makes their pointers null. They must
        // be dealt with here, before the comparisons below read those pointers as text.
        if (!c.ok) {
            EXPECT_THROW(ParseOptions(int(argv.size()), argv.data()), EPublishError) << line;
            continue;
        }
        Options o = ParseOptions(int(argv.size()), argv.data());
        EXPECT_EQ(c.command, o.command) << line;
        EXPECT_EQ(c.pages, o.pagesDir) << line;
        EXPECT_EQ(c.site, o.siteDir) << line;
        EXPECT_EQ(c.bookDir, o.bookDir) << line;
        // from is a list; only its first entry is compared, and an empty list counts as "".
        EXPECT_EQ(std::string(c.from), o.from.empty() ? "" : o.from[0]) << line;
        // The accepted publishing rows all use the same player and output names, so these are not
        // columns of the table.
        if (c.command == Options::cmdPublish) {
            EXPECT_EQ("p.exe", o.player) << line;
            EXPECT_EQ("out.exe", o.output) << line;
        }
    }
}

} // namespace
