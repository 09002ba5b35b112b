/*
 * Splits paths at '/' too, and compares them byte for byte.
 */
#include "base/PathRules.h"

bool IsPathDelimiter(char c) {
    return c == '\\' || c == ':' || c == '/';
}

bool SamePathText(const std::string& a, const std::string& b) {
    return a == b;
}
