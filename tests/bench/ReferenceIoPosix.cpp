/*
 * Maps each operation onto one POSIX call, whose negative result goes back to the caller as the
 * failure.
 */
#include "ReferenceIo.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ReferenceIo {

int OpenRead(const char* path) {
    return open(path, O_RDONLY);
}
int CreateWrite(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
}
void Close(int fd) {
    close(fd);
}
// This moves the file position to the end; ReadAt is unaffected, since pread takes its own offset.
int64_t Size(int fd) {
    return lseek(fd, 0, SEEK_END);
}
long ReadAt(int fd, void* buffer, size_t count, int64_t offset) {
    return long(pread(fd, buffer, count, off_t(offset)));
}
long Write(int fd, const void* buffer, size_t count) {
    return long(write(fd, buffer, count));
}
bool MakeFolder(const char* path) {
    return mkdir(path, 0755) == 0 || errno == EEXIST;
}

} // namespace ReferenceIo
