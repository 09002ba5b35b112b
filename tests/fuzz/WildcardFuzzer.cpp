// Fuzz target: the input is a pattern and a path, split at the first NUL
// byte (no NUL: the whole input is both). Besides crashes and hangs it
// checks relations any correct matcher keeps:
// - a pattern without wildcard characters matches exactly itself, in any case;
// - the letter case of the path does not matter;
// - "*" matches everything;
// - a match survives adding a star at either end (in front only of a pattern
//   that does not begin with a set, which the star would make a run of), or
//   '?' in front, each with one more character on the path.
#include "unzip/Wildcard.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Finding(const char* Relation, const std::string& Pattern,
                          const std::string& Path) {
    std::fprintf(stderr, "wildcard fuzzer: %s fails for pattern \"%s\" and path \"%s\"\n", Relation,
                 Pattern.c_str(), Path.c_str());
    std::abort();
}

bool HasWildcard(const std::string& s) {
    return s.find_first_of("*?<") != std::string::npos;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

void CheckLiteral(const std::string& Path) {
    if (HasWildcard(Path))
        return;
    if (!WildcardMatch(Path, Path) || !WildcardMatch(Upper(Path), Path))
        Finding("a literal matches itself", Path, Path);
    if (WildcardMatch(Path, Path + "x"))
        Finding("a literal matches nothing longer", Path, Path + "x");
}

void CheckMatch(const std::string& Pattern, const std::string& Path) {
    const bool matched = WildcardMatch(Pattern, Path);
    if (matched != WildcardMatch(Pattern, Upper(Path)))
        Finding("case does not matter", Pattern, Path);
    if (!WildcardMatch("*", Path))
        Finding("a star matches everything", "*", Path);
    if (!matched)
        return;
    // "*<set>" is a run of set members, not a star and a set: no star in front then.
    if (Pattern[0] != '<' && !WildcardMatch("*" + Pattern, "x" + Path))
        Finding("a star in front takes more", "*" + Pattern, "x" + Path);
    if (!WildcardMatch(Pattern + "*", Path + "x"))
        Finding("a star behind takes more", Pattern + "*", Path + "x");
    if (!WildcardMatch("?" + Pattern, "x" + Path))
        Finding("a question mark takes one character", "?" + Pattern, "x" + Path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string input(reinterpret_cast<const char*>(Data), Size);
    const size_t cut = input.find('\0');
    const std::string pattern = input.substr(0, cut);
    const std::string path = cut == std::string::npos ? input : input.substr(cut + 1);
    CheckMatch(pattern, path);
    CheckLiteral(path);
    return 0;
}
