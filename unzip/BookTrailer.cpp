#include "unzip/BookTrailer.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/Strings.h"
#include "unzip/PeImage.h"
#include "unzip/ZipFormat.h"

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
uint32_t HexValue(char c) {
    return c <= '9' ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10);
}

// "$1F", "x1F", "0x1F": up to 32 bits, no sign; the bit pattern is the value.
bool ParseHex(const std::string& digits, int32_t& value) {
    if (digits.empty())
        return false;
    uint64_t v = 0;
    for (char c : digits) {
        if (!IsHexDigit(c))
            return false;
        v = v * 16 + HexValue(c);
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = int32_t(uint32_t(v));
    return true;
}

bool ParseDecimal(const std::string& text, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        if (v > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}

bool ParseInteger(const std::string& text, int32_t& value) {
    if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X'))
        return ParseHex(text.substr(1), value);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseHex(text.substr(2), value);
    return ParseDecimal(text, value);
}

} // namespace

int32_t TrailerOffset(const std::string& trailer) {
    std::string text = Trim(trailer);
    // The number ends at the first NUL, as text kept in a C string does.
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    int32_t value = 0;
    return ParseInteger(text, value) ? value : 0;
}

int64_t FindBookPayload(TStream& file) {
    int64_t size = file.Size();
    if (size < kTrailerLength)
        return 0;
    std::string trailer(kTrailerLength, '\0');
    file.SetPosition(size - kTrailerLength);
    file.ReadBuffer(&trailer[0], kTrailerLength);
    int64_t offset = TrailerOffset(trailer);
    // Room for the four signature bytes before the trailer.
    if (offset <= 0 || offset + 4 > size - kTrailerLength)
        return 0;
    uint8_t signature[4];
    file.SetPosition(offset);
    file.ReadBuffer(signature, 4);
    if (ZipFormat::Get32(signature) != ZipFormat::LocalSignature)
        return 0;
    return IsPeImage(file, offset) ? offset : 0;
}

TArchiveWindow BookPayloadWindow(TStream& file) {
    const int64_t offset = FindBookPayload(file);
    TArchiveWindow window;
    if (offset > 0) {
        window.Offset = offset;
        window.Length = file.Size() - kTrailerLength - offset;
    }
    return window;
}

TArchiveWindow BookPayloadWindow(const std::string& path) {
    if (!Os::FileExists(path))
        return TArchiveWindow();
    try {
        TFileStream file(path, Os::fmOpenRead | Os::fmShareDenyWrite);
        return BookPayloadWindow(file);
    } catch (const EFOpenError&) {
        return TArchiveWindow(); // the reader says in its own words why it cannot open it
    }
}
