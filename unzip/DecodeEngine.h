// What the decoders of every method (stored, deflated and the old methods of
// Legacy.h) take from the member decoder: the byte source, the output sink,
// the member's engine state and the run's work area. TMemberDecoder
// (MemberDecoder.h) is the one real engine; the unit tests drive the legacy
// decoders with a stand-in.
#pragma once

#include <cstdint>

// Sizes of the three work buffers of an extraction run.
constexpr int32_t WorkAreaSize = 32780;    // the legacy methods' window and tables
constexpr int32_t InputBufferSize = 32769; // at most ChunkSize used
constexpr int32_t OutputBufferSize = 32769;
constexpr int32_t ChunkSize = 32768;

struct EngineState {
    int64_t CompressedLeft = 0;   // calls NextByte may still answer with a byte
    int64_t UncompressedSize = 0; // the member's stated size
    uint8_t* InPtr = nullptr;     // next byte to deliver
    uint16_t InCount = 0;         // bytes left after InPtr
    uint8_t* OutPtr = nullptr;    // where the next unpacked byte goes
    uint16_t OutCount = 0;        // bytes waiting in the output buffer
    uint32_t BitBuffer = 0;       // bit readers of the legacy methods
    uint16_t BitCount = 0;
    int32_t EndOfData = 0;
    uint16_t LastByte = 0;    // the byte NextByte delivered last
    int64_t BytesWritten = 0; // bytes of this member flushed so far
};

class DecodeEngine {
public:
    virtual ~DecodeEngine() = default;
    // The member's engine state: bit buffer, output pointer and count, sizes.
    virtual EngineState& State() = 0;
    // 8 with a byte in State().LastByte, 0 at the end. A byte that comes
    // with a refill is the first of a decrypted chunk: State().InPtr - 1
    // then holds State().InCount + 1 bytes, which the inflater takes whole.
    virtual int NextByte() = 0;
    // Up to Max of the member's bytes as stored (no decryption), read into
    // Buffer; 0 once all are fetched. Raises when the archive ends early.
    virtual int32_t ReadRaw(uint8_t* Buffer, int32_t Max) = 0;
    // Writes the output buffer and accounts for it. May raise (size bound,
    // write failure); the decoders let it pass.
    virtual void FlushOutput() = 0;
    virtual uint8_t* WorkArea() = 0;     // WorkAreaSize bytes, kept for the whole run
    virtual uint8_t* OutputBuffer() = 0; // OutputBufferSize bytes; State().OutPtr points into it
    virtual uint16_t CompressionMethod() const = 0;
    virtual uint16_t GeneralPurposeFlag() const = 0;
    // Shows message 193 ("*** inflate out of memory ***") through the
    // component's message routine.
    virtual void ReportOutOfMemory() = 0;
};
