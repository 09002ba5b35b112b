/*
 * Supplies text comparison, trimming and path splitting on byte strings. The case functions change
 * ASCII letters only, so UTF-8 sequences pass through intact; AnsiCompareText leaves its ordering
 * to the OS seam. The path functions share NamePartStart, which finds where the last folder part
 * ends.
 */
#include "base/Strings.h"

#include "base/Os.h"
#include "base/NameRules.h"

namespace {

// Returns the index just past the last delimiter, or 0 without one: "C:\dir\a.txt" gives 7.
size_t NamePartStart(const std::string& path) {
    size_t i = path.size();
    while (i > 0 && !IsPathDelimiter(path[i - 1]))
        --i;
    return i;
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

} // namespace

std::string UpperCase(const std::string& s) {
    std::string r(s);
    for (char& c : r)
        c = AsciiUpper(c);
    return r;
}

std::string LowerCase(const std::string& s) {
    std::string r(s);
    for (char& c : r)
        c = AsciiLower(c);
    return r;
}

// Only the sign of the result matters: a mismatch returns a byte difference, while a shared prefix
// puts the shorter string first, so "ab" against "ABC" gives -1.
int CompareText(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(AsciiUpper(a[i]));
        unsigned char y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y)
            return int(x) - int(y);
    }
    return int(a.size()) - int(b.size()) < 0 ? -1 : (a.size() == b.size() ? 0 : 1);
}

int AnsiCompareText(const std::string& a, const std::string& b) {
    return Os::CompareTextLocale(a, b);
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    // The unsigned cast keeps bytes of 0x80 and above from comparing as negative and being
    // trimmed.
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.substr(b, e - b);
}

std::string ExtractFilePath(const std::string& path) {
    return path.substr(0, NamePartStart(path));
}

std::string ExtractFileName(const std::string& path) {
    return path.substr(NamePartStart(path));
}

std::string ExtractFileExt(const std::string& path) {
    size_t start = NamePartStart(path);
    size_t dot = path.rfind('.');
    // A dot in a folder name is no extension: in "a.b\c" the dot is at 1 and the name starts at 4.
    // A leading dot does count, so ".cfg" is all extension.
    if (dot == std::string::npos || dot < start)
        return std::string();
    return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    size_t start = NamePartStart(path);
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start)
        return path + ext;
    // The old dot goes too, so ext must bring its own; an empty ext strips the extension.
    return path.substr(0, dot) + ext;
}

std::string IncludeTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\')
        return path;
    // An empty path becomes a lone backslash.
    return path + '\\';
}

std::string ExcludeTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\')
        return path.substr(0, path.size() - 1);
    return path;
}
