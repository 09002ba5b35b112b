// POSIX backend of the socket seam: BSD sockets and poll (select cannot watch
// descriptors above FD_SETSIZE), getrandom with /dev/urandom behind it.
#include "base/Net.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace Net {
namespace {

// Implements the socket seam with direct system calls, where failure takes two routes: setup calls
// and the random source throw ENetError through Raise, while Accept, Wait, Recv and Send answer
// with a result value. Listeners, accepted sockets and both wake ends are non-blocking, so a
// caller pauses in Wait between transfers; ConnectLoopback alone gives a blocking socket, which
// SetTimeouts can limit. Raise reads errno, so cleanup before it must keep the failing call's
// value.
[[noreturn]] void Raise(const char* what) {
    throw ENetError(std::string(what) + " failed: " + std::strerror(errno));
}

void SetNonBlocking(int fd) {
    // F_SETFL replaces the whole flag set, so the present flags are read first and kept.
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        Raise("fcntl");
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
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
        // End of file counts as failure too: a read of 0 bytes would never bring count down.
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

Socket ListenLoopback(uint16_t& port, int backlog) {
    // Both flags are set as the socket is made, so a child started by another thread meanwhile
    // cannot inherit it.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        Raise("socket");
    // Port 0 lets the kernel choose; getsockname then overwrites a with the bound address, from
    // which port is read.
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        // close may change errno, which Raise turns into the message.
        int saved = errno;
        close(fd);
        errno = saved;
        Raise("listening on 127.0.0.1");
    }
    port = ntohs(a.sin_port);
    return fd;
}

Socket Accept(Socket listener) {
    // On Linux an accepted socket does not take over the listener's flags, so both are asked for
    // again.
    int fd = accept4(int(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return fd < 0 ? InvalidSocket : fd;
}

Socket ConnectLoopback(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Raise("socket");
    sockaddr_in a = Loopback(port);
    int r;
    do
        r = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        Raise("connecting to 127.0.0.1");
    }
    return fd;
}

void MakeWakePair(Socket& readEnd, Socket& writeEnd) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        Raise("socketpair");
    SetNonBlocking(fds[0]);
    SetNonBlocking(fds[1]);
    readEnd = fds[0];
    writeEnd = fds[1];
}

WaitResult Wait(Socket s, bool forWrite, Socket wake, int timeoutMs) {
    pollfd p[2] = {{int(s), short(forWrite ? POLLOUT : POLLIN), 0}, {int(wake), POLLIN, 0}};
    // Without a wake socket the count of 1 keeps poll from looking at p[1].
    nfds_t count = wake == InvalidSocket ? 1 : 2;
    int r;
    do
        r = poll(p, count, timeoutMs < 0 ? -1 : timeoutMs);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return WaitResult::Failed;
    // Tested before s so that a wake wins; a hang-up sets revents as well, so closing the write
    // end also wakes.
    if (count == 2 && p[1].revents != 0)
        return WaitResult::Woken;
    if (r == 0)
        return WaitResult::TimedOut;
    // An error or hang-up is "ready" too: the next call reports it.
    return WaitResult::Ready;
}

int Recv(Socket s, void* buffer, int count) {
    ssize_t n;
    do
        n = recv(int(s), buffer, size_t(count), 0);
    while (n < 0 && errno == EINTR);
    if (n >= 0)
        return int(n);
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? ioWouldBlock : ioFailed;
}

int Send(Socket s, const void* buffer, int count) {
    ssize_t n;
    // Without MSG_NOSIGNAL a send to a closed peer would raise SIGPIPE, which by default ends the
    // process; with it the call gives ioFailed. The count returned may be less than asked for.
    do
        n = send(int(s), buffer, size_t(count), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n >= 0)
        return int(n);
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? ioWouldBlock : ioFailed;
}

void SetTimeouts(Socket s, int timeoutMs) {
    timeval tv;
    // 2500 ms becomes 2 s and 500000 microseconds.
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    setsockopt(int(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(int(s), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void ShutdownSend(Socket s) {
    shutdown(int(s), SHUT_WR);
}

void Close(Socket s) {
    if (s != InvalidSocket)
        close(int(s));
}

void RandomBytes(void* buffer, size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        // The kernel may give fewer bytes than asked for, so out and count move on by n until
        // nothing is left.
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

} // namespace Net
