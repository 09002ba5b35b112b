#include "unzip/ShownName.h"

#include "base/PathDelimiter.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

} // namespace

std::string ShownText(const std::string& s, bool keepLines) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if ((c < 0x20 || c == 0x7F) && !(keepLines && (c == '\n' || c == '\t'))) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string ShownPath(const std::string& stored) {
    std::string out = ShownText(stored);
    for (char& c : out)
        if (c == '\\')
            c = PathDelimiter();
    return out;
}
