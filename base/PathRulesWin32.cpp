/*
 * Leaves '/' an ordinary character and ignores letter case when comparing.
 */
#include "base/PathRules.h"

#include "base/Strings.h"

bool IsPathDelimiter(char c) {
    return c == '\\' || c == ':';
}

bool SamePathText(const std::string& a, const std::string& b) {
    return AnsiSameText(a, b);
}
