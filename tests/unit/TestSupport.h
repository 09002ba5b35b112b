// Helpers shared by the unit tests: scratch folders with real files, and an
// assertion on an exception's class name and exact message.
#pragma once

#include "base/Exception.h"
#include "base/Os.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Asserts that stmt raises an Exception of class cls (by name) with message msg.
#define EXPECT_THROW_MSG(stmt, cls, msg)                                                           \
    do {                                                                                           \
        try {                                                                                      \
            stmt;                                                                                  \
            ADD_FAILURE() << "expected " << cls << " \"" << msg << "\", nothing was raised";       \
        } catch (const Exception& e_) {                                                            \
            EXPECT_STREQ(cls, e_.ClassName());                                                     \
            EXPECT_EQ(std::string(msg), e_.Message());                                             \
        }                                                                                          \
    } while (0)

// Failing file operations for one test (Os::FileFaults); normal operation
// again afterwards, however the test ends.
class InstalledFaults {
public:
    explicit InstalledFaults(Os::FileFaults f) { Os::SetFileFaults(std::move(f)); }
    ~InstalledFaults() { Os::SetFileFaults({}); }
    InstalledFaults(const InstalledFaults&) = delete;
    InstalledFaults& operator=(const InstalledFaults&) = delete;
};

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes. Path() ends without a separator.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return FPath; }
    // Path of a name inside the folder ('\' separators).
    std::string File(const std::string& name) const { return FPath + "\\" + name; }

private:
    std::string FPath;
};

// Deterministic test data: text that deflate shrinks to about half, and bytes
// it cannot shrink; each differs for every seed.
std::string TestText(size_t size, uint32_t seed);
std::string TestNoise(size_t size, uint32_t seed);
// Text that deflate shrinks to a small part: many output chunks from one.
std::string TestRepeats(size_t size, uint32_t seed);
// The CRC-32 as zlib computes it: an oracle independent of the reader's own.
uint32_t ZlibCrc(const std::string& data);
// Bytes that pass for a PE image (a player or a projector's program):
// "MZ", e_lfanew = 0x80, "PE\0\0" there, the rest of Bytes (0x84 or more) kept.
std::string FakePeImage(std::string bytes);
// Offsets in a FakePeImage with the optional header that WithSecurityDirectory writes.
constexpr size_t kFakePeMagicAt = 0x98, kFakePeDirectoryCountAt = 0xF4;
constexpr size_t kFakePeSecurityAt = 0x118; // address, then size, 32 bits each
// A FakePeImage (0x120 bytes or more) with a PE32 optional header of 16 data
// directories whose security directory says address and size.
std::string WithSecurityDirectory(std::string image, uint32_t address, uint32_t size);
// The file as a code-signing tool leaves it: zeros up to a multiple of
// eight, then a certificate table of tableSize bytes ("C"s) named by the
// security directory of the file's image (a FakePeImage).
std::string SignedFile(std::string file, uint32_t tableSize = 24);

void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path); // raises EFOpenError when missing
void RemoveTree(const std::string& path);
// The names in a folder, sorted, without "." and ".."; a folder that cannot
// be listed fails the test.
std::vector<std::string> FolderNames(const std::string& folder);
