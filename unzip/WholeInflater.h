// Deflated data decoded in one call (libdeflate) when a member is small
// enough to hold whole in memory: its compressed bytes and its output at
// once, in buffers kept for the whole run (8 MiB at most). The member decoder takes the
// result only when it is exactly what the streaming inflater would write
// (MemberDecoder.cpp); anything else goes the streaming way.
#pragma once

#include "unzip/DecodeEngine.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct libdeflate_decompressor;

class TWholeInflater {
public:
    // Members decoded whole: at most 4 MiB stated and compressed, and one of
    // the two within one chunk. Then the streaming way too reads all of the
    // member's data before its first progress event (in its one fetch, or
    // before its one output chunk), so reading ahead changes nothing that an
    // event handler could see (a read failure it arms strikes alike).
    static constexpr int64_t SizeLimit = int64_t(4) << 20;
    static bool Fits(int64_t CompressedSize, int64_t UncompressedSize) {
        return CompressedSize >= 0 && CompressedSize <= SizeLimit && UncompressedSize >= 0 &&
               UncompressedSize <= SizeLimit &&
               (CompressedSize <= ChunkSize || UncompressedSize <= ChunkSize);
    }
    // Off: every member goes the streaming way (the tests compare the two).
    static void SetEnabled(bool On);
    static bool Enabled();

    TWholeInflater();
    ~TWholeInflater();
    TWholeInflater(const TWholeInflater&) = delete;
    TWholeInflater& operator=(const TWholeInflater&) = delete;

    // Room for Size compressed bytes.
    uint8_t* Input(size_t Size);
    // Decodes the first InSize bytes of Input into exactly OutSize bytes;
    // nullptr when the data are damaged, end early or decode to another size.
    const uint8_t* Inflate(size_t InSize, size_t OutSize);

private:
    struct FreeDecompressor {
        void operator()(libdeflate_decompressor* D) const;
    };
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> FDecompressor;
    std::vector<uint8_t> FInput;
    std::vector<uint8_t> FOutput;
};
