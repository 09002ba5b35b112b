// The percent-escapes of request targets, both ways.
#pragma once

#include <string>

// Replaces each %XX (two hexadecimal digits, either case) by its byte, once.
// False for a '%' without two hexadecimal digits after it.
bool PercentDecode(const std::string& in, std::string& out);

// Escapes every byte but letters, digits, "-._~" and '/' as %XX (upper case).
std::string PercentEncodePath(const std::string& path);
