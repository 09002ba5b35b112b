/*
 * Turns bytes, numbers and output names into the text that qbunzip prints.
 */
#include "Text.h"

namespace {
const char kHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}
} // namespace

std::string EscapeField(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // Unsigned, because bytes from 0x80 up could be negative as char and would pass the test for
    // control characters.
    for (unsigned char c : s) {
        if (c < 0x20 || c == '%')
            AppendEscaped(out, c);
        else
            out += char(c);
    }
    return out;
}

std::string ShownOutput(const std::string& destDir, const std::string& outputName) {
    // The separator belongs to the prefix, so that "out" does not match "out2\a".
    const std::string prefix = destDir + "\\";
    if (outputName.compare(0, prefix.size(), prefix) == 0)
        return ShownPath(outputName.substr(prefix.size()));
    return ShownPath(outputName);
}

// Digits that do not fit are lost from the top: Hex(0x1234, 2) is "34".
std::string Hex(uint64_t v, int digits) {
    std::string out(size_t(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        out[size_t(i)] = kHex[v & 15];
    return out;
}

std::string HexBytes(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        out += Hex(c, 2);
    return out;
}
