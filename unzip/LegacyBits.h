// The shared bit reader of the shrink and reduce decoders, on the bit buffer
// of the engine state. Bits are taken from the low end; each new byte enters
// above the bits already held.
#pragma once

#include "unzip/DecodeEngine.h"

#include <array>
#include <cstdint>

namespace Legacy {

// (1 shl n) - 1 for n = 0 to 16, for every bit reader of the legacy methods.
constexpr std::array<uint16_t, 17> MaskBits = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F,
                                               0x003F, 0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF,
                                               0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

// Adds bytes from NextByte until the buffer holds at least 25 bits or no byte
// comes. The end-of-data flag is set before trying and cleared by the first
// byte that arrives, so it stays set only when not a single byte was added.
void FillBitBuffer(DecodeEngine& Engine);

// The next n bits (0 to 16), refilling first when fewer are held. Past the
// end of the data the missing bits read as zeros and the count stays at 0.
uint16_t TakeBits(DecodeEngine& Engine, int N);

} // namespace Legacy
