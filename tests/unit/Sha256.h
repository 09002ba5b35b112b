// SHA-256 for the tests that compare extracted files with published digests.
// Written here so that the same check runs natively and under Wine without an
// external tool.
#pragma once

#include <string>

// The digest of data as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& data);
