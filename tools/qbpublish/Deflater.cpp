/*
 * Wraps one zlib deflate stream: Write and Finish set the input, and Run moves the compressed
 * output through a fixed buffer into the target stream. Finish has to follow the last Write, since
 * until then zlib may hold data back and the stream has no end mark.
 */
#include "Deflater.h"

#include "unzip/ZipExceptions.h"

#include <string>

namespace {
constexpr size_t kChunk = 65536;
constexpr int kMemLevel = 8; // zlib's default
} // namespace

TRawDeflater::TRawDeflater(TStream& out, int level) : FOut(out), FBuffer(kChunk) {
    int rc = deflateInit2(&FZ, level, Z_DEFLATED, -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK)
        throw EZCompressionError("deflate could not start (zlib error " + std::to_string(rc) + ")");
}

TRawDeflater::~TRawDeflater() {
    deflateEnd(&FZ);
}

void TRawDeflater::Write(const void* data, uint32_t count) {
    FZ.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    FZ.avail_in = count;
    Run(Z_NO_FLUSH);
}

void TRawDeflater::Finish() {
    // A second call does nothing, so the end of the stream is written once.
    if (FFinished)
        return;
    FZ.next_in = nullptr;
    FZ.avail_in = 0;
    Run(Z_FINISH);
    FFinished = true;
}

// Drains zlib's output until it has taken all input (or, with Z_FINISH, has
// written the end of the stream).
void TRawDeflater::Run(int flush) {
    for (;;) {
        FZ.next_out = FBuffer.data();
        FZ.avail_out = uInt(FBuffer.size());
        int rc = deflate(&FZ, flush);
        if (rc == Z_STREAM_ERROR)
            throw EZCompressionError("deflate failed (zlib error " + std::to_string(rc) + ")");
        int32_t produced = int32_t(FBuffer.size() - FZ.avail_out);
        if (produced > 0)
            FOut.WriteBuffer(FBuffer.data(), produced);
        FWritten += produced;
        // A full buffer may mean that more output is waiting, so the loop goes round again. If
        // nothing was left, zlib answers Z_BUF_ERROR with the buffer untouched, which ends the
        // loop and is no failure.
        bool done = flush == Z_FINISH ? rc == Z_STREAM_END : FZ.avail_out != 0;
        if (done)
            return;
    }
}
