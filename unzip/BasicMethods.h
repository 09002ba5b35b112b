// The decoders of the two methods in everyday use, on the same byte source
// and output sink as the old methods of Legacy.h (DecodeEngine).
#pragma once

#include "unzip/DecodeEngine.h"

namespace Methods {

// Method 0, stored: the bytes as they are, chunk by chunk.
void CopyStored(DecodeEngine& Engine);
// Method 8, deflated, by zlib. Its errors raise EZCompressionError; zlib stops
// at the stream's end and leaves any bytes behind it unread.
void Inflate(DecodeEngine& Engine);

} // namespace Methods
