#include "Text.h"

std::string EscapeField(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if (c < 0x20 || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string Hex(uint64_t v, int digits) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out(size_t(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        out[size_t(i)] = hex[v & 15];
    return out;
}

std::string HexBytes(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        out += Hex(c, 2);
    return out;
}
