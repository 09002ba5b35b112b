// O_NONBLOCK lets open return at once on a FIFO, which fstat then shows to
// be no regular file; O_NOFOLLOW refuses a link in the last name.
#include "launcher/BookFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

bool TBookFile::Open(const std::string& path) {
    if (FFile.IsOpen())
        return false;
    std::string native = path;
    for (char& c : native)
        if (c == '\\')
            c = '/';
    Os::OwnedFile file(
        open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!file.IsOpen() || fstat(int(file.Get()), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    FFile = std::move(file);
    FSize = int64_t(st.st_size);
    return true;
}

int32_t TBookFile::Read(void* buffer, int32_t count) {
    ssize_t n;
    do
        n = read(int(FFile.Get()), buffer, size_t(count));
    while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : int32_t(n);
}
