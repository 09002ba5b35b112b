// The sliding window of the reduce and implode decoders.
#include "unzip/LegacyWindow.h"

#include <algorithm>
#include <cstring>

namespace Legacy {

void FlushWindow(DecodeEngine& Engine, uint32_t Count) {
    EngineState& s = Engine.State();
    const uint8_t* from = Engine.WorkArea();
    while (Count > 0) {
        const uint32_t n = std::min<uint32_t>(Count, uint32_t(ChunkSize) - s.OutCount);
        std::memcpy(s.OutPtr, from, n);
        s.OutPtr += n;
        s.OutCount = uint16_t(s.OutCount + n);
        from += n;
        Count -= n;
        // Relies on FlushOutput to reset OutPtr and OutCount; if OutCount stayed at ChunkSize, n
        // would be 0 and the loop would not end.
        if (s.OutCount == ChunkSize)
            Engine.FlushOutput();
    }
}

SlidingWindow::SlidingWindow(DecodeEngine& Engine, uint32_t Size)
    : FEngine(Engine), FData(Engine.WorkArea()), FSize(Size) {}

void SlidingWindow::Put(uint8_t Byte) {
    FData[FPos] = Byte;
    Advance(1);
}

void SlidingWindow::Copy(uint32_t Distance, uint32_t Count) {
    while (Count > 0) {
        // The mask wraps the source: at FPos 10 with distance 20 in a 4096-byte window, from is
        // 4086 and the first piece has at most 10 bytes.
        const uint32_t from = (FPos - Distance) & (FSize - 1);
        // A piece ends where the source or the destination reaches the window's end.
        const uint32_t n = std::min(Count, FSize - std::max(from, FPos));
        CopyPiece(from, n);
        Count -= n;
        Advance(n);
    }
}

void SlidingWindow::CopyPiece(uint32_t From, uint32_t N) {
    uint8_t* to = FData + FPos;
    // Nothing at or after FPos has been written for this member yet, so the work area's old
    // contents must not show through.
    if (FFirstPass && From >= FPos) {
        std::memset(to, 0, N); // in front of the member's first byte
    } else if (From < FPos && FPos - From >= N) {
        std::memcpy(to, FData + From, N);
    } else {
        // Ascending order matters: at distance 1 each step reads the byte just written.
        const uint8_t* src = FData + From;
        for (uint32_t i = 0; i < N; ++i)
            to[i] = src[i];
    }
}

void SlidingWindow::Advance(uint32_t N) {
    FPos += N;
    // Equality suffices, as callers never advance past the window's end. The flushed bytes stay in
    // place as the source of later copies.
    if (FPos == FSize) {
        FlushWindow(FEngine, FSize);
        FPos = 0;
        FFirstPass = false;
    }
}

void SlidingWindow::Finish() {
    // FPos is 0 after an exactly full window, so nothing is written twice.
    FlushWindow(FEngine, FPos);
}

} // namespace Legacy
