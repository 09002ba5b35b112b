// String helpers of the class library: ASCII-only case folding, the runtime's
// ASCII comparison, the locale-aware comparison and path-name pieces.
#pragma once

#include <string>

std::string UpperCase(const std::string& s); // only 'a'..'z' change
std::string LowerCase(const std::string& s); // only 'A'..'Z' change

// The runtime's case-insensitive comparison: ASCII letters fold to upper case,
// other bytes compare by value, a prefix comes first. <0, 0 or >0.
int CompareText(const std::string& a, const std::string& b);
// The system locale's case-insensitive comparison (Os seam).
int AnsiCompareText(const std::string& a, const std::string& b);
inline bool AnsiSameText(const std::string& a, const std::string& b) {
    return AnsiCompareText(a, b) == 0;
}

// Removes leading and trailing bytes of value 32 or less.
std::string Trim(const std::string& s);

// Path pieces; both '\' and ':' end the folder part, as on Windows.
std::string ExtractFilePath(const std::string& path); // up to and including the last '\' or ':'
std::string ExtractFileName(const std::string& path); // after the last '\' or ':'
std::string ExtractFileExt(const std::string& path);  // from the last '.' of the name part
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingBackslash(const std::string& path);
std::string ExcludeTrailingBackslash(const std::string& path);
