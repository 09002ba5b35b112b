/*
 * Copies raw input to the output, one flush per chunk.
 */
#include "unzip/BasicMethods.h"

namespace Methods {

void CopyStored(DecodeEngine& Engine) {
    EngineState& s = Engine.State();
    while (int32_t n = Engine.ReadRaw(Engine.OutputBuffer(), ChunkSize)) {
        // The cast keeps 16 bits, so ChunkSize must not exceed 65535.
        s.OutCount = uint16_t(n);
        Engine.FlushOutput();
    }
}

} // namespace Methods
