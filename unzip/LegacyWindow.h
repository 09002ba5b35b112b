// The sliding window of the reduce and implode decoders: it sits at the start
// of the work area, takes literals and back-references, and goes to the
// engine's output buffer through FlushWindow each time it is full.
#pragma once

#include "unzip/DecodeEngine.h"

#include <cstdint>

namespace Legacy {

// Moves count bytes from the start of the work area into the engine's output
// buffer, in pieces that fill it up to ChunkSize bytes, flushing it each time
// it is full.
void FlushWindow(DecodeEngine& Engine, uint32_t Count);

class SlidingWindow {
public:
    // Size: a power of two of at most WorkAreaSize bytes.
    SlidingWindow(DecodeEngine& Engine, uint32_t Size);
    void Put(uint8_t Byte);
    // Copies count bytes from distance bytes back (1 to Size). Format note:
    // during the first pass a source in front of the member's first byte
    // reads as zeros, as real encoders expect; an overlapping copy goes byte
    // by byte so that a short pattern repeats.
    void Copy(uint32_t Distance, uint32_t Count);
    // Flushes the bytes since the last full window.
    void Finish();

private:
    void CopyPiece(uint32_t From, uint32_t N);
    void Advance(uint32_t N);

    DecodeEngine& FEngine;
    uint8_t* FData;         // the window: the start of the work area
    uint32_t FSize;         // window size in bytes
    uint32_t FPos = 0;      // where the next byte goes
    bool FFirstPass = true; // the window has not been flushed yet
};

} // namespace Legacy
