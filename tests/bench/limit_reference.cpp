// The limit of the extraction benchmark: what this machine can do at best.
// Each member's compressed bytes are read in one call, decoded in one call
// by libdeflate into a buffer of the stated size, checked with libdeflate's
// CRC and written in one call. No streaming, so it needs memory for the
// largest member; a reader that must bound its memory cannot do all of this.
//
// Usage: limit_reference ARCHIVE DESTDIR    (exit 0: all members written, CRCs right)
#include <libdeflate.h>

#include <string>
#include <vector>

#include "ReferenceArchive.h"
#include "ReferenceIo.h"

using namespace ReferenceArchive;

namespace {

void ExtractMember(int in, const Member& m, const std::string& dest,
                   libdeflate_decompressor* decoder, std::vector<uint8_t>& output) {
    std::string path = PrepareOutput(m, dest);
    if (path.empty())
        return;
    std::vector<uint8_t> input = ReadAt(in, DataOffset(in, m), m.compressed);
    const uint8_t* data = input.data();
    if (m.method == 8) {
        output.resize(m.uncompressed);
        if (libdeflate_deflate_decompress(decoder, input.data(), input.size(), output.data(),
                                          output.size(), nullptr) != LIBDEFLATE_SUCCESS)
            Fail("inflate error in " + m.name);
        data = output.data();
    }
    if (libdeflate_crc32(0, data, m.uncompressed) != m.crc)
        Fail("bad CRC in " + m.name);
    int out = ReferenceIo::CreateWrite(path.c_str());
    if (out < 0)
        Fail("cannot create " + path);
    WriteAll(out, data, m.uncompressed);
    ReferenceIo::Close(out);
}

} // namespace

int main(int argc, char** argv) {
    SetProgram("limit_reference");
    if (argc != 3)
        Fail("usage: limit_reference ARCHIVE DESTDIR");
    int in = ReferenceIo::OpenRead(argv[1]);
    if (in < 0)
        Fail(std::string("cannot open ") + argv[1]);
    std::string dest = argv[2];
    ReferenceIo::MakeFolder(dest.c_str());
    libdeflate_decompressor* decoder = libdeflate_alloc_decompressor();
    if (!decoder)
        Fail("out of memory");
    std::vector<uint8_t> output;
    for (const Member& m : ReadCentral(in))
        ExtractMember(in, m, dest, decoder, output);
    libdeflate_free_decompressor(decoder);
    ReferenceIo::Close(in);
    return 0;
}
