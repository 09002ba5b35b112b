/*
 * Reads a ZIP archive's directory and prepares and writes the output of its members. ReadCentral
 * finds the end record at the file's tail and walks the central records it points to; DataOffset
 * and PrepareOutput then work on a Member from that list. Failures are not returned: Fail prints
 * them and ends the process.
 */
#include "ReferenceArchive.h"

#include "ReferenceIo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ReferenceArchive {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22, kCentralSize = 46, kLocalSize = 30;

const char* program = "reference";

uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
// Little-endian: the bytes 50 4B 01 02 give 0x4B50 and 0x0201, so 0x02014B50.
uint32_t Get32(const uint8_t* p) {
    return uint32_t(Get16(p)) | uint32_t(Get16(p + 2)) << 16;
}

// The end record is the last signature within the final 64 KiB + record size.
std::vector<uint8_t> ReadEndRecord(int fd) {
    int64_t size = ReferenceIo::Size(fd);
    size_t tail = size_t(std::min<int64_t>(size, 0xFFFF + kEndSize));
    if (tail < kEndSize)
        Fail("archive too small");
    std::vector<uint8_t> buffer = ReadAt(fd, size - int64_t(tail), tail);
    // Backwards, so the last signature wins. With a tail of 100 bytes the first i is 78, the last
    // place a whole record fits, and 0 is still tried.
    for (size_t i = tail - kEndSize + 1; i-- > 0;)
        if (Get32(&buffer[i]) == kEndSignature)
            return std::vector<uint8_t>(buffer.begin() + long(i),
                                        buffer.begin() + long(i + kEndSize));
    Fail("no end record");
}

// Creates every folder on the way to path (below dest, which exists).
void MakeParents(const std::string& path, size_t from) {
    // For "a/b/c" this makes a, then a/b; c is made only when a slash follows it.
    for (size_t slash = path.find('/', from); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (!ReferenceIo::MakeFolder(folder.c_str()))
            Fail("cannot create " + folder);
    }
}

} // namespace

void SetProgram(const char* name) {
    program = name;
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program, what.c_str());
    std::exit(1);
}

std::vector<uint8_t> ReadAt(int fd, int64_t offset, size_t count) {
    std::vector<uint8_t> buffer(count);
    size_t done = 0;
    // One call may return fewer bytes than asked. An end of file before count is as fatal as an
    // error.
    while (done < count) {
        long n =
            ReferenceIo::ReadAt(fd, buffer.data() + done, count - done, offset + int64_t(done));
        if (n <= 0)
            Fail("short read of the archive");
        done += size_t(n);
    }
    return buffer;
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
        // The name, extra field and comment follow the fixed part, so all three lengths are needed
        // to reach the next record.
        at += kCentralSize + nameLength + Get16(r + 30) + Get16(r + 32);
    }
    return members;
}

int64_t DataOffset(int fd, const Member& m) {
    std::vector<uint8_t> h = ReadAt(fd, m.localOffset, kLocalSize);
    if (Get32(&h[0]) != kLocalSignature)
        Fail("bad local header for " + m.name);
    // The lengths come from the local header, whose extra field may differ from the central one. A
    // 5-byte name and no extra field put the data 35 bytes after localOffset.
    return int64_t(m.localOffset) + int64_t(kLocalSize + Get16(&h[26]) + Get16(&h[28]));
}

std::string PrepareOutput(const Member& m, const std::string& dest) {
    // Two dots in a row are refused anywhere, so "a..b" fails too.
    if (m.name.empty() || m.name[0] == '/' || m.name.find("..") != std::string::npos)
        Fail("refusing name " + m.name);
    if (m.method != 0 && m.method != 8)
        Fail("unsupported method in " + m.name);
    std::string path = dest + "/" + m.name;
    MakeParents(path, dest.size() + 1);
    // A trailing slash marks a folder entry, which MakeParents has just made.
    return path.back() == '/' ? std::string() : path;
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

} // namespace ReferenceArchive
