// How the platform reads paths: which characters end a folder part and
// whether two names of one file may differ in letter case.
#pragma once

#include <string>

// '\' and ':' everywhere; natively '/' as well, which the POSIX backend's
// paths use.
bool IsPathDelimiter(char c);
// Whether two spellings name the same path: any letter case on Windows, the
// same bytes elsewhere.
bool SamePathText(const std::string& a, const std::string& b);
