// Which members the patterns of the command line name, seen by the tool:
// exclusions (-x), listing filters and the patterns that matched nothing.
// Matching is the reader's own (WildcardMatch on the stored path).
#pragma once

#include "Options.h"

#include <string>

class TUnZipper;

class Selection {
public:
    explicit Selection(const Options& o) : FOptions(o) {}
    bool Excluded(const std::string& storedPath) const;
    // The patterns (or all members without any) and not excluded.
    bool Chosen(const std::string& storedPath) const;
    // Names on standard error every pattern that matches no member; true
    // when one of the extraction patterns did not match.
    bool ReportUnmatched(const TUnZipper& zip) const;

private:
    const Options& FOptions;
};

std::string StoredPath(const TUnZipper& zip, int32_t index);
