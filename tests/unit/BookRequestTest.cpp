// The book server's pure rules: media types, request-head parsing, percent
// escapes, the names a target may hold, and the system's random source.
#include "TestSupport.h"

#include "base/Net.h"
#include "base/Os.h"
#include "launcher/BookPath.h"
#include "launcher/ContentTypes.h"
#include "launcher/HttpRequest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// --- media types -----------------------------------------------------------------

struct TypeCase {
    const char* path;
    const char* type;
};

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

// --- request heads ------------------------------------------------------------------

TEST(BookServerParsing, ReadsARequestLineAndHeaders) {
    THttpRequest r;
    ASSERT_TRUE(ParseRequestHead("GET /a/b.html?x=1 HTTP/1.1\r\nHost: 127.0.0.1:80\r\n"
                                 "Accept:text/html\r\nX-Blank:  \t v a l \t \r\n\r\n",
                                 r));
    EXPECT_EQ("GET", r.Method);
    EXPECT_EQ("/a/b.html?x=1", r.Target);
    EXPECT_EQ("HTTP/1.1", r.Version);
    ASSERT_EQ(3u, r.Headers.size());
    EXPECT_EQ((std::vector<std::string>{"127.0.0.1:80"}), r.HeaderValues("host"));
    EXPECT_EQ((std::vector<std::string>{"text/html"}), r.HeaderValues("ACCEPT"));
    EXPECT_EQ((std::vector<std::string>{"v a l"}), r.HeaderValues("x-blank"));
    EXPECT_TRUE(r.HeaderValues("Origin").empty());
}

TEST(BookServerParsing, KeepsEveryValueOfARepeatedHeader) {
    THttpRequest r;
    ASSERT_TRUE(ParseRequestHead("HEAD / HTTP/1.0\r\nHost: a\r\nhost: b\r\n\r\n", r));
    EXPECT_EQ("HEAD", r.Method);
    EXPECT_EQ("HTTP/1.0", r.Version);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), r.HeaderValues("Host"));
}

TEST(BookServerParsing, TakesAnyTokenAsMethod) {
    THttpRequest r;
    ASSERT_TRUE(ParseRequestHead("get / HTTP/1.1\r\n\r\n", r));
    EXPECT_EQ("get", r.Method); // refused later, by the method rule
    ASSERT_TRUE(ParseRequestHead("M-SEARCH * HTTP/1.1\r\n\r\n", r));
    EXPECT_EQ("*", r.Target);
}

const char* const kMalformedHeads[] = {
    "",
    "\r\n",
    "\r\n\r\n",
    "GET\r\n\r\n",
    "GET /\r\n\r\n",
    "GET / HTTP/1.1\r\n", // no blank line
    "GET / HTTP/1.1\n\n", // bare line feeds
    "GET / HTTP/1.1\r\nHost: a\n\r\n",
    "GET / HTTP/1.1\r\nHost: a\rb\r\n\r\n", // a lone carriage return
    "GET  / HTTP/1.1\r\n\r\n",              // two spaces
    "GET / HTTP/1.1 \r\n\r\n",
    " GET / HTTP/1.1\r\n\r\n",
    "GET / / HTTP/1.1\r\n\r\n",
    "GET / HTTP/2.0\r\n\r\n",
    "GET / HTTP/1.2\r\n\r\n",
    "GET / http/1.1\r\n\r\n",
    "GET / HTTP/1.1x\r\n\r\n",
    "G(T / HTTP/1.1\r\n\r\n", // not a token
    "GET /a\tb HTTP/1.1\r\n\r\n",
    "GET /\x7f HTTP/1.1\r\n\r\n",
    "GET /\xc3\xa9 HTTP/1.1\r\n\r\n",          // raw 8-bit bytes in the target
    "GET / HTTP/1.1\r\nHost : a\r\n\r\n",      // a blank before the colon
    "GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", // a folded line
    "GET / HTTP/1.1\r\n\tHost: a\r\n\r\n",
    "GET / HTTP/1.1\r\nNoColon\r\n\r\n",
    "GET / HTTP/1.1\r\n: empty-name\r\n\r\n",
    "GET / HTTP/1.1\r\nX: a\x01z\r\n\r\n", // a control byte in a value
    "GET / HTTP/1.1\r\nX: a\x7fz\r\n\r\n",
    "GET / HTTP/1.1\r\n\r\nextra", // bytes after the blank line
};

TEST(BookServerParsing, RefusesMalformedHeads) {
    for (const char* head : kMalformedHeads) {
        THttpRequest r;
        EXPECT_FALSE(ParseRequestHead(head, r)) << head;
    }
    const char withNul[] = "GET / HTTP/1.1\r\nX: a\0b\r\n\r\n";
    THttpRequest r;
    EXPECT_FALSE(ParseRequestHead(std::string(withNul, sizeof withNul - 1), r))
        << "a NUL in a value";
}

