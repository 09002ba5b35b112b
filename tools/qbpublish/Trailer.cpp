#include "Trailer.h"

#include "PublishError.h"

#include "base/Strings.h"

#include <cstring>

namespace {

int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

// Accumulates digits; false when there are none, one is not a digit, or the
// value passes limit.
bool ReadDigits(const std::string& s, size_t from, int base, uint64_t limit, uint64_t& value) {
    if (from >= s.size())
        return false;
    value = 0;
    for (size_t i = from; i < s.size(); ++i) {
        int d = DigitValue(s[i], base);
        if (d < 0)
            return false;
        value = value * uint64_t(base) + uint64_t(d);
        if (value > limit)
            return false;
    }
    return true;
}

size_t HexDigitsStart(const std::string& s) {
    if (s[0] == '$' || s[0] == 'x' || s[0] == 'X')
        return 1;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return 2;
    return 0;
}

} // namespace

int32_t ParseTrailer(const std::string& tenBytes) {
    std::string s = Trim(tenBytes);
    // The conversion sees a C string: a NUL inside ends it.
    s = s.substr(0, std::strlen(s.c_str()));
    if (s.empty())
        return 0;
    uint64_t value = 0;
    if (size_t hex = HexDigitsStart(s))
        return ReadDigits(s, hex, 16, 0xFFFFFFFFu, value) ? int32_t(uint32_t(value)) : 0;
    bool negative = s[0] == '-';
    size_t from = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (!ReadDigits(s, from, 10, negative ? 2147483648u : 2147483647u, value))
        return 0;
    return negative ? int32_t(-int64_t(value)) : int32_t(value);
}

std::string FormatTrailer(int64_t offset) {
    if (offset <= 0 || offset > 2147483647)
        throw EPublishError("payload offset " + std::to_string(offset) +
                            " cannot be written as the trailer");
    std::string digits = std::to_string(offset);
    return std::string(size_t(kTrailerLength) - digits.size(), '0') + digits;
}

int64_t FindPayloadOffset(TStream& file) {
    int64_t size = file.Size();
    if (size < kTrailerLength)
        return 0;
    std::string trailer(kTrailerLength, '\0');
    file.SetPosition(size - kTrailerLength);
    file.ReadBuffer(&trailer[0], kTrailerLength);
    int64_t offset = ParseTrailer(trailer);
    // Room for the four signature bytes before the trailer.
    if (offset <= 0 || offset + 4 > size - kTrailerLength)
        return 0;
    char signature[4];
    file.SetPosition(offset);
    file.ReadBuffer(signature, 4);
    return std::memcmp(signature, "PK\3\4", 4) == 0 ? offset : 0;
}
