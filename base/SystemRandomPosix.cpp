// getrandom, with /dev/urandom behind it for kernels without the call.
#include "base/SystemRandom.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <unistd.h>

namespace {

[[noreturn]] void Raise(const char* what) {
    throw ERandomError(std::string(what) + " failed: " + std::strerror(errno));
}

// Reads the whole count from the kernel, which may hand out less at a time.
bool FillFromUrandom(unsigned char* out, size_t count) {
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (count > 0) {
        ssize_t n = read(fd, out, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return false;
        }
        out += n;
        count -= size_t(n);
    }
    close(fd);
    return true;
}

} // namespace

void SystemRandomBytes(void* buffer, size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        ssize_t n = getrandom(out, count, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // A kernel without the call: the device gives the same source.
            if (errno == ENOSYS && FillFromUrandom(out, count))
                return;
            Raise("getrandom");
        }
        out += n;
        count -= size_t(n);
    }
}
