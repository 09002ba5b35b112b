// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, whose attributes show
// it. Wine follows Unix links to files whatever the flag and reports them as
// plain files; the final path of the handle names the link's target, though,
// so a file whose final path is not its own folder's plus its own name is
// refused.
#include <windows.h>

#include "launcher/BookFile.h"

namespace {

using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);

// Vista and later; Windows XP has no links to files.
FinalPathFn FinalPathFunction() {
    static FinalPathFn fn = reinterpret_cast<FinalPathFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    return fn;
}

bool FinalPath(FinalPathFn fn, HANDLE h, std::string& out) {
    char buffer[MAX_PATH * 4];
    DWORD n = fn(h, buffer, sizeof buffer, 0);
    if (n == 0 || n >= sizeof buffer)
        return false;
    out.assign(buffer, n);
    return true;
}

// The open file h is path itself, reached through no link of its last name.
bool IsReachedDirectly(HANDLE h, const std::string& path) {
    FinalPathFn fn = FinalPathFunction();
    if (!fn)
        return true;
    size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos)
        return false;
    HANDLE folder = CreateFileA(path.substr(0, slash).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    std::string folderPath, filePath;
    bool known = FinalPath(fn, folder, folderPath) && FinalPath(fn, h, filePath);
    CloseHandle(folder);
    std::string expected = folderPath + path.substr(slash);
    return known && lstrcmpiA(expected.c_str(), filePath.c_str()) == 0;
}

} // namespace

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
        (info.dwFileAttributes & notPlain) != 0 || !IsReachedDirectly(h, path)) {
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
