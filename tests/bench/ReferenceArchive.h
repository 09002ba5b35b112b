// What the benchmark's reference extractors share: the central directory
// read with no checks beyond what they need, where a member's data begins,
// folders on the way and whole writes. They stay this plain, since their
// times are what the real reader is measured against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ReferenceArchive {

struct Member {
    std::string name;
    uint16_t method;
    uint32_t crc, compressed, uncompressed, localOffset;
};

// Prints "<program>: <what>" and exits with 1.
[[noreturn]] void Fail(const std::string& what);
// The name Fail prints before its message.
void SetProgram(const char* name);

std::vector<uint8_t> ReadAt(int fd, int64_t offset, size_t count);
std::vector<Member> ReadCentral(int fd);
int64_t DataOffset(int fd, const Member& m);
// The member's output path below dest with its folders made, or "" for a
// folder entry; refuses names that would leave dest and methods other than
// stored and deflated.
std::string PrepareOutput(const Member& m, const std::string& dest);
void WriteAll(int out, const uint8_t* p, size_t count);

} // namespace ReferenceArchive
