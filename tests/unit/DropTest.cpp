// qbpublish started from the Explorer: what a dropped item stands for on the
// command line, the output name beside it that replaces nothing, and the
// refusals. (The run itself and its message box: tests/e2e, drops.)
#include "tools/qbpublish/Drop.h"

#include "TestSupport.h"

#include "base/Os.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Lays out a scratch tree with one example of each kind of dropped item, then passes their paths,
// together with the player's path, to DropOptions. The first test compares the returned options
// field by field, and the second expects an exception with an exact message. The output name
// depends on what already stands in the tree, so both tests construct their own fixture. The last
// test calls FreeOutputName directly and puts one more obstacle in its way before each further
// call.
struct DropFixture {
    ScratchDir dir;
    // The path is built from dir, so dir has to stay declared above it: members are initialized in
    // declaration order.
    std::string player = dir.File("tools\\quirebook.exe");

    DropFixture() {
        EXPECT_TRUE(Os::CreateDir(dir.File("tools")));
        WriteFileBytes(player, FakePeImage(std::string(300, 'P')));
        EXPECT_TRUE(Os::CreateDir(dir.File("My Book")));
        WriteFileBytes(dir.File("My Book\\main.swf"), "FWS\x08");
        EXPECT_TRUE(Os::CreateDir(dir.File("Pages")));
        // This is the folder's sole file, so the Pages case passes only if image extensions match
        // regardless of case.
        WriteFileBytes(dir.File("Pages\\page1.PNG"), "\x89PNG");
        EXPECT_TRUE(Os::CreateDir(dir.File("Other")));
        WriteFileBytes(dir.File("Other\\notes.txt"), "notes");
        EXPECT_TRUE(Os::CreateDir(dir.File("Other\\page1.png"))); // a folder, not a page
        // These three bytes are no executable image, so the Old.exe case also shows that
        // DropOptions accepts the file without checking its contents.
        WriteFileBytes(dir.File("Old.exe"), "old");
    }
};

TEST(Drop, EachItemStandsForItsCommandLineWithTheWebPlayer) {
    DropFixture f;
    struct Case {
        std::string dropped;
        Options::Command command;
        std::string bookDir, pagesDir, from, output;
    } cases[] = {
        {f.dir.File("My Book"), Options::cmdPublish, f.dir.File("My Book"), "", "",
         f.dir.File("My Book.exe")},
        {f.dir.File("My Book\\"), Options::cmdPublish, f.dir.File("My Book"), "", "",
         f.dir.File("My Book.exe")},
        {f.dir.File("Pages"), Options::cmdPublish, "", f.dir.File("Pages"), "",
         f.dir.File("Pages.exe")},
        {f.dir.File("Old.exe"), Options::cmdFrom, "", "", f.dir.File("Old.exe"),
         f.dir.File("Old (new).exe")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        Options o = DropOptions(c.dropped, f.player);
        EXPECT_EQ(c.command, o.command);
        EXPECT_EQ(c.bookDir, o.bookDir);
        EXPECT_EQ(c.pagesDir, o.pagesDir);
        // An empty c.from stands for an empty list: the folders must leave o.from without entries,
        // and Old.exe must give exactly one.
        EXPECT_EQ(c.from.empty() ? 0u : 1u, o.from.size());
        if (!c.from.empty() && !o.from.empty()) {
            EXPECT_EQ(c.from, o.from[0]);
        }
        EXPECT_EQ(c.output, o.output);
        EXPECT_EQ(f.player, o.player);
        EXPECT_TRUE(o.webPlayer);
        EXPECT_EQ("", o.webPlayerDir) << "the installed web player";
        EXPECT_EQ("", o.title) << "the command line's default title";
    }
}

TEST(Drop, WhatCannotBePublishedIsRefusedByName) {
    DropFixture f;
    struct Case {
        std::string dropped, player, message;
    } cases[] = {
        {f.dir.File("Other"), f.player,
         f.dir.File("Other") + " is neither a book folder (main.swf at its root) nor a folder of "
                               "page images (*.png, *.jpg, *.jpeg, *.gif)"},
        {f.dir.File("Missing.exe"), f.player, f.dir.File("Missing.exe") + " does not exist"},
        {"C:\\", f.player, "C:\\ is a whole drive; drop a book folder onto qbpublish"},
        {f.dir.File("My Book"), f.dir.File("quirebook.exe"),
         "the player " + f.dir.File("quirebook.exe") +
             " is missing: qbpublish publishes with the quirebook.exe beside it"},
    };
    // The last case drops a valid book folder, so its refusal can come from the missing player
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        EXPECT_THROW_MSG(DropOptions(c.dropped, c.player), "EPublishError", c.message);
    }
    EXPECT_FALSE(Os::FileExists(f.dir.File("Other.exe")));
}

// Nothing that stands at a name is replaced: a file, a folder, a link.
TEST(Drop, TheOutputNameIsTheFirstAtWhichNothingStands) {
    ScratchDir dir;
    const std::string base = dir.File("Book");
    EXPECT_EQ(base + ".exe", FreeOutputName(base));
    WriteFileBytes(base + ".exe", "a book");
    EXPECT_EQ(base + " (2).exe", FreeOutputName(base));
    // A folder blocks a name just as a file does. Numbering starts at 2 because the plain name
    // counts as the first.
    EXPECT_TRUE(Os::CreateDir(base + " (2).exe"));
    EXPECT_EQ(base + " (3).exe", FreeOutputName(base));
#ifndef _WIN32
    auto native = [](std::string p) {
        for (char& c : p)
            c = c == '\\' ? '/' : c;
        return p;
    };
    // The link's target does not exist, so a check that follows links would take the name for
    // free.
    ASSERT_EQ(0, symlink(native(dir.File("nowhere")).c_str(), native(base + " (3).exe").c_str()));
    EXPECT_EQ(base + " (4).exe", FreeOutputName(base)) << "a dangling link is taken too";
#endif
    EXPECT_EQ("a book", ReadFileBytes(base + ".exe"));
}

} // namespace
