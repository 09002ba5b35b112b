// The shared bit reader of the shrink and reduce decoders.
#include "unzip/LegacyBits.h"

#include <cstddef>

namespace Legacy {

void FillBitBuffer(DecodeEngine& Engine) {
    EngineState& s = Engine.State();
    s.EndOfData = 1;
    // With 24 bits held, another byte just fits into 32; with 25 its top bit would be lost.
    while (s.BitCount < 25) {
        if (Engine.NextByte() == 0)
            return;
        s.BitBuffer |= uint32_t(s.LastByte & 0xFF) << s.BitCount;
        s.BitCount = uint16_t(s.BitCount + 8);
        s.EndOfData = 0;
    }
}

uint16_t TakeBits(DecodeEngine& Engine, int N) {
    EngineState& s = Engine.State();
    if (s.BitCount < N)
        FillBitBuffer(Engine);
    const uint16_t bits = uint16_t(s.BitBuffer & MaskBits[size_t(N)]);
    s.BitBuffer >>= N;
    // With 3 bits held at the data's end and 5 taken, the count becomes 0 instead of wrapping
    // around.
    s.BitCount = s.BitCount > N ? uint16_t(s.BitCount - N) : uint16_t(0);
    return bits;
}

} // namespace Legacy
