// Member selection patterns: the wildcard language, its malformed forms and
// its behaviour on pathological input.
#include "unzip/Wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MatchCase {
    const char* pattern;
    const char* path;
    bool expected;
};

const MatchCase Cases[] = {
    // "*.*" needs a full stop somewhere, also in the folder part.
    {"*.*", "data\\pages.xml", true},
    {"*.*", "content\\pages\\page1.jpg", true},
    {"*.*", "notes.old\\readme", true},
    {"*.*", "README", false},
    {"*.*", "data\\LICENSE", false},
    {"*.*", "content\\", false},
    // "*" alone and its doubled forms.
    {"*", "", true},
    {"*", "content\\", true},
    {"*", "any\\path.txt", true},
    {"**", "", true},
    {"**", "abc", true},
    {"a**", "a", true},
    {"a**", "abc", true},
    {"a**", "ba", false},
    // ASCII case folding only, on both sides.
    {"*.XML", "data\\pages.xml", true},
    {"*.xml", "DATA\\PAGES.XML", true},
    {"<A-C>", "b", true},
    {"\xC9T\xC9", "\xC9t\xC9", true},
    {"\xC9", "\xE9", false},
    {"\xE9", "\xC9", false},
    {"<\xC0-\xDF>", "\xE9", false},
    // Stored paths use backslashes; a star crosses folder boundaries.
    {"data/*.xml", "data\\pages.xml", false},
    {"data\\*.xml", "data\\pages.xml", true},
    {"data\\*.xml", "data\\sub\\x.xml", true},
    {"*.xml", "data\\sub\\x.xml", true},
    // '?' is exactly one character.
    {"?", "a", true},
    {"?", "", false},
    {"?", "ab", false},
    {"*?", "", false},
    {"*?", "a", true},
    {"*?", "abc", true},
    // Literals cover the whole path.
    {"abc", "abc", true},
    {"abc", "abcd", false},
    {"abc", "ab", false},
    {"", "", true},
    {"", "a", false},
    {"a*b*c", "axxbyyc", true},
    {"a*b*c", "axxbyy", false},
    {"*b", "abab", true},
    // Sets, negated sets and ranges.
    {"<a-c>*", "b.txt", true},
    {"<a-c>*", "d.txt", false},
    {"<a-c>", "a", true},
    {"<a-c>", "c", true},
    {"<!a-c>*", "d.txt", true},
    {"<!a-c>*", "b.txt", false},
    {"<^a-c>*", "d.txt", true},
    {"<^a-c>*", "b.txt", false},
    {"<c-a>*", "b.txt", false},
    {"<c-a>", "a", false},
    {"<c-a>", "c", false},
    {"<!c-a>", "x", true}, // a range below its start is empty, not malformed
    {"<ax-z>", "y", true},
    {"<ax-z>", "a", true},
    {"<ax-z>", "b", false},
    {"<a>", "", false},
    {"<-a>", "-", true},
    {"<-a>", "a", true},
    {"<a-c-e>", "-", true},
    {"<a-c-e>", "d", false},
    {"<!!>", "!", false},
    {"<!!>", "x", true},
    {"<<>", "<", true},
    {"<=-?>", ">", true}, // '>' can only be a member inside a range
    // Restricted stars take only characters of their set.
    {"*<0-9>.jpg", "12.jpg", true},
    {"*<0-9>.jpg", ".jpg", true},
    {"*<0-9>.jpg", "page12.jpg", false},
    {"*<!\\>", "readme", true},
    {"*<!\\>", "data\\readme", false},
    {"*<^\\>.txt", "a.txt", true},
    {"*<a>*<b>", "aabb", true},
    {"*<a>*<b>", "aaba", false},
    {"*<a>", "", true},
    // Ordinary characters outside a set; no escapes.
    {">!^-", ">!^-", true},
    {"a>b", "a>b", true},
    {"\\*", "\\x", true},
    {"\\?", "\\a", true},
    {"\\<a>", "\\a", true},
    // Malformed patterns match nothing, not even what their other parts cover.
    {"<ab", "a", false},
    {"<ab", "ab", false},
    {"<>x", "x", false},
    {"<>x", "<>x", false},
    {"<!>", "x", false},
    {"<^>", "x", false},
    {"<a->", "a", false},
    {"<a->", "-", false},
    {"<a->", ">", false},
    {"<a-", "a", false},
    {"*<", "", false},
    {"*<>", "", false},
    {"a<>", "a", false},
    {"*<a", "", false},
    {"<", "<", false},
};

TEST(WildcardMatch, FollowsTheLanguage) {
    for (const MatchCase& c : Cases) {
        SCOPED_TRACE(std::string("pattern '") + c.pattern + "' path '" + c.path + "'");
        EXPECT_EQ(c.expected, WildcardMatch(c.pattern, c.path));
    }
}

// Patterns that would take exponential time or path-deep recursion in a naive
// backtracking matcher; they only have to finish with the right answer.
TEST(WildcardMatch, PathologicalPatternsFinish) {
    const std::string as(10000, 'a');
    EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*b", as));
    EXPECT_TRUE(WildcardMatch("*a*a*a*a*a*a", as));
    EXPECT_FALSE(WildcardMatch("*<a>*<a>*<a>*<a>b", as));
    std::string manyStars;
    for (int i = 0; i < 200; ++i)
        manyStars += "*a";
    EXPECT_TRUE(WildcardMatch(manyStars, as));
    EXPECT_FALSE(WildcardMatch(manyStars + "b", as));
    const std::string longPath(1000000, 'x');
    EXPECT_TRUE(WildcardMatch("x*x", longPath));
    EXPECT_FALSE(WildcardMatch("x*y", longPath));
}

} // namespace
