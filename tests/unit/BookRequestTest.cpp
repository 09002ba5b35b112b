// The book server's pure rules: media types, percent escapes, the names a
// target may hold, and the system's random source. The rules on request
// heads are met through the server itself (BookServerTest).
#include "TestSupport.h"

#include "base/Os.h"
#include "base/SystemRandom.h"
#include "launcher/BookPath.h"
#include "launcher/ContentTypes.h"
#include "launcher/PercentEscape.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// --- media types -----------------------------------------------------------------

struct TypeCase {
    // Both separators occur in the paths, because the extension has to be looked for behind the
    // last slash or backslash.
    const char* path;
    const char* type;
};

// Whatever has no known extension falls back to application/octet-stream. Near misses such as
// a.xhtml and a.htmlx would expose a comparison that looks at just the end or the beginning of an
// extension.
const TypeCase kTypeCases[] = {
    {"quirebook-web/index.html", "text/html; charset=utf-8"},
    {"INDEX.HTM", "text/html; charset=utf-8"},
    {"player.js", "application/javascript"},
    {"module.MJS", "application/javascript"},
    {"core.wasm", "application/wasm"},
    {"book\\movie.swf", "application/x-shockwave-flash"},
    {"movie.SwF", "application/x-shockwave-flash"},
    {"a.png", "image/png"},
    {"a.jpg", "image/jpeg"},
    {"a.JPEG", "image/jpeg"},
    {"a.gif", "image/gif"},
    {"a.svg", "image/svg+xml"},
    {"pages/page.xml", "application/xml"},
    {"config.json", "application/json"},
    {"style.css", "text/css"},
    {"sounds/click.mp3", "audio/mpeg"},
    {"sounds/click.WAV", "audio/wav"},
    {"readme.txt", "text/plain"},
    {"archive.tar.gz", "application/octet-stream"},
    {"noextension", "application/octet-stream"},
    {"folder.html/file", "application/octet-stream"}, // a dot in a folder name
    {"folder.html\\file", "application/octet-stream"},
    {"trailingdot.", "application/octet-stream"},
    {"html", "application/octet-stream"},    // the name alone is no extension
    {"a.xhtml", "application/octet-stream"}, // whole extensions only
    {"a.htmlx", "application/octet-stream"},
};

TEST(BookServerTypes, ChosenByExtension) {
    for (const TypeCase& c : kTypeCases)
        EXPECT_EQ(c.type, ContentTypeFor(c.path)) << c.path;
}

// --- percent escapes --------------------------------------------------------------

struct DecodeCase {
    const char* in;
    // False for an input that PercentDecode must refuse as a whole; out is not compared then.
    bool ok;
    // A std::string and not a char pointer, because a decoded text can hold a NUL, as in the row
    // for %00.
    std::string out;
};

// Each % needs two hex digits right behind it. %2541 gives %41 and stops there; a second pass
// would turn it into A, and in the same way an escaped %2e into a dot after the name had been
// judged.
const DecodeCase kDecodeCases[] = {
    {"plain", true, "plain"},
    {"%41%62", true, "Ab"},
    {"%2e%2E", true, ".."},
    {"%2f%5C", true, "/\\"},
    {"%00", true, std::string(1, '\0')},
    {"%ff", true, "\xff"},
    {"%2541", true, "%41"}, // once only
    {"a+b", true, "a+b"},   // '+' is no blank in a path
    {"%", false, ""},
    {"%4", false, ""},
    {"a%4", false, ""},
    {"%zz", false, ""},
    {"%4g", false, ""},
    {"%%41", false, ""},
    {"%u002e", false, ""},
    {"% 41", false, ""},
};

TEST(BookServerParsing, DecodesPercentEscapesOnce) {
    for (const DecodeCase& c : kDecodeCases) {
        std::string out;
        EXPECT_EQ(c.ok, PercentDecode(c.in, out)) << c.in;
        if (c.ok) {
            EXPECT_EQ(c.out, out) << c.in;
        }
    }
}

