// Output helpers of qbunzip.
#pragma once

#include "unzip/ShownName.h" // ShownText, ShownPath: shared with qbpublish

#include <cstdint>
#include <string>

// A text field of the machine-readable output: bytes below 0x20 and '%' as
// '%' and two upper-case hex digits; everything else, backslashes included, as it is.
std::string EscapeField(const std::string& s);
// An output file's name as the reader builds it (destDir + '\' + ...), shown
// relative to the destination.
std::string ShownOutput(const std::string& destDir, const std::string& outputName);
std::string Hex(uint64_t v, int digits); // upper case, zero-padded
std::string HexBytes(const std::string& s);
