// The ten-character trailer at the end of a published book, which gives the
// offset of the payload (the appended ZIP archive), and the test whether a
// file already carries a book.
#pragma once

#include "base/Streams.h"

#include <cstdint>
#include <string>

constexpr int kTrailerLength = 10;

// Reads the offset from the ten trailer bytes the way the player does: bytes
// of value 32 or less trimmed at both ends, then decimal with an optional
// sign, or hexadecimal after "$", "x", "X", "0x" or "0X" (32-bit pattern taken
// as signed); a NUL ends the text. Anything else, or nothing left, gives 0.
int32_t ParseTrailer(const std::string& tenBytes);

// The offset as ten decimal digits padded with '0' on the left.
// Raises EPublishError for a value that ten digits or the player cannot hold.
std::string FormatTrailer(int64_t offset);

// The offset of the book a file carries, or 0 when it carries none: the
// trailer's offset counts only when it lies inside the file before the
// trailer and a ZIP local header signature starts there.
int64_t FindPayloadOffset(TStream& file);
