// What the legacy decoders (shrink, reduce, implode) take from the
// decompression engine: the byte source, the output sink, the member's engine
// state and the run's work area. TUnZipper hands itself over through this
// interface; the unit tests drive the decoders with a stand-in.
#pragma once

#include "unzip/Engine.h"

#include <cstdint>

class LegacyEngine {
public:
    virtual ~LegacyEngine() = default;
    // The member's engine state: bit buffer, output pointer and count, sizes.
    virtual EngineState& State() = 0;
    // The engine's NextByte: 8 with a byte in State().LastByte, 0 at the end.
    virtual int NextByte() = 0;
    // The engine's FlushOutput: writes the output buffer and accounts for it.
    // May raise (size bound, write failure); the decoders let it pass.
    virtual void FlushOutput() = 0;
    virtual uint8_t* WorkArea() = 0;     // WorkAreaSize bytes, kept for the whole run
    virtual uint8_t* OutputBuffer() = 0; // OutputBufferSize bytes; State().OutPtr points into it
    virtual uint16_t CompressionMethod() const = 0;
    virtual uint16_t GeneralPurposeFlag() const = 0;
    // Shows message 193 ("*** inflate out of memory ***") through the
    // component's message routine.
    virtual void ReportOutOfMemory() = 0;
};
