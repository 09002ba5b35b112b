// Output helpers of qbunzip.
#pragma once

#include <cstdint>
#include <string>

// A text field of the machine-readable output: bytes below 0x20 and '%' as
// '%' and two upper-case hex digits; everything else, backslashes included, as it is.
std::string EscapeField(const std::string& s);
std::string Hex(uint64_t v, int digits); // upper case, zero-padded
std::string HexBytes(const std::string& s);