TEST(BookServerParsing, RefusesHeadsOverTheLimits) {
    std::string start = "GET / HTTP/1.1\r\n", end = "\r\n";
    std::string fits =
        start + "X: " + std::string(kMaxRequestHead - start.size() - 7, 'a') + "\r\n" + end;
    ASSERT_EQ(kMaxRequestHead, fits.size());
    THttpRequest r;
    EXPECT_TRUE(ParseRequestHead(fits, r));
    std::string over =
        start + "X: " + std::string(kMaxRequestHead - start.size() - 6, 'a') + "\r\n" + end;
    EXPECT_FALSE(ParseRequestHead(over, r));

    std::string lines = start;
    for (size_t i = 0; i < kMaxHeaderLines; ++i)
        lines += "A: b\r\n";
    EXPECT_TRUE(ParseRequestHead(lines + end, r));
    EXPECT_FALSE(ParseRequestHead(lines + "A: b\r\n" + end, r));
}

TEST(BookServerParsing, FindsTheEndOfAHead) {
    EXPECT_EQ(std::string::npos, FindHeadEnd("GET / HTTP/1.1\r\nHost: a\r\n"));
    EXPECT_EQ(std::string::npos, FindHeadEnd("GET / HTTP/1.1\n\n"));
    EXPECT_EQ(18u, FindHeadEnd("GET / HTTP/1.1\r\n\r\nbody"));
}

// --- percent escapes --------------------------------------------------------------

struct DecodeCase {
    const char* in;
    bool ok;
    std::string out;
};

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
    EXPECT_EQ("a%20b/c%25d%23e%3Ff%26g%2Bh%3Bi%3Dj~k_l.m",
              PercentEncodePath("a b/c%d#e?f&g+h;i=j~k_l.m"));
    EXPECT_EQ("%C3%A9%00%5C%3A%FF", PercentEncodePath(std::string("\xc3\xa9\0\\:\xff", 6)));
    std::string every;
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

const char* const kUnsafeNames[] = {
    "",     ".",       "..",      "...",      "a.",          "a ",     ".. ",      ". .",
    "a/b",  "a\\b",    "C:",      "a:b",      "file::$DATA", "a*",     "a?",       "a\"",
    "a<",   "a>",      "a|",      "a\tb",     "a\x01",       "a\x1f",  "a\x7f",    "CON",
    "con",  "Con.txt", "NUL",     "nul.html", "PRN",         "AUX.js", "COM1",     "com9.txt",
    "LPT1", "lpt0",    "COM\xb9", "CONIN$",   "conout$",     "CLOCK$", "CON .txt", "NUL.tar.gz",
};

TEST(BookServerPaths, JudgesNamesAfterDecoding) {
    for (const char* name : kSafeNames)
        EXPECT_TRUE(IsSafeName(name)) << name;
    for (const char* name : kUnsafeNames)
        EXPECT_FALSE(IsSafeName(name)) << name;
    EXPECT_FALSE(IsSafeName(std::string("a\0b", 3)));
}

struct TargetCase {
    const char* target;
    std::vector<std::string> names; // empty: refused
};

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
        std::vector<std::string> names{"left over"};
        bool ok = SplitBookTarget(c.target, "p", names);
        EXPECT_EQ(!c.names.empty(), ok) << c.target;
        if (ok) {
            EXPECT_EQ(c.names, names) << c.target;
        }
    }
    std::vector<std::string> names;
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
    EXPECT_EQ(dir.File("sub\\a.txt"), path);
    EXPECT_EQ("a", ReadFileBytes(path));
    EXPECT_TRUE(FindBookFile(dir.Path(), {"top.txt"}, path));
    EXPECT_FALSE(FindBookFile(dir.Path(), {"sub"}, path)) << "a folder";
    EXPECT_FALSE(FindBookFile(dir.Path(), {}, path)) << "the root";
    EXPECT_FALSE(FindBookFile(dir.Path(), {"missing.txt"}, path));
    EXPECT_FALSE(FindBookFile(dir.Path(), {"top.txt", "x"}, path)) << "a file as a folder";
    EXPECT_FALSE(FindBookFile(dir.Path(), {"missing", "a.txt"}, path));
}

// --- the random source ----------------------------------------------------------

TEST(BookServerRandom, GivesFreshBytesEveryCall) {
    std::set<std::string> draws;
    for (int i = 0; i < 8; ++i) {
        std::string bytes(32, '\0');
        Net::RandomBytes(&bytes[0], bytes.size());
        draws.insert(bytes);
    }
    // Two equal draws of 256 bits would mean a broken source, not bad luck.
    EXPECT_EQ(8u, draws.size());
    EXPECT_EQ(0u, draws.count(std::string(32, '\0')));
}

TEST(BookServerRandom, FillsLargeBuffers) {
    std::string bytes(200000, '\0');
    Net::RandomBytes(&bytes[0], bytes.size());
    // Every byte value shows up in 200000 random bytes unless the tail is left unfilled.
    std::set<char> values(bytes.end() - 70000, bytes.end());
    EXPECT_EQ(256u, values.size());
    std::set<char> head(bytes.begin(), bytes.begin() + 70000);
    EXPECT_EQ(256u, head.size());
}

} // namespace
