#include "unzip/WholeInflater.h"

#include <libdeflate.h>

#include <atomic>
#include <new>

namespace {

std::atomic<bool> GEnabled{true};

} // namespace

void TWholeInflater::SetEnabled(bool On) {
    GEnabled = On;
}

bool TWholeInflater::Enabled() {
    return GEnabled;
}

void TWholeInflater::FreeDecompressor::operator()(libdeflate_decompressor* D) const {
    libdeflate_free_decompressor(D);
}

TWholeInflater::TWholeInflater() : FDecompressor(libdeflate_alloc_decompressor()) {
    if (!FDecompressor)
        throw std::bad_alloc();
}

TWholeInflater::~TWholeInflater() = default;

uint8_t* TWholeInflater::Input(size_t Size) {
    if (FInput.size() < Size)
        FInput.resize(Size);
    return FInput.data();
}

const uint8_t* TWholeInflater::Inflate(size_t InSize, size_t OutSize) {
    if (FOutput.size() < OutSize || FOutput.empty())
        FOutput.resize(OutSize + 1);
    // A stream that would decode to more than OutSize reports no room.
    size_t written = 0;
    size_t used = 0; // data after the stream's end are left, as the streaming way leaves them
    const libdeflate_result r = libdeflate_deflate_decompress_ex(
        FDecompressor.get(), FInput.data(), InSize, FOutput.data(), OutSize, &used, &written);
    if (r != LIBDEFLATE_SUCCESS || written != OutSize)
        return nullptr;
    return FOutput.data();
}
