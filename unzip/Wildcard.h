// Wildcard patterns that choose archive members for extraction.
#pragma once

#include <string>

// True when the pattern covers the whole path. Both are lower-cased first
// ('A'..'Z' only), so callers may pass either in any case. Elements:
//   ?          any one character
//   *          any run of characters, possibly empty (runs across '\' and '.')
//   <set>      one character in the set; <!set> or <^set>: one character not in it
//   *<set>     any run of characters each in the set (also negated)
//   other      itself
// A set holds single characters and ranges x-y; a leading '-' is a member.
// A malformed pattern (empty set, unclosed set, '<a->') matches nothing.
// Never throws except on allocation failure; time is at most pattern length
// times path length, whatever the pattern.
bool WildcardMatch(const std::string& pattern, const std::string& path);
