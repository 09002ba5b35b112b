// qbunzip on a book executable: its payload's offsets count from the payload,
// not from the file, so the payload is read from a copy of its own, as the
// player reads it. Plain archives and self-extracting ones whose offsets were
// adjusted carry no trailer pointing at a local header and are read as they are.
#pragma once

#include "unzip/BookPayloadCopy.h"

#include <memory>
#include <string>

class TUnZipper;

class TBookArchive {
public:
    // Copies the payload when archive is a book executable; any file that
    // is none, or cannot be opened, is left to the reader as it is.
    explicit TBookArchive(const std::string& archive);
    // Points the reader at the copy, after ConfigureReader named the archive.
    void Use(TUnZipper& zip) const;

private:
    std::unique_ptr<TBookPayloadCopy> FCopy; // removed when qbunzip ends, also on Ctrl-C
};
