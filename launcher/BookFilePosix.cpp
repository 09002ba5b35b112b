// O_NONBLOCK lets open return at once on a FIFO, which fstat then shows to
// be no regular file; O_NOFOLLOW refuses a link in the last name.
#include "launcher/BookFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TBookFile::~TBookFile() {
    if (FHandle >= 0)
        close(int(FHandle));
}

bool TBookFile::Open(const std::string& path) {
    if (FHandle >= 0)
        return false;
    std::string native = path;
    for (char& c : native)
        if (c == '\\')
            c = '/';
    int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    FHandle = fd;
    FSize = int64_t(st.st_size);
    return true;
}

int32_t TBookFile::Read(void* buffer, int32_t count) {
    ssize_t n;
    do
        n = read(int(FHandle), buffer, size_t(count));
    while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : int32_t(n);
}
