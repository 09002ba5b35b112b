// A file of the served folder open for reading. Opening never blocks on
// what is no regular file (a FIFO, a device) and follows no link; the handle
// closes itself. BookFilePosix.cpp and BookFileWin32.cpp are the backends.
#pragma once

#include "base/OwnedFile.h"

#include <cstdint>
#include <string>

class TBookFile {
public:
    TBookFile() = default; // the handle closes itself
    TBookFile(const TBookFile&) = delete;
    TBookFile& operator=(const TBookFile&) = delete;

    // Opens path ('\' separators) when its last name is a regular file and
    // no link; false, with nothing held, otherwise. Once per object.
    bool Open(const std::string& path);
    int64_t Size() const { return FSize; }
    // Up to count bytes from the current position; 0 at the end, -1 on failure.
    int32_t Read(void* buffer, int32_t count);

private:
    Os::OwnedFile FFile;
    int64_t FSize = 0;
};
