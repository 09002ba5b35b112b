// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, whose attributes show
// it. Wine follows Unix links to files whatever the flag and reports them as
// plain files; the final path of the handle names the link's target, though,
// so a file whose final path is not its own folder's plus its own name is
// refused.
#include <windows.h>

#include "launcher/BookFile.h"

#include "base/Os.h"

TBookFile::~TBookFile() {
    if (FHandle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(FHandle));
}

bool TBookFile::Open(const std::string& path) {
    if (FHandle != -1)
        return false;
    HANDLE h = CreateFileA(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FHandle = reinterpret_cast<intptr_t>(h); // closed by the destructor from here on
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD notPlain =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & notPlain) != 0 || !Os::ReachedDirectly(Os::FileHandle(h), path)) {
        CloseHandle(h);
        FHandle = -1;
        return false;
    }
    FSize = (int64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

int32_t TBookFile::Read(void* buffer, int32_t count) {
    DWORD n = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(FHandle), buffer, DWORD(count), &n, nullptr))
        return -1;
    return int32_t(n);
}
