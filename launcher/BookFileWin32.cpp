// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, whose attributes show
// it. Wine follows Unix links to files whatever the flag and reports them as
// plain files; the final path of the handle names the link's target, though,
// so a file whose final path is not its own folder's plus its own name is
// refused.
#include <windows.h>

#include "launcher/BookFile.h"

#include "base/Os.h"

#include <utility>

bool TBookFile::Open(const std::string& path) {
    if (FFile.IsOpen())
        return false;
    HANDLE h = CreateFileA(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    Os::OwnedFile file(reinterpret_cast<intptr_t>(h)); // closes itself on every way out
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD notPlain =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & notPlain) != 0 || !Os::ReachedDirectly(file.Get(), path))
        return false;
    FFile = std::move(file);
    FSize = (int64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

int32_t TBookFile::Read(void* buffer, int32_t count) {
    DWORD n = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(FFile.Get()), buffer, DWORD(count), &n, nullptr))
        return -1;
    return int32_t(n);
}
