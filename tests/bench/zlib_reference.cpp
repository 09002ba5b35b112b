// The bare reference of the extraction benchmark, its floor: the least work
// any zlib-based reader must do. It raw-inflates every member in 32 KiB
// chunks, computes the CRC with zlib and writes the files.
//
// Usage: zlib_reference ARCHIVE DESTDIR    (exit 0: all members written, CRCs right)
#include <zlib.h>

#include <algorithm>
#include <string>

#include "ReferenceArchive.h"
#include "ReferenceIo.h"

using namespace ReferenceArchive;

namespace {

constexpr size_t kChunk = 32 * 1024;

// Feeds the member's compressed bytes through zlib (or copies them when
// stored) and returns the CRC of what was written.
uint32_t Expand(int in, int64_t at, const Member& m, z_stream& z, int out) {
    static uint8_t input[kChunk], output[kChunk];
    uint32_t crc = crc32(0, nullptr, 0);
    size_t left = m.compressed;
    int status = Z_OK;
    inflateReset(&z);
    while (left > 0 && status != Z_STREAM_END) {
        size_t want = std::min(left, kChunk);
        long got = ReferenceIo::ReadAt(in, input, want, at);
        if (got <= 0)
            Fail("short read of " + m.name);
        at += got;
        left -= size_t(got);
        if (m.method == 0) {
            crc = crc32(crc, input, uInt(got));
            WriteAll(out, input, size_t(got));
            continue;
        }
        z.next_in = input;
        z.avail_in = uInt(got);
        do {
            z.next_out = output;
            z.avail_out = kChunk;
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                Fail("inflate error in " + m.name);
            size_t have = kChunk - z.avail_out;
            crc = crc32(crc, output, uInt(have));
            WriteAll(out, output, have);
        } while (z.avail_out == 0 && status != Z_STREAM_END);
    }
    return crc;
}

void ExtractMember(int in, const Member& m, const std::string& dest, z_stream& z) {
    std::string path = PrepareOutput(m, dest);
    if (path.empty())
        return;
    int out = ReferenceIo::CreateWrite(path.c_str());
    if (out < 0)
        Fail("cannot create " + path);
    uint32_t crc = Expand(in, DataOffset(in, m), m, z, out);
    ReferenceIo::Close(out);
    if (crc != m.crc)
        Fail("bad CRC in " + m.name);
}

} // namespace

int main(int argc, char** argv) {
    SetProgram("zlib_reference");
    if (argc != 3)
        Fail("usage: zlib_reference ARCHIVE DESTDIR");
    int in = ReferenceIo::OpenRead(argv[1]);
    if (in < 0)
        Fail(std::string("cannot open ") + argv[1]);
    std::string dest = argv[2];
    ReferenceIo::MakeFolder(dest.c_str());
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        Fail("inflateInit2 failed");
    for (const Member& m : ReadCentral(in))
        ExtractMember(in, m, dest, z);
    inflateEnd(&z);
    ReferenceIo::Close(in);
    return 0;
}
