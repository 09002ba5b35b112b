/*
 * Finds the ZIP payload that a book executable carries, working backwards from the end of the
 * file. The security directory in the PE headers tells whether a signature closes the file;
 * BookEnd steps back over it and its padding. The kTrailerLength bytes before that point hold the
 * payload's offset as text, and a local header signature must stand at that offset. Size and
 * window are derived from the same end. The functions that take a stream move its position, so a
 * caller must set its own before reading on.
 */
#include "unzip/BookTrailer.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/Strings.h"
#include "unzip/PeImage.h"
#include "unzip/ZipFormat.h"

#include <cstring>
#include <vector>

namespace {

// The parts of a PE image's headers that lead to the security directory.
namespace Pe {
constexpr int32_t DosHeaderSize = 0x40, LfanewAt = 0x3C;
// After "PE\0\0": the 20-byte file header, then the optional header.
constexpr int32_t SignatureSize = 4, FileHeaderSize = 20, OptionalSizeAt = 16;
constexpr uint16_t Pe32Magic = 0x10B, Pe32PlusMagic = 0x20B;
// In the optional header: the number of data directories and the first one.
constexpr int32_t DirectoryCount32 = 92, Directories32 = 96;
constexpr int32_t DirectoryCount64 = 108, Directories64 = 112;
constexpr int32_t SecurityIndex = 4, DirectoryEntrySize = 8;
// A table holds at least one certificate's eight-byte header.
constexpr uint32_t CertificateHeaderSize = 8;
// Signing pads the file to a multiple of eight before the table.
constexpr int32_t MaxPadding = 7;
} // namespace Pe

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
uint32_t HexValue(char c) {
    // Setting bit 0x20 folds upper case into lower: 'F' (0x46) becomes 'f' (0x66), which gives 15.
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
        // Tested after each digit, so v cannot overflow however long the text is. "$FFFFFFFF"
        // still passes and gives -1.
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
    // Empty text, or a sign alone, is no number.
    if (i == text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        // One more than INT32_MAX is let through here so that "-2147483648" can be read; without
        // the minus sign the test below refuses it.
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

// The returned function keeps a reference to file, which must outlive it. A range outside the file
// answers false, so that damaged headers end the search quietly instead of raising a read error.
TReadAt StreamReader(TStream& file, int64_t size) {
    return [&file, size](int64_t pos, void* buffer, int32_t count) {
        if (pos < 0 || pos + count > size)
            return false;
        file.SetPosition(pos);
        file.ReadBuffer(buffer, count);
        return true;
    };
}

} // namespace

int32_t TrailerOffset(const std::string& trailer) {
    std::string text = Trim(trailer);
    // The number ends at the first NUL, as text kept in a C string does.
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    int32_t value = 0;
    // Unreadable text gives 0, which FindBookPayload treats like a missing payload.
    return ParseInteger(text, value) ? value : 0;
}

// The table must begin behind its own directory entry and end exactly at the end of the file:
// address 5000 with size 1000 fits a file of 6000 bytes, not one of 6001. Data appended after
// signing therefore makes the answer false.
bool TSecurityDirectory::EndsFile(int64_t fileSize) const {
    return entryAt > 0 && size >= Pe::CertificateHeaderSize &&
           int64_t(address) >= entryAt + Pe::DirectoryEntrySize &&
           int64_t(address) + size == fileSize;
}

// Follows the headers from the DOS header to the PE signature and on to the optional header. A
// failed read or a value that does not fit returns an empty result.
TSecurityDirectory ReadSecurityDirectory(const TReadAt& readAt) {
    using ZipFormat::Get16;
    using ZipFormat::Get32;
    uint8_t dos[Pe::DosHeaderSize];
    if (!readAt(0, dos, Pe::DosHeaderSize) || dos[0] != 'M' || dos[1] != 'Z')
        return {};
    const int64_t pe = Get32(dos + Pe::LfanewAt);
    // The two extra bytes are the magic that opens the optional header; it decides which offsets
    // apply below.
    uint8_t headers[Pe::SignatureSize + Pe::FileHeaderSize + 2];
    if (!readAt(pe, headers, int32_t(sizeof headers)) || std::memcmp(headers, "PE\0\0", 4) != 0)
        return {};
    const uint32_t optionalSize = Get16(headers + Pe::SignatureSize + Pe::OptionalSizeAt);
    const uint16_t magic = Get16(headers + Pe::SignatureSize + Pe::FileHeaderSize);
    if (magic != Pe::Pe32Magic && magic != Pe::Pe32PlusMagic)
        return {};
    const bool plus = magic == Pe::Pe32PlusMagic;
    const int32_t countAt = plus ? Pe::DirectoryCount64 : Pe::DirectoryCount32;
    // For PE32 the entry lies at 96 + 4 * 8 = 128, for PE32+ at 112 + 4 * 8 = 144. The optional
    // header must therefore have at least 136 or 152 bytes.
    const int32_t entryInOptional =
        (plus ? Pe::Directories64 : Pe::Directories32) + Pe::SecurityIndex * Pe::DirectoryEntrySize;
    if (optionalSize < uint32_t(entryInOptional + Pe::DirectoryEntrySize))
        return {};
    const int64_t optional = pe + Pe::SignatureSize + Pe::FileHeaderSize;
    uint8_t count[4], entry[Pe::DirectoryEntrySize];
    // The index counts from 0, so the image must declare at least five directories for entry 4 to
    // exist.
    if (!readAt(optional + countAt, count, 4) || Get32(count) <= uint32_t(Pe::SecurityIndex) ||
        !readAt(optional + entryInOptional, entry, Pe::DirectoryEntrySize))
        return {};
    return TSecurityDirectory{optional + entryInOptional, Get32(entry), Get32(entry + 4)};
}

TSecurityDirectory ReadSecurityDirectory(TStream& file) {
    const int64_t size = file.Size();
    return ReadSecurityDirectory(StreamReader(file, size));
}

// Where the book's own bytes end: the file size, or for a signed file the start of the certificate
// table less the zero padding before it.
int64_t BookEnd(int64_t fileSize, const TReadAt& readAt) {
    const TSecurityDirectory security = ReadSecurityDirectory(readAt);
    if (!security.EndsFile(fileSize))
        return fileSize;
    int64_t end = security.address;
    uint8_t padding[Pe::MaxPadding];
    // At most seven zero bytes are taken off. With a table at 5000 and three zeros before it, the
    // end is 4997.
    if (end >= Pe::MaxPadding && readAt(end - Pe::MaxPadding, padding, Pe::MaxPadding))
        for (int i = Pe::MaxPadding - 1; i >= 0 && padding[i] == 0; --i)
            --end;
    return end;
}

int64_t BookEnd(TStream& file) {
    const int64_t size = file.Size();
    return BookEnd(size, StreamReader(file, size));
}

// Returns the payload's offset in the file, or 0 when one of the checks fails. A real payload
// cannot lie at 0, because the executable's headers begin there.
int64_t FindBookPayload(TStream& file) {
    int64_t size = BookEnd(file);
    if (size < kTrailerLength)
        return 0;
    std::string trailer(kTrailerLength, '\0');
    file.SetPosition(size - kTrailerLength);
    file.ReadBuffer(&trailer[0], kTrailerLength);
    // The number is only a claim until the range, the signature and the image have been checked.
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

// The offset must come from FindBookPayload on the same file; that guarantees room for at least
// the four signature bytes, so the size is not negative.
int64_t BookPayloadSize(TStream& book, int64_t offset) {
    return BookEnd(book) - kTrailerLength - offset;
}

TArchiveWindow BookPayloadWindow(TStream& file) {
    const int64_t offset = FindBookPayload(file);
    // Stays as constructed when there is no payload.
    TArchiveWindow window;
    if (offset > 0) {
        window.Offset = offset;
        window.Length = BookPayloadSize(file, offset); // up to the trailer, even in a signed book
    }
    return window;
}

TArchiveWindow BookPayloadWindow(const std::string& path) {
    if (!Os::FileExists(path))
        return TArchiveWindow();
    // Only a failure to open is absorbed; an error while reading still reaches the caller.
    try {
        TFileStream file(path, Os::fmOpenRead | Os::fmShareDenyWrite);
        return BookPayloadWindow(file);
    } catch (const EFOpenError&) {
        return TArchiveWindow(); // the reader says in its own words why it cannot open it
    }
}
