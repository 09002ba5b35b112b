// The book executable: a player's image, a ZIP payload whose offsets count
// from the payload's first byte, and the ten-byte trailer that gives the
// payload's offset. The player, qbpublish and qbunzip read the trailer here.
//
// Layout of the executable file (L = file length, P = payload offset):
//   0 .. P-1      the player's image
//   P .. L-11     the payload
//   L-10 .. L-1   the trailer: P in ASCII, normally ten zero-padded decimal digits
#pragma once

#include "base/Streams.h"
#include "unzip/ByteSource.h"

#include <cstdint>
#include <string>

constexpr int kTrailerLength = 10;

// The ten trailer bytes as a payload offset, the way the player reads them:
// blanks and control characters (bytes up to 32) trimmed at both ends, then a
// signed 32-bit decimal number or "$"/"x"/"X"/"0x"/"0X" and up to 32 bits of
// hexadecimal digits (the bit pattern taken as signed), ending at the end or
// at the first NUL. Anything else gives 0.
int32_t TrailerOffset(const std::string& trailer);

// The offset of the payload a file carries, or 0 when it carries none: the
// trailer's offset counts only when it lies inside the file before the
// trailer, a ZIP local header signature starts there and a Windows executable
// image stands before it (IsPeImage). A plain ZIP file whose last ten bytes
// happen to read as such an offset (a comment ending in digits) is no book.
int64_t FindBookPayload(TStream& file);

// Where the reader finds the payload of a file: between its offset and the
// trailer when the file carries one (FindBookPayload), else the whole file.
// The path's form does not raise: a file that cannot be opened is the
// reader's to report.
TArchiveWindow BookPayloadWindow(TStream& file);
TArchiveWindow BookPayloadWindow(const std::string& path);
