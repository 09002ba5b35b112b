// Win32 backend of the socket seam: Winsock 2 (as on Windows XP: no
// inet_pton, no WSAPoll) and RtlGenRandom, the system's random source since XP.
// <winsock2.h> first, or <windows.h> brings in the old Winsock; <ntsecapi.h>
// (RtlGenRandom) needs <windows.h> before it.
#include <winsock2.h>

#include <windows.h>

#include <ntsecapi.h>

#include "base/Net.h"

#include "base/Format.h"

#include <cstring>
#include <mutex>
#include <string>

namespace Net {
namespace {

[[noreturn]] void Raise(const char* what, int code) {
    throw ENetError(std::string(what) + Format(" failed: Winsock error %d", {code}));
}

[[noreturn]] void RaiseLast(const char* what) {
    Raise(what, WSAGetLastError());
}

// Winsock must be started once per process before the first socket.
void EnsureStarted() {
    static std::once_flag once;
    static int failure = 0;
    std::call_once(once, [] {
        WSADATA data;
        failure = WSAStartup(MAKEWORD(2, 2), &data);
    });
    if (failure != 0)
        Raise("WSAStartup", failure);
}

SOCKET S(Socket s) {
    return SOCKET(s);
}

// Socket handles are inheritable by default: a program started later (the
// browser) must not hold the server's sockets open.
void Prepare(SOCKET s, bool nonBlocking) {
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    u_long on = nonBlocking ? 1 : 0;
    ioctlsocket(s, FIONBIO, &on);
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The accepted end of a wake pair must be our own client, not a local
// program that connected to the short-lived listener first.
bool IsPeer(SOCKET accepted, SOCKET client) {
    sockaddr_in peer, local;
    int peerLen = sizeof peer, localLen = sizeof local;
    return getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0 &&
           getsockname(client, reinterpret_cast<sockaddr*>(&local), &localLen) == 0 &&
           SameAddress(peer, local);
}

int Classify(int result) {
    if (result != SOCKET_ERROR)
        return result;
    return WSAGetLastError() == WSAEWOULDBLOCK ? ioWouldBlock : ioFailed;
}

} // namespace

Socket ListenLoopback(uint16_t& port, int backlog) {
    EnsureStarted();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        RaiseLast("socket");
    Prepare(s, true);
    // Without it another program could bind the same address with
    // SO_REUSEADDR and take the browser's connections.
    BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in a = Loopback(0);
    int len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, backlog) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        int code = WSAGetLastError();
        closesocket(s);
        Raise("listening on 127.0.0.1", code);
    }
    port = ntohs(a.sin_port);
    return Socket(s);
}

Socket Accept(Socket listener) {
    SOCKET s = accept(S(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return InvalidSocket;
    Prepare(s, true);
    return Socket(s);
}

Socket ConnectLoopback(uint16_t port) {
    EnsureStarted();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        RaiseLast("socket");
    Prepare(s, false);
    sockaddr_in a = Loopback(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        int code = WSAGetLastError();
        closesocket(s);
        Raise("connecting to 127.0.0.1", code);
    }
    return Socket(s);
}

// Windows has no socketpair: a loopback connection through a listener that
// lives only for the call stands in for it.
void MakeWakePair(Socket& readEnd, Socket& writeEnd) {
    uint16_t port = 0;
    Socket listener = ListenLoopback(port, 4);
    Socket client = InvalidSocket;
    try {
        client = ConnectLoopback(port);
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (Wait(listener, false, InvalidSocket, 10000) != WaitResult::Ready)
                break;
            Socket accepted = Accept(listener);
            if (accepted != InvalidSocket && IsPeer(S(accepted), S(client))) {
                Prepare(S(client), true);
                Close(listener);
                readEnd = accepted;
                writeEnd = client;
                return;
            }
            Close(accepted);
        }
        Raise("making a wake pair", WSAGetLastError());
    } catch (...) {
        Close(client);
        Close(listener);
        throw;
    }
}

WaitResult Wait(Socket s, bool forWrite, Socket wake, int timeoutMs) {
    fd_set reads, writes, errors;
    FD_ZERO(&reads);
    FD_ZERO(&writes);
    FD_ZERO(&errors);
    if (forWrite) {
        FD_SET(S(s), &writes);
        FD_SET(S(s), &errors); // a failed connection shows here, not as writable
    } else {
        FD_SET(S(s), &reads);
    }
    if (wake != InvalidSocket)
        FD_SET(S(wake), &reads);
    timeval tv = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    int r = select(0, &reads, &writes, &errors, timeoutMs < 0 ? nullptr : &tv);
    if (r == SOCKET_ERROR)
        return WaitResult::Failed;
    if (wake != InvalidSocket && FD_ISSET(S(wake), &reads))
        return WaitResult::Woken;
    return r == 0 ? WaitResult::TimedOut : WaitResult::Ready;
}

int Recv(Socket s, void* buffer, int count) {
    return Classify(recv(S(s), static_cast<char*>(buffer), count, 0));
}

int Send(Socket s, const void* buffer, int count) {
    return Classify(send(S(s), static_cast<const char*>(buffer), count, 0));
}

void SetTimeouts(Socket s, int timeoutMs) {
    DWORD ms = DWORD(timeoutMs);
    setsockopt(S(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    setsockopt(S(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

void ShutdownSend(Socket s) {
    shutdown(S(s), SD_SEND);
}

void Close(Socket s) {
    if (s != InvalidSocket)
        closesocket(S(s));
}

void RandomBytes(void* buffer, size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        ULONG part = count > 0x10000 ? 0x10000 : ULONG(count);
        if (!RtlGenRandom(out, part))
            throw ENetError(Format("RtlGenRandom failed: error %d", {int(GetLastError())}));
        out += part;
        count -= part;
    }
}

} // namespace Net
