/*
 * Copies text while replacing terminal controls with percent escapes. ShownText walks the bytes
 * once, and Utf8Sequence decides whether the next step covers a whole character or a single byte.
 * IsHiddenControl judges decoded characters, while lone bytes are judged by value. Malformed input
 * is therefore stepped over one byte at a time and never stops the walk.
 */
#include "base/ShownText.h"

#include <cstdint>

namespace {

const char kHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, const std::string& s, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
}

bool IsContinuation(const std::string& s, size_t at) {
    return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at s[at] (lead byte 0xC2 or
// above), with its code point; 0 when the bytes there form none.
size_t Utf8Sequence(const std::string& s, size_t at, uint32_t& codePoint) {
    const unsigned char lead = static_cast<unsigned char>(s[at]);
    const size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0)
        return 0;
    // Keeps the payload bits of the lead byte: for length 2 the mask is 0x1F, so C2 9B starts at 2
    // and ends as 0x9B.
    codePoint = lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        if (!IsContinuation(s, at + k))
            return 0;
        codePoint = codePoint << 6 | (static_cast<unsigned char>(s[at + k]) & 0x3F);
    }
    // Indexed by length, this rejects overlong forms: E0 80 80 decodes to 0, below the 0x800 that
    // three bytes require. Surrogates are refused as well.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < least[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

bool IsHiddenControl(uint32_t codePoint) {
    return (codePoint >= 0x80 && codePoint <= 0x9F) ||
           (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

} // namespace

std::string ShownText(const std::string& s, bool keepLines) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t codePoint = 0;
        size_t length = c >= 0x80 ? Utf8Sequence(s, i, codePoint) : 0;
        bool escape;
        if (length > 0) {
            escape = IsHiddenControl(codePoint);
        } else {
            length = 1;
            // A stray byte from 0xA0 up is copied unchanged, so the output can still hold
            // malformed UTF-8.
            escape = c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
            if (keepLines && (c == '\n' || c == '\t'))
                escape = false;
        }
        if (escape)
            AppendEscaped(out, s, i, length);
        else
            out.append(s, i, length);
        i += length;
    }
    return out;
}
