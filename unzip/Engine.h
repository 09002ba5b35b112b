// The per-member state of the decompression engine, shared by the stored,
// deflate and legacy handlers.
#pragma once

#include "base/Streams.h"
#include "unzip/BufferStream.h"

#include <cstdint>

// Sizes of the three work buffers of an extraction run.
constexpr int32_t WorkAreaSize = 32780;   // the legacy methods' window and tables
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
    uint16_t LastByte = 0;        // the byte NextByte delivered last
    int64_t BytesWritten = 0;     // bytes of this member flushed so far
    TStream* Archive = nullptr;   // the archive (or the part holding the data)
    TLFNFileStream* Output = nullptr;
};