TEST(BookServerParsing, EncodesWhatAPathCannotHoldAsItIs) {
    EXPECT_EQ("quirebook-web/index.html", PercentEncodePath("quirebook-web/index.html"));
    // Slash, tilde, underscore and dot stay as they are; the blank and the characters with a
    // meaning in a URL become escapes with upper-case digits.
    EXPECT_EQ("a%20b/c%25d%23e%3Ff%26g%2Bh%3Bi%3Dj~k_l.m",
              PercentEncodePath("a b/c%d#e?f&g+h;i=j~k_l.m"));
    // The length 6 keeps the NUL inside the text. The backslash is escaped and not turned into a
    // slash, so PercentDecode gives the same bytes back.
    EXPECT_EQ("%C3%A9%00%5C%3A%FF", PercentEncodePath(std::string("\xc3\xa9\0\\:\xff", 6)));
    std::string every;
    // Starts at 1 because the NUL is covered by the line above. The other 255 byte values must all
    // come back from encoding and decoding.
    for (int c = 1; c < 256; ++c)
        every += char(c);
    std::string back;
    ASSERT_TRUE(PercentDecode(PercentEncodePath(every), back));
    EXPECT_EQ(every, back);
}

// --- names in a target ------------------------------------------------------------

const char* const kSafeNames[] = {
    "index.html",       "a",       "...a",  ".hidden", "a..b",           "..;", "a b",   "%2e%2e",
    "\xc0\xae\xc0\xae", "CONSOLE", "COM10", "LPT",     "nul-device.txt", "a~1", "x.CON",
};

// Mostly names that Windows would read as something else. It drops trailing dots and blanks, so
// "a." would open a; a colon names a drive or a stream; and device names count in either case and
// with an extension, so Con.txt is still the console. The byte 0xB9 is a superscript one, which
// Windows takes for a digit in COM names.
const char* const kUnsafeNames[] = {
    "",     ".",       "..",      "...",      "a.",          "a ",     ".. ",      ". .",
    "a/b",  "a\\b",    "C:",      "a:b",      "file::$DATA", "a*",     "a?",       "a\"",
    "a<",   "a>",      "a|",      "a\tb",     "a\x01",       "a\x1f",  "a\x7f",    "CON",
    "con",  "Con.txt", "NUL",     "nul.html", "PRN",         "AUX.js", "COM1",     "com9.txt",
    "LPT1", "lpt0",    "COM\xb9", "CONIN$",   "conout$",     "CLOCK$", "CON .txt", "NUL.tar.gz",
};

TEST(BookServerPaths, JudgesNamesAfterDecoding) {
    // The accepted names come close to refused ones: COM10 and CONSOLE merely begin like devices,
    // x.CON has the device name as its extension, and %2e%2e is a literal name here because
    // decoding is already over.
    for (const char* name : kSafeNames)
        EXPECT_TRUE(IsSafeName(name)) << name;
    for (const char* name : kUnsafeNames)
        EXPECT_FALSE(IsSafeName(name)) << name;
    // Built with its length, since in the table of char pointers the name would end at the NUL and
    // be judged as a plain "a".
    EXPECT_FALSE(IsSafeName(std::string("a\0b", 3)));
}

struct TargetCase {
    const char* target;
    std::vector<std::string> names; // empty: refused
};

// Decoding happens once: %252e%252e becomes the literal name %2e%2e and is allowed, while %2e%2e
// becomes ".." and is refused. The query is cut off first, so the dots in x=/../.. do not matter.
// Empty names are refused too, which covers doubled and trailing slashes.
const TargetCase kTargetCases[] = {
    {"/p/index.html", {"index.html"}},
    {"/p/quirebook-web/index.html", {"quirebook-web", "index.html"}},
    {"/p/a%20b/%41.txt", {"a b", "A.txt"}},
    {"/p/index.html?v=1&x=/../..", {"index.html"}},
    {"/p/%252e%252e/x", {"%2e%2e", "x"}},
    {"/p/..;/x", {"..;", "x"}},
    {"/p", {}},
    {"/p/", {}},
    {"/p?/x", {}},
    {"/p//a", {}},
    {"/p/a//b", {}},
    {"/p/a/", {}},
    {"/p/../x", {}},
    {"/p/./x", {}},
    {"/p/a/../../x", {}},
    {"/p/%2e%2e/x", {}},
    {"/p/%2E%2E/x", {}},
    {"/p/.%2e/x", {}},
    {"/p/%2e./x", {}},
    {"/p/%2e/x", {}},
    {"/p/..%2fx", {}},
    {"/p/..%2Fx", {}},
    {"/p/..%5cx", {}},
    {"/p/..%5Cx", {}},
    {"/p/..\\x", {}},
    {"/p/a%00.html", {}},
    {"/p/%2fetc%2fpasswd", {}},
    {"/p/C:%5cwindows%5cwin.ini", {}},
    {"/p/C%3a%5cwindows", {}},
    {"/p/index.html::$DATA", {}},
    {"/p/index.html%3a%3a$DATA", {}},
    {"/p/%u002e%u002e/x", {}},
    {"/p/%", {}},
    {"/p/%zz", {}},
    {"/p/nul", {}},
    {"/p/a/COM1.txt", {}},
    {"/p/index.html.", {}},
    {"/p/index.html%20", {}},
    {"/P/index.html", {}},
    {"/q/index.html", {}},
    {"/pp/index.html", {}},
    {"//p/index.html", {}},
    {"p/index.html", {}},
    {"/%70/index.html", {}}, // the prefix is compared as sent
    {"/x/../p/index.html", {}},
    {"http://127.0.0.1/p/index.html", {}},
    {"*", {}},
};

