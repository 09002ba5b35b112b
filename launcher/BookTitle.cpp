/*
 * Works out the caption for a book from the text of its HTML page and the path of its program.
 * BookTitle takes PageTitle's result and falls back to ProgramTitle when that is empty; either one
 * then passes through Shortened. PageTitle finds the element with two FindTag calls and walks the
 * raw text between them once, decoding references and folding blanks on the way. All text is
 * handled as UTF-8 bytes, and nothing is kept between calls.
 */
#include "launcher/BookTitle.h"

#include <cstdint>
#include <cstdlib>

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The position of tag (lower case, "<title" or "</title") at or after from,
// compared without case and ended by '>', '/' or a blank; npos when none.
size_t FindTag(const std::string& html, const std::string& tag, size_t from) {
    for (size_t i = html.find('<', from); i != std::string::npos; i = html.find('<', i + 1)) {
        size_t k = 0;
        while (k < tag.size() && i + k < html.size() && AsciiLower(html[i + k]) == tag[k])
            ++k;
        // One more character must follow the name, so a tag cut off by the end of the page does
        // not count.
        if (k < tag.size() || i + k >= html.size())
            continue;
        char next = html[i + k];
        // The ending check keeps a longer name such as "<titlebar>" from passing for "<title".
        if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n' ||
            next == '\r' || next == '\f')
            return i;
    }
    return std::string::npos;
}

// Appends one code point in one to four bytes; 0x2014 becomes E2 80 94. It checks no range, so the
// caller must pass at most 0x10FFFF, which DecodeReference ensures.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

struct TNamedReference {
    const char* name;
    uint32_t code;
};
// The references a title of a book's page holds: those our publisher writes
// and the few other common ones.
constexpr TNamedReference kNamed[] = {{"amp", '&'},      {"lt", '<'},      {"gt", '>'},
                                      {"quot", '"'},     {"apos", '\''},   {"nbsp", 0xA0},
                                      {"copy", 0xA9},    {"reg", 0xAE},    {"hellip", 0x2026},
                                      {"ndash", 0x2013}, {"mdash", 0x2014}};

// A reference starting at text[i] ('&'): its character and length, or 0
// when it is none (then the '&' stands for itself).
size_t DecodeReference(const std::string& text, size_t i, uint32_t& code) {
    size_t end = text.find(';', i);
    // Bounds the reference to 11 characters between '&' and ';', so a lone '&' does not swallow
    // text up to some distant semicolon.
    if (end == std::string::npos || end - i > 12)
        return 0;
    std::string body = text.substr(i + 1, end - i - 1);
    if (body.size() >= 2 && body[0] == '#') {
        bool hex = body[1] == 'x' || body[1] == 'X';
        std::string digits = body.substr(hex ? 2 : 1);
        if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF"
                                                           : "0123456789") != std::string::npos)
            return 0;
        // A number too large for unsigned long comes back as ULONG_MAX, so it fails the range test
        // below like any other invalid value. Zero, surrogates and values past 0x10FFFF become
        // U+FFFD, yet still count as a decoded reference.
        unsigned long value = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        bool invalid = value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
        code = invalid ? 0xFFFD : uint32_t(value);
        return end - i + 1;
    }
    // Names are compared with their case: "&amp;" is decoded, while "&AMP;" stays as written.
    for (const TNamedReference& r : kNamed)
        if (body == r.name) {
            code = r.code;
            return end - i + 1;
        }
    return 0;
}

bool IsAsciiBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The length of the UTF-8 sequence that starts with this byte (1 for a
// stray continuation byte, so that a cut never splits less than a byte).
size_t SequenceLength(unsigned char c) {
    return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

std::string Shortened(const std::string& title) {
    size_t i = 0, count = 0;
    // Steps from lead byte to lead byte, so the cut falls between characters and not inside one. A
    // title of exactly 80 characters ends the loop at its end and is returned whole; with 81, the
    // first 80 are kept and the ellipsis is added.
    while (i < title.size() && count < kMaxTitleLength) {
        i += SequenceLength(static_cast<unsigned char>(title[i]));
        ++count;
    }
    if (i >= title.size())
        return title;
    std::string cut = title.substr(0, i);
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    return cut + "\xE2\x80\xA6"; // U+2026
}

} // namespace

std::string PageTitle(const std::string& html) {
    size_t open = FindTag(html, "<title", 0);
    if (open == std::string::npos)
        return "";
    size_t start = html.find('>', open);
    if (start == std::string::npos)
        return "";
    // The increment steps over the '>' of the opening tag. Without a closing tag the raw text is
    // empty, and so is the title.
    size_t close = FindTag(html, "</title", ++start);
    std::string raw = html.substr(start, close == std::string::npos ? 0 : close - start);
    std::string out;
    bool blank = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (IsAsciiBlank(c)) {
            // A blank is only noted here and written when a further character arrives. Leading
            // blanks are not noted while out is empty, and trailing ones are never written: "  A
            // \n B " gives "A B".
            blank = !out.empty();
            continue;
        }
        if ((static_cast<unsigned char>(c) < 0x20) || c == 0x7F)
            continue;
        if (blank)
            out += ' ';
        blank = false;
        uint32_t code = 0;
        size_t length = c == '&' ? DecodeReference(raw, i, code) : 0;
        if (length) {
            if (code >= 0x20 && code != 0x7F)
                AppendUtf8(out, code);
            // The loop's own ++i adds the last step: "&amp;" has length 5, so i moves by 4 here.
            i += length - 1;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ProgramTitle(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    // A name whose only dot comes first, such as ".book", is kept whole; "Atlas.v2.exe" loses just
    // ".exe".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string BookTitle(const std::string& html, const std::string& programPath) {
    std::string title = PageTitle(html);
    return Shortened(title.empty() ? ProgramTitle(programPath) : title);
}
