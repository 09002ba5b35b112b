// Raw deflate (RFC 1951 data without a zlib or gzip wrapper, zlib's window
// bits -15), streamed into a TStream in chunks.
#pragma once

#include "base/Streams.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

class TRawDeflater {
public:
    explicit TRawDeflater(TStream& out, int level = Z_BEST_COMPRESSION);
    ~TRawDeflater();
    TRawDeflater(const TRawDeflater&) = delete;
    TRawDeflater& operator=(const TRawDeflater&) = delete;

    void Write(const void* data, uint32_t count);
    // Ends the deflate stream; nothing may be written after it.
    void Finish();
    int64_t CompressedSize() const { return FWritten; }

private:
    void Run(int flush); // raises EZCompressionError when zlib reports an error
    TStream& FOut;
    z_stream FZ{};
    std::vector<uint8_t> FBuffer;
    int64_t FWritten = 0;
    bool FFinished = false;
};
