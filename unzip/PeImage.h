// Recognises a Windows executable image: a book executable is one only with
// the player's image before its payload, and qbpublish never appends a book
// to something the player could not be.
#pragma once

#include "base/Streams.h"

#include <cstdint>

// True when the first imageLength bytes of file start with an MS-DOS header
// ("MZ") whose e_lfanew field (at offset 0x3C) points, inside the image, at
// the signature "PE\0\0".
bool IsPeImage(TStream& file, int64_t imageLength);
