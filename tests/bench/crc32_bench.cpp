// Throughput of the CRC-32: the folded and the sliced paths against the
// byte-wise table loop, over the same buffer. Prints MB/s; asserts nothing.
#include "unzip/Crc32.h"
#include "unzip/Crc32Fold.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

uint32_t ByteWise(uint32_t reg, const uint8_t* p, size_t count) {
    const uint32_t* table = CrcTable();
    for (size_t i = 0; i < count; ++i)
        reg = table[(reg ^ p[i]) & 0xFF] ^ (reg >> 8);
    return reg;
}

using Method = uint32_t (*)(uint32_t, const uint8_t*, size_t);

uint32_t Fast(uint32_t reg, const uint8_t* p, size_t count) {
    return UpdateCRC(reg, p, count);
}

uint32_t Sliced(uint32_t reg, const uint8_t* p, size_t count) {
    return UpdateCRCSliced(reg, p, count);
}

// Runs the method over totalMB megabytes, one buffer at a time, and prints the rate.
void Measure(const char* name, Method method, const std::vector<uint8_t>& buffer, size_t totalMB) {
    const size_t rounds = totalMB * 1024 * 1024 / buffer.size();
    uint32_t reg = 0xFFFFFFFFu;
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < rounds; ++i)
        reg = method(reg, buffer.data(), buffer.size());
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    double mb = double(rounds) * double(buffer.size()) / (1024.0 * 1024.0);
    std::printf("%-10s %8.0f MB/s  (%.0f MB in %.3f s, crc %08X)\n", name, mb / seconds.count(), mb,
                seconds.count(), unsigned(~reg));
}

} // namespace

// Usage: crc32_bench [megabytes, default 256]
int main(int argc, char** argv) {
    size_t totalMB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    if (totalMB == 0)
        totalMB = 256;
    std::vector<uint8_t> buffer(1 << 20);
    std::mt19937 gen(42);
    for (uint8_t& b : buffer)
        b = static_cast<uint8_t>(gen());
    Measure(CrcFoldAvailable() ? "folded" : "(no fold)", Fast, buffer, totalMB);
    Measure("sliced", Sliced, buffer, totalMB);
    Measure("byte-wise", ByteWise, buffer, totalMB);
    return 0;
}
