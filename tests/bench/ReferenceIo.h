// The few file calls of the benchmark's zlib reference, one system call
// each on every system, so that its floor stays as plain on Windows as here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ReferenceIo {

int OpenRead(const char* path);    // -1 on failure
int CreateWrite(const char* path); // a new or emptied file; -1 on failure
void Close(int fd);
int64_t Size(int fd);
// Up to count bytes at offset; -1 on failure, 0 at the end.
long ReadAt(int fd, void* buffer, size_t count, int64_t offset);
long Write(int fd, const void* buffer, size_t count);
// True when the folder was made or is there already.
bool MakeFolder(const char* path);

} // namespace ReferenceIo
