/*
 * Matches stored member paths against the command line's patterns, in two directions: one path
 * against a whole list to choose members, and one pattern against the whole catalogue to report
 * those that matched nothing.
 */
#include "Selection.h"

#include "Terminal.h"
#include "Text.h"

#include "unzip/UnZipper.h"
#include "unzip/Wildcard.h"

#include <cstdio>
#include <vector>

namespace {

// An empty list matches nothing, so Chosen has to test for "no patterns" itself.
bool AnyMatches(const std::vector<std::string>& patterns, const std::string& path) {
    for (const std::string& p : patterns)
        if (WildcardMatch(p, path))
            return true;
    return false;
}

// False and a line on standard error when no member matches the pattern.
bool Matched(const TUnZipper& zip, const Options& o, const std::string& pattern, const char* what) {
    for (int32_t i = 0; i < zip.Count(); ++i)
        if (WildcardMatch(pattern, StoredPath(zip, i)))
            return true;
    // The bar is erased first, or the message would be appended to its line.
    Terminal::ClearProgress();
    std::fprintf(stderr, "qbunzip: %s: no member matches %s%s\n", ShownText(o.Archive).c_str(),
                 what, ShownPath(pattern).c_str());
    return false;
}

} // namespace

std::string StoredPath(const TUnZipper& zip, int32_t index) {
    const TZipHeaderInfo& e = zip.Entry(index);
    return e.Directory() + e.FileName();
}

bool Selection::Excluded(const std::string& storedPath) const {
    return AnyMatches(FOptions.Excludes, storedPath);
}

bool Selection::Chosen(const std::string& storedPath) const {
    // An exclusion wins over a pattern that names the same member.
    return (FOptions.Patterns.empty() || AnyMatches(FOptions.Patterns, storedPath)) &&
           !Excluded(storedPath);
}

bool Selection::ReportUnmatched(const TUnZipper& zip) const {
    bool missing = false;
    // |= does not short-circuit, so each unmatched pattern gets its own line.
    for (const std::string& p : FOptions.Patterns)
        missing |= !Matched(zip, FOptions, p, "");
    // The result is dropped on purpose: an unmatched exclusion is reported but does not count as
    // missing.
    for (const std::string& p : FOptions.Excludes)
        Matched(zip, FOptions, p, "the exclusion ");
    return missing;
}
