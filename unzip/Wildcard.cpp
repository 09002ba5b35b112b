// The wildcard matcher: the pattern is compiled into a list of character
// classes, each taken once or repeated, and the path is run through them as a
// set of live positions. The result equals that of a backtracking matcher
// (star takes nothing first, then one more character at a time), but without
// its exponential worst case or recursion as deep as the path is long.
#include "unzip/Wildcard.h"

#include "base/Strings.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <vector>

namespace {

using CharClass = std::bitset<256>;

// One element of a compiled pattern.
struct Element {
    CharClass accepts; // the characters this element may consume
    bool repeated;     // a star: any number of accepted characters, none included
};

using Elements = std::vector<Element>;

inline unsigned char ByteAt(const std::string& s, size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// Reads the set that starts after the '<' at pos; on success pos is left after
// its '>'. Returns nothing when the set is empty, unclosed, or has a range whose
// upper end would be the closing '>'.
std::optional<CharClass> ReadSet(const std::string& pattern, size_t& pos) {
    CharClass members;
    bool negated = pos < pattern.size() && (pattern[pos] == '!' || pattern[pos] == '^');
    if (negated)
        ++pos;
    size_t items = 0;
    while (pos < pattern.size() && pattern[pos] != '>') {
        unsigned low = ByteAt(pattern, pos++);
        unsigned high = low;
        if (pos < pattern.size() && pattern[pos] == '-') {
            if (pos + 1 >= pattern.size() || pattern[pos + 1] == '>')
                return std::nullopt;
            high = ByteAt(pattern, pos + 1);
            pos += 2;
        }
        for (unsigned c = low; c <= high; ++c) // nothing when high < low
            members.set(c);
        ++items;
    }
    if (pos >= pattern.size() || items == 0)
        return std::nullopt;
    ++pos; // the '>'
    return negated ? ~members : members;
}

// Compiles a lower-cased pattern; nothing when it is malformed.
std::optional<Elements> Compile(const std::string& pattern) {
    Elements elements;
    size_t pos = 0;
    while (pos < pattern.size()) {
        Element e{CharClass(), false};
        char c = pattern[pos++];
        if (c == '*') {
            e.repeated = true;
            c = pos < pattern.size() && pattern[pos] == '<' ? pattern[pos++] : '?';
        }
        if (c == '<') {
            std::optional<CharClass> set = ReadSet(pattern, pos);
            if (!set)
                return std::nullopt;
            e.accepts = *set;
        } else if (c == '?') {
            e.accepts.set();
        } else {
            e.accepts.set(static_cast<unsigned char>(c));
        }
        elements.push_back(e);
    }
    return elements;
}

// Marks every position reachable from the live ones by letting stars take
// nothing. Stars only lead forward, so one ascending sweep is enough.
void SkipEmptyStars(const Elements& elements, std::vector<char>& live) {
    for (size_t i = 0; i < elements.size(); ++i)
        if (live[i] && elements[i].repeated)
            live[i + 1] = 1;
}

// Runs the path through the compiled elements. live[i] says that the path read
// so far can be covered by the first i elements; live[size] means all of them.
bool Run(const Elements& elements, const std::string& path) {
    std::vector<char> live(elements.size() + 1, 0), next(live.size());
    live[0] = 1;
    SkipEmptyStars(elements, live);
    for (size_t k = 0; k < path.size(); ++k) {
        unsigned char c = ByteAt(path, k);
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t i = 0; i < elements.size(); ++i) {
            if (!live[i] || !elements[i].accepts.test(c))
                continue;
            next[elements[i].repeated ? i : i + 1] = 1;
            any = true;
        }
        if (!any)
            return false;
        SkipEmptyStars(elements, next);
        live.swap(next);
    }
    return live[elements.size()] != 0;
}

} // namespace

bool WildcardMatch(const std::string& pattern, const std::string& path) {
    if (pattern == "*")
        return true;
    std::optional<Elements> elements = Compile(LowerCase(pattern));
    return elements && Run(*elements, LowerCase(path));
}
