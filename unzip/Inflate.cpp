#include "unzip/BasicMethods.h"

#include "unzip/ZipExceptions.h"

#include <zlib.h>

namespace {

int CheckZlib(int code) {
    if (code < 0)
        throw EZCompressionError(ZipText::ZlibError); // zlib's own text is not used
    return code;
}

// Ends a zlib inflate state on every way out, the error path included.
class InflateGuard {
public:
    explicit InflateGuard(z_stream* s) : FStream(s) {}
    ~InflateGuard() {
        if (FStream)
            inflateEnd(FStream);
    }
    void Release() { FStream = nullptr; }

private:
    z_stream* FStream;
};

// Hands zlib the next whole chunk: the byte NextByte delivers with a refill
// is the chunk's first.
void NextChunk(DecodeEngine& Engine, z_stream& zs) {
    EngineState& s = Engine.State();
    s.InCount = 0;
    if (Engine.NextByte()) {
        zs.next_in = s.InPtr - 1;
        zs.avail_in = s.InCount + 1u;
    }
}

} // namespace

namespace Methods {

void Inflate(DecodeEngine& Engine) {
    EngineState& s = Engine.State();
    z_stream zs = {};
    uint8_t* out = Engine.OutputBuffer();
    zs.next_out = out;
    zs.avail_out = ChunkSize;
    NextChunk(Engine, zs);
    CheckZlib(inflateInit2_(&zs, -15, zlibVersion(), int(sizeof(z_stream))));
    InflateGuard guard(&zs);
    int result;
    do {
        if (zs.avail_in == 0)
            NextChunk(Engine, zs);
        result = CheckZlib(inflate(&zs, Z_NO_FLUSH));
        if (zs.avail_out == 0 || result == Z_STREAM_END) {
            s.OutCount = uint16_t(ChunkSize - zs.avail_out);
            Engine.FlushOutput();
            zs.next_out = out;
            zs.avail_out = ChunkSize;
        }
    } while (result != Z_STREAM_END);
    guard.Release();
    CheckZlib(inflateEnd(&zs));
}

} // namespace Methods
