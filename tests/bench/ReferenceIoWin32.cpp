/*
 * Does the file operations with Win32 calls behind C runtime descriptors, so callers hold an int
 * as on POSIX. Handle recovers the system handle for sizes, reads and writes.
 */
#include "ReferenceIo.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace ReferenceIo {

namespace {

HANDLE Handle(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

int Open(const char* path, DWORD access, DWORD disposition) {
    HANDLE h = CreateFileA(path, access, FILE_SHARE_READ, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    // The descriptor now owns the handle: _close closes both.
    return _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
}

} // namespace

int OpenRead(const char* path) {
    return Open(path, GENERIC_READ, OPEN_EXISTING);
}
int CreateWrite(const char* path) {
    return Open(path, GENERIC_WRITE, CREATE_ALWAYS);
}
void Close(int fd) {
    _close(fd);
}

int64_t Size(int fd) {
    LARGE_INTEGER size;
    return GetFileSizeEx(Handle(fd), &size) ? size.QuadPart : -1;
}

// A positioned read: one ReadFile, as pread is one call.
long ReadAt(int fd, void* buffer, size_t count, int64_t offset) {
    OVERLAPPED at{};
    // The offset goes in as two halves: 0x100000010 gives 0x10 here and 1 in OffsetHigh.
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
    DWORD got = 0;
    // A read with an OVERLAPPED starting at the end fails with ERROR_HANDLE_EOF, which becomes the
    // 0 that pread would return.
    if (!ReadFile(Handle(fd), buffer, DWORD(count), &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return long(got);
}

long Write(int fd, const void* buffer, size_t count) {
    DWORD done = 0;
    return WriteFile(Handle(fd), buffer, DWORD(count), &done, nullptr) ? long(done) : -1;
}

bool MakeFolder(const char* path) {
    return CreateDirectoryA(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

} // namespace ReferenceIo
