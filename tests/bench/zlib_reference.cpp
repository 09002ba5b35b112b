// The bare reference of the extraction benchmark: the least work any
// zlib-based reader must do. It reads the central directory with no checks
// beyond what it needs, raw-inflates every member in 32 KiB chunks, computes
// the CRC with zlib and writes the files. Its time is the floor the real
// reader is measured against, so it must stay this plain.
//
// Usage: zlib_reference ARCHIVE DESTDIR    (exit 0: all members written, CRCs right)
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ReferenceIo.h"

namespace {

constexpr size_t kChunk = 32 * 1024;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22, kCentralSize = 46, kLocalSize = 30;

struct Member {
    std::string name;
    uint16_t method;
    uint32_t crc, compressed, uncompressed, localOffset;
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "zlib_reference: %s\n", what.c_str());
    std::exit(1);
}

uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(Get16(p)) | uint32_t(Get16(p + 2)) << 16;
}

std::vector<uint8_t> ReadAt(int fd, int64_t offset, size_t count) {
    std::vector<uint8_t> buffer(count);
    size_t done = 0;
    while (done < count) {
        long n =
            ReferenceIo::ReadAt(fd, buffer.data() + done, count - done, offset + int64_t(done));
        if (n <= 0)
            Fail("short read of the archive");
        done += size_t(n);
    }
    return buffer;
}

// The end record is the last signature within the final 64 KiB + record size.
std::vector<uint8_t> ReadEndRecord(int fd) {
    int64_t size = ReferenceIo::Size(fd);
    size_t tail = size_t(std::min<int64_t>(size, 0xFFFF + kEndSize));
    if (tail < kEndSize)
        Fail("archive too small");
    std::vector<uint8_t> buffer = ReadAt(fd, size - int64_t(tail), tail);
    for (size_t i = tail - kEndSize + 1; i-- > 0;)
        if (Get32(&buffer[i]) == kEndSignature)
            return std::vector<uint8_t>(buffer.begin() + long(i),
                                        buffer.begin() + long(i + kEndSize));
    Fail("no end record");
}

std::vector<Member> ReadCentral(int fd) {
    std::vector<uint8_t> end = ReadEndRecord(fd);
    uint16_t count = Get16(&end[10]);
    std::vector<uint8_t> cd = ReadAt(fd, Get32(&end[16]), Get32(&end[12]));
    std::vector<Member> members;
    size_t at = 0;
    for (uint16_t i = 0; i < count; ++i) {
        if (at + kCentralSize > cd.size() || Get32(&cd[at]) != kCentralSignature)
            Fail("bad central record");
        const uint8_t* r = &cd[at];
        size_t nameLength = Get16(r + 28);
        members.push_back({std::string(reinterpret_cast<const char*>(r + kCentralSize), nameLength),
                           Get16(r + 10), Get32(r + 16), Get32(r + 20), Get32(r + 24),
                           Get32(r + 42)});
        at += kCentralSize + nameLength + Get16(r + 30) + Get16(r + 32);
    }
    return members;
}

int64_t DataOffset(int fd, const Member& m) {
    std::vector<uint8_t> h = ReadAt(fd, m.localOffset, kLocalSize);
    if (Get32(&h[0]) != kLocalSignature)
        Fail("bad local header for " + m.name);
    return int64_t(m.localOffset) + int64_t(kLocalSize + Get16(&h[26]) + Get16(&h[28]));
}

// Creates every folder on the way to path (below dest, which exists).
void MakeParents(const std::string& path, size_t from) {
    for (size_t slash = path.find('/', from); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (!ReferenceIo::MakeFolder(folder.c_str()))
            Fail("cannot create " + folder);
    }
}

void WriteAll(int out, const uint8_t* p, size_t count) {
    while (count > 0) {
        long n = ReferenceIo::Write(out, p, count);
        if (n <= 0)
            Fail("write failed");
        p += n;
        count -= size_t(n);
    }
}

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
    if (m.name.empty() || m.name[0] == '/' || m.name.find("..") != std::string::npos)
        Fail("refusing name " + m.name);
    if (m.method != 0 && m.method != 8)
        Fail("unsupported method in " + m.name);
    std::string path = dest + "/" + m.name;
    MakeParents(path, dest.size() + 1);
    if (path.back() == '/')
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
