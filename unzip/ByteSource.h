// Where the reader's archive bytes come from. Most archives are a file of
// their own; a book executable (or a self-extractor whose offsets were not
// adjusted) carries its archive inside a larger file, whose offsets count
// from the archive's first byte: it is read where it lies, through a window
// on the file, never copied out.
#pragma once

#include "base/Streams.h"

#include <cstdint>
#include <string>

// The part of a file the archive occupies: from Offset, Length bytes (-1:
// to the end of the file). The whole file by default.
struct TArchiveWindow {
    int64_t Offset = 0;
    int64_t Length = -1;
    bool WholeFile() const { return Offset == 0 && Length < 0; }
};

// A file seen through a window: position 0 is the window's first byte, the
// size is the window's, reads stop at its end. Writes are not for it.
class TFileSection final : public TFileStream {
public:
    // Raises EFOpenError as TFileStream does.
    TFileSection(const std::string& fileName, uint16_t mode, TArchiveWindow window);
    int32_t Read(void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;

private:
    int64_t FBase;
    int64_t FLength;
};
