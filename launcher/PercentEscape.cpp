/*
 * Converts between raw bytes and percent-escapes one byte at a time, with no regard to character
 * encoding.
 */
#include "launcher/PercentEscape.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsUnreserved(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

bool PercentDecode(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Both digits must lie inside the string: "%41" passes with 2 < 3 and gives 4 * 16 + 1 =
        // 65, 'A', while "%4" is refused.
        int high = i + 2 < in.size() ? HexValue(in[i + 1]) : -1;
        int low = high >= 0 ? HexValue(in[i + 2]) : -1;
        if (low < 0)
            return false;
        out += char(high * 16 + low);
        // Steps over the digits, so a decoded '%' is not read again: "%2541" gives "%41".
        i += 2;
    }
    return true;
}

std::string PercentEncodePath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127.
    for (unsigned char c : path) {
        if (IsUnreserved(c) || c == '/') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
