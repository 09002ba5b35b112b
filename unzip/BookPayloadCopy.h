// A book executable's payload as an archive of its own. The reader takes
// every offset from the archive file's first byte, while a book's payload
// counts from the payload's first byte; so the payload is copied out into a
// temporary file, as the player does. The copy is removed when the object
// goes, and also when the program is interrupted meanwhile.
#pragma once

#include "base/Interrupt.h"

#include <cstdint>
#include <memory>
#include <string>

class TBookPayloadCopy {
public:
    // Copies the payload when bookFile carries one (FindBookPayload); otherwise
    // nothing is written and Active() is false. The copy is named
    // tempBase + ".zip" (or tempBase + ".N.zip" when that is taken).
    // Raises the stream errors of reading bookFile or writing the copy.
    TBookPayloadCopy(const std::string& bookFile, const std::string& tempBase);
    ~TBookPayloadCopy();
    TBookPayloadCopy(const TBookPayloadCopy&) = delete;
    TBookPayloadCopy& operator=(const TBookPayloadCopy&) = delete;

    bool Active() const { return FOffset > 0; }
    const std::string& Path() const { return FPath; } // the copy; empty when not Active
    int64_t Offset() const { return FOffset; }        // of the payload in bookFile
    int64_t Size() const { return FSize; }            // of the payload

private:
    std::string FPath;
    int64_t FOffset = 0;
    int64_t FSize = 0;
    std::unique_ptr<TRemoveOnInterrupt> FGuard;
};
