// An open file handle of the OS seam with one owner: closed when the owner
// goes, moved, never copied. Close reports what the destructor cannot.
#pragma once

#include "base/Os.h"

namespace Os {

class OwnedFile {
public:
    OwnedFile() = default;
    explicit OwnedFile(FileHandle h) : FHandle(h) {}
    ~OwnedFile() { FileClose(FHandle); } // a failure here has nobody to go to
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    OwnedFile(OwnedFile&& other) noexcept : FHandle(other.Release()) {}
    OwnedFile& operator=(OwnedFile&& other) noexcept {
        if (this != &other) {
            FileClose(FHandle);
            FHandle = other.Release();
        }
        return *this;
    }

    FileHandle Get() const { return FHandle; }
    bool IsOpen() const { return FHandle != InvalidHandle; }
    // Closes now; false (LastError set) when the system reports a failure.
    bool Close() { return FileClose(Release()); }
    FileHandle Release() {
        FileHandle h = FHandle;
        FHandle = InvalidHandle;
        return h;
    }

private:
    FileHandle FHandle = InvalidHandle;
};

} // namespace Os
