// Writes the seed corpora of the fuzz targets: the seed archives
// (SeedArchives.cpp, shared with the unit tests) and a few pattern/path
// pairs. Usage: seed_maker ZIPDIR WILDCARDDIR
#include "SeedArchives.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// The archive writer's file output (ZipBuilder::Write); the test suite's
// version lives in TestSupport.cpp, which the seed maker does not link.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

namespace {

const std::vector<std::string> kWildcards = {
    std::string("*.txt\0content\\pages\\a.txt", 26),
    std::string("<a-c>*\0b", 8),
    std::string("*<!x>\0abc", 9),
    std::string("a?c\0ABC", 7),
    std::string("<^-a>\0-", 7),
    std::string("*<0-9>.jpg\0page12.jpg", 21),
    std::string("<a->\0a", 6),
    std::string("**?*\0xy", 7),
};

bool WriteSeed(const std::string& path, const std::string& bytes) {
    try {
        WriteFileBytes(path, bytes);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seed_maker: %s\n", e.what());
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: seed_maker ZIPDIR WILDCARDDIR\n");
        return 2;
    }
    bool ok = true;
    for (const auto& [name, bytes] : SeedArchives())
        ok &= WriteSeed(std::string(argv[1]) + "/" + name + ".zip", bytes);
    for (size_t i = 0; i < kWildcards.size(); ++i)
        ok &= WriteSeed(std::string(argv[2]) + "/pattern-" + std::to_string(i), kWildcards[i]);
    return ok ? 0 : 1;
}
