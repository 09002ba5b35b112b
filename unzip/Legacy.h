// The decoders of the ZIP format's old methods, on top of the engine's byte
// source and output sink (DecodeEngine). Each runs one member to its end and
// returns; damaged data ends the decoding early without an exception, so the
// member fails its CRC comparison afterwards. Exceptions of FlushOutput (size
// bound, write failure) pass through.
#pragma once

#include "unzip/DecodeEngine.h"

namespace Legacy {

// Method 1, shrunk: LZW with code-size increases and partial clears.
void UnshrinkMember(DecodeEngine& Engine);
// Methods 2 to 5, reduced with compression factor 1 to 4: follower sets and
// back-references over a 16 KiB window.
void UnreduceMember(DecodeEngine& Engine);
// Method 6, imploded: Shannon-Fano coded literals and back-references over a
// 4 KiB or 8 KiB dictionary (flag bit 1), with two or three trees (flag bit 2).
void ExplodeMember(DecodeEngine& Engine);

} // namespace Legacy
