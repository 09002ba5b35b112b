// The book executable: a player's image, a ZIP payload whose offsets count
// from the payload's first byte, and the ten-byte trailer that gives the
// payload's offset. The player, qbpublish and qbunzip read the trailer here.
//
// Layout of the executable file (L = file length, P = payload offset):
//   0 .. P-1      the player's image
//   P .. L-11     the payload
//   L-10 .. L-1   the trailer: P in ASCII, normally ten zero-padded decimal digits
//
// A code-signed book carries its certificate table after all that: signing
// pads the file with up to seven zero bytes to a multiple of eight and
// appends the table, which the PE header's security directory (data
// directory 4, whose address is a file offset) names. There L counts up to
// the padding, so the trailer is read just before it.
#pragma once

#include "base/Streams.h"
#include "unzip/ByteSource.h"

#include <cstdint>
#include <functional>
#include <string>

constexpr int kTrailerLength = 10;

// The ten trailer bytes as a payload offset, the way the player reads them:
// blanks and control characters (bytes up to 32) trimmed at both ends, then a
// signed 32-bit decimal number or "$"/"x"/"X"/"0x"/"0X" and up to 32 bits of
// hexadecimal digits (the bit pattern taken as signed), ending at the end or
// at the first NUL. Anything else gives 0.
int32_t TrailerOffset(const std::string& trailer);

// Reads count bytes at pos into buffer; false when the file holds fewer there.
using TReadAt = std::function<bool(int64_t pos, void* buffer, int32_t count)>;

// The PE security directory of an executable image.
struct TSecurityDirectory {
    int64_t entryAt = 0;  // the directory entry's file offset; 0: the file has none
    uint32_t address = 0; // the certificate table's file offset
    uint32_t size = 0;    // and its length
    // A table that can be trusted: it starts after the headers and ends the
    // file of the given size.
    bool EndsFile(int64_t fileSize) const;
};

// The security directory of a file: found when an MS-DOS header's e_lfanew
// leads to "PE\0\0" and an optional header (PE32 or PE32+) with at least
// five data directories; else entryAt is 0. Raises only what readAt raises.
TSecurityDirectory ReadSecurityDirectory(const TReadAt& readAt);
TSecurityDirectory ReadSecurityDirectory(TStream& file);

// Where the trailer ends (L above): the file's size, or for a signed image
// the start of its certificate table less the zero bytes before it (at most
// seven, the padding; a trailer of digits ends in none).
int64_t BookEnd(int64_t fileSize, const TReadAt& readAt);
int64_t BookEnd(TStream& file);

// The offset of the payload a file carries, or 0 when it carries none: the
// trailer (ending at BookEnd) counts only when its offset lies inside the
// file before the trailer, a ZIP local header signature starts there and a
// Windows executable image stands before it (IsPeImage). A plain ZIP file
// whose last ten bytes happen to read as such an offset (a comment ending in
// digits) is no book.
int64_t FindBookPayload(TStream& file);

// The payload's length: from offset up to the trailer.
int64_t BookPayloadSize(TStream& book, int64_t offset);

// Where the reader finds the payload of a file: between its offset and the
// trailer when the file carries one (FindBookPayload), else the whole file.
// The path's form does not raise: a file that cannot be opened is the
// reader's to report.
TArchiveWindow BookPayloadWindow(TStream& file);
TArchiveWindow BookPayloadWindow(const std::string& path);
