// Strict parsing of request heads: a small grammar, checked byte by byte,
// so that no two readers of the same bytes can see different requests.
#include "launcher/HttpRequest.h"

#include "base/Strings.h"

#include <cstring>

namespace {

// The characters of a token (method, header name).
bool IsTokenChar(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(const std::string& s) {
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!IsTokenChar(c))
            return false;
    return true;
}

// Visible ASCII only: a target carries no blanks, controls or raw 8-bit bytes.
bool IsTargetText(const std::string& s) {
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

// Field values: visible characters, blanks, tabs and 8-bit bytes; no controls.
bool IsFieldValue(const std::string& s) {
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return false;
    return true;
}

std::string StripBlanks(const std::string& s) {
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// "METHOD SP TARGET SP VERSION", single spaces.
bool ParseRequestLine(const std::string& line, THttpRequest& out) {
    size_t first = line.find(' ');
    size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos || line.find(' ', second + 1) != std::string::npos)
        return false;
    out.Method = line.substr(0, first);
    out.Target = line.substr(first + 1, second - first - 1);
    out.Version = line.substr(second + 1);
    return IsToken(out.Method) && IsTargetText(out.Target) &&
           (out.Version == "HTTP/1.1" || out.Version == "HTTP/1.0");
}

bool ParseHeaderLine(const std::string& line, THttpRequest& out) {
    size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    std::string name = line.substr(0, colon);
    std::string value = StripBlanks(line.substr(colon + 1));
    // A blank before the colon or at the start (a folded line) is refused.
    if (!IsToken(name) || !IsFieldValue(value))
        return false;
    out.Headers.emplace_back(name, value);
    return true;
}

// The lines before the blank one, split at CR LF; a lone CR or LF fails.
bool SplitLines(const std::string& head, std::vector<std::string>& lines) {
    size_t pos = 0;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos)
            return false;
        std::string line = head.substr(pos, end - pos);
        if (line.find_first_of("\r\n") != std::string::npos)
            return false;
        pos = end + 2;
        if (line.empty())
            return pos == head.size();
        lines.push_back(line);
    }
    return false;
}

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

std::vector<std::string> THttpRequest::HeaderValues(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& header : Headers)
        if (CompareText(header.first, name) == 0)
            values.push_back(header.second);
    return values;
}

size_t FindHeadEnd(const std::string& buffer) {
    size_t end = buffer.find("\r\n\r\n");
    return end == std::string::npos ? end : end + 4;
}

bool ParseRequestHead(const std::string& head, THttpRequest& out) {
    out = THttpRequest();
    std::vector<std::string> lines;
    if (head.size() > kMaxRequestHead || !SplitLines(head, lines) || lines.empty() ||
        lines.size() > kMaxHeaderLines + 1)
        return false;
    if (!ParseRequestLine(lines[0], out))
        return false;
    for (size_t i = 1; i < lines.size(); ++i)
        if (!ParseHeaderLine(lines[i], out))
            return false;
    return true;
}

bool PercentDecode(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        int high = i + 2 < in.size() ? HexValue(in[i + 1]) : -1;
        int low = high >= 0 ? HexValue(in[i + 2]) : -1;
        if (low < 0)
            return false;
        out += char(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string PercentEncodePath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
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
