/*
 * Gives tests real files to work on: a scratch folder that lives as long as its object, whole-file
 * reads and writes, and byte strings that come out the same for the same size and seed. The image
 * helpers build on each other, SignedFile calling WithSecurityDirectory, which calls FakePeImage,
 * and each takes its string by value and returns the changed copy. RemoveTree does the folder's
 * clean-up and ignores failed deletions, so a leftover file does not by itself fail a test.
 */
#include "TestSupport.h"

#include "base/Format.h"
#include "base/Os.h"
#include "base/Streams.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace {
std::atomic<int> gScratchCounter{0};
}

ScratchDir::ScratchDir() {
    std::string base = Os::TempFolder();
    if (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    // The remainder stays below 1000000007 and so fits an int. The counter tells folders of one
    // process apart and gives each new try another name.
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007;
    for (int attempt = 0;; ++attempt) {
        FPath = base + "\\qbtest-" + Format("%d-%d", {int(stamp), gScratchCounter++});
        if (Os::CreateDir(FPath))
            break;
        if (attempt > 100)
            throw Exception("cannot create a scratch folder under " + base);
    }
}

ScratchDir::~ScratchDir() {
    RemoveTree(FPath);
}

void RemoveTree(const std::string& path) {
    std::vector<Os::DirEntry> entries;
    if (Os::ListFolder(path, entries)) {
        for (const Os::DirEntry& e : entries) {
            if (e.name == "." || e.name == "..")
                continue;
            std::string full = path + "\\" + e.name;
            // A link to a folder is not entered, since that would empty the folder it points to;
            // DeleteFile is tried on it, then RemoveDir.
            if (e.isDirectory && !e.isLink) {
                RemoveTree(full);
            } else {
                // Attributes are reset first, as Windows refuses to delete a read-only file.
                Os::FileSetAttr(full, Os::faArchive);
                if (!Os::DeleteFile(full))
                    Os::RemoveDir(full);
            }
        }
    }
    Os::FileSetAttr(path, Os::faDirectory);
    Os::RemoveDir(path);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    TFileStream f(path, fmCreate);
    f.WriteBuffer(bytes.data(), int32_t(bytes.size()));
}

std::string ReadFileBytes(const std::string& path) {
    TFileStream f(path, Os::fmOpenRead | Os::fmShareDenyNone);
    std::string bytes(size_t(f.Size()), '\0');
    if (!bytes.empty())
        f.ReadBuffer(&bytes[0], int32_t(bytes.size()));
    return bytes;
}

std::string TestText(size_t size, uint32_t seed) {
    std::string s;
    s.reserve(size);
    for (uint32_t x = seed * 2654435761u + 1; s.size() < size;) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 19 choose one of 16 letters, a to p; the low bits of such a generator repeat
        // after short periods.
        s += char('a' + (x >> 16) % 16);
    }
    return s;
}

std::string TestNoise(size_t size, uint32_t seed) {
    std::string s;
    s.reserve(size);
    for (uint32_t x = seed ^ 0x9E3779B9u; s.size() < size;) {
        x ^= x << 13; // xorshift32
        x ^= x >> 17;
        x ^= x << 5;
        s += char(x >> 24);
    }
    return s;
}

std::string TestRepeats(size_t size, uint32_t seed) {
    const std::string unit = TestText(1000, seed);
    std::string s;
    s.reserve(size + unit.size());
    while (s.size() < size)
        s += unit;
    s.resize(size);
    return s;
}

std::string FakePeImage(std::string s) {
    s[0] = 'M';
    s[1] = 'Z';
    const char lfanew[4] = {char(0x80), 0, 0, 0};
    std::memcpy(&s[0x3C], lfanew, 4);
    std::memcpy(&s[0x80], "PE\0\0", 4);
    return s;
}

namespace {
void Put(std::string& s, size_t at, uint32_t value, int bytes) {
    // Lowest byte first: 0x10B in two bytes becomes 0B 01.
    for (int i = 0; i < bytes; ++i)
        s[at + size_t(i)] = char(value >> (8 * i));
}
} // namespace

std::string WithSecurityDirectory(std::string image, uint32_t address, uint32_t size) {
    image = FakePeImage(image);
    Put(image, 0x94, 0xE0, 2); // the optional header's size: PE32 with 16 directories
    Put(image, kFakePeMagicAt, 0x10B, 2);
    Put(image, kFakePeDirectoryCountAt, 16, 4);
    Put(image, kFakePeSecurityAt, address, 4);
    Put(image, kFakePeSecurityAt + 4, size, 4);
    return image;
}

std::string SignedFile(std::string file, uint32_t tableSize) {
    // 13 bytes get 3 zeros, 16 get none thanks to the outer remainder. Padding comes first because
    // the padded size is the table's address.
    file.append((8 - file.size() % 8) % 8, '\0');
    file = WithSecurityDirectory(file, uint32_t(file.size()), tableSize);
    return file + std::string(tableSize, 'C');
}

uint32_t ZlibCrc(const std::string& data) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<Os::DirEntry> entries;
    EXPECT_TRUE(Os::ListFolder(folder, entries));
    std::vector<std::string> names;
    for (const Os::DirEntry& e : entries)
        if (e.name != "." && e.name != "..")
            names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}