TEST(BookServerPaths, SplitsTargetsUnderThePrefixOnly) {
    for (const TargetCase& c : kTargetCases) {
        // Starts with an old entry, so that a split that adds to the list instead of replacing it
        // fails the comparison.
        std::vector<std::string> names{"left over"};
        bool ok = SplitBookTarget(c.target, "p", names);
        EXPECT_EQ(!c.names.empty(), ok) << c.target;
        if (ok) {
            EXPECT_EQ(c.names, names) << c.target;
        }
    }
    std::vector<std::string> names;
    // With an empty prefix, the two leading slashes would otherwise look like a prefix between
    // them.
    EXPECT_FALSE(SplitBookTarget("//index.html", "", names)) << "an empty prefix matches nothing";
}

// --- files under the root ----------------------------------------------------------

TEST(BookServerPaths, FindsPlainFilesOnly) {
    ScratchDir dir;
    ASSERT_TRUE(Os::CreateDir(dir.File("sub")));
    WriteFileBytes(dir.File("sub\\a.txt"), "a");
    WriteFileBytes(dir.File("top.txt"), "t");
    std::string path;
    ASSERT_TRUE(FindBookFile(dir.Path(), {"sub", "a.txt"}, path));
    // The result uses the same separators as the scratch folder's own paths, and reading it in the
    // next line shows that it opens the right file.
    EXPECT_EQ(dir.File("sub\\a.txt"), path);
    EXPECT_EQ("a", ReadFileBytes(path));
    EXPECT_TRUE(FindBookFile(dir.Path(), {"top.txt"}, path));
    EXPECT_FALSE(FindBookFile(dir.Path(), {"sub"}, path)) << "a folder";
    EXPECT_FALSE(FindBookFile(dir.Path(), {}, path)) << "the root";
    EXPECT_FALSE(FindBookFile(dir.Path(), {"missing.txt"}, path));
    // top.txt exists, but nothing can lie below it, so the search has to fail at a file in the
    // middle of the path.
    EXPECT_FALSE(FindBookFile(dir.Path(), {"top.txt", "x"}, path)) << "a file as a folder";
    EXPECT_FALSE(FindBookFile(dir.Path(), {"missing", "a.txt"}, path));
}

// --- the random source ----------------------------------------------------------

TEST(BookServerRandom, GivesFreshBytesEveryCall) {
    std::set<std::string> draws;
    for (int i = 0; i < 8; ++i) {
        std::string bytes(32, '\0');
        SystemRandomBytes(&bytes[0], bytes.size());
        draws.insert(bytes);
    }
    // Two equal draws of 256 bits would mean a broken source, not bad luck.
    EXPECT_EQ(8u, draws.size());
    // A single untouched buffer would still count as one of eight different draws, so the all-zero
    // text is looked for separately.
    EXPECT_EQ(0u, draws.count(std::string(32, '\0')));
}

TEST(BookServerRandom, FillsLargeBuffers) {
    // Large enough to show a source that delivers fewer bytes in one go than it was asked for.
    std::string bytes(200000, '\0');
    SystemRandomBytes(&bytes[0], bytes.size());
    // Every byte value shows up in 200000 random bytes unless the tail is left unfilled.
    std::set<char> values(bytes.end() - 70000, bytes.end());
    // Among 70000 random bytes each value is expected about 273 times (70000 / 256), so a missing
    // one is no accident.
    EXPECT_EQ(256u, values.size());
    std::set<char> head(bytes.begin(), bytes.begin() + 70000);
    EXPECT_EQ(256u, head.size());
}

} // namespace
