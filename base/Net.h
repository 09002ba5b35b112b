// The seam to the system's sockets and its random source: just what a small
// server on the loopback interface needs. NetPosix.cpp and NetWin32.cpp are
// the two backends.
//
// Server sockets are non-blocking: a caller waits for readiness with Wait,
// which also returns when a wake socket becomes readable, so that one byte
// written to the wake pair releases every thread waiting on it at once.
#pragma once

#include "base/Exception.h"

#include <cstddef>
#include <cstdint>

QB_DECLARE_EXCEPTION(ENetError, Exception)

namespace Net {

using Socket = intptr_t;
constexpr Socket InvalidSocket = -1;

// A non-blocking listener on 127.0.0.1 with a port the system picks, returned
// in 'port'. Not inherited by child processes; on Windows no other socket may
// bind the same address (exclusive use). Raises ENetError.
Socket ListenLoopback(uint16_t& port, int backlog);
// The next waiting connection as a non-blocking socket, or InvalidSocket when
// none is waiting or the call failed.
Socket Accept(Socket listener);
// A blocking client connection to 127.0.0.1:port. Raises ENetError.
Socket ConnectLoopback(uint16_t port);

// Two connected sockets: whatever is sent on writeEnd makes readEnd readable.
// Raises ENetError.
void MakeWakePair(Socket& readEnd, Socket& writeEnd);

enum class WaitResult { Ready, Woken, TimedOut, Failed };
// Waits until s is readable (or writable), the wake socket is readable, or
// timeoutMs passes (a negative timeout waits without end). A wake of
// InvalidSocket is not watched. Wake wins when both are ready.
WaitResult Wait(Socket s, bool forWrite, Socket wake, int timeoutMs);

// Results of Recv and Send besides a byte count (0 from Recv: the peer closed).
constexpr int ioWouldBlock = -1;
constexpr int ioFailed = -2;
int Recv(Socket s, void* buffer, int count);
int Send(Socket s, const void* buffer, int count); // never raises a signal

// Timeouts of blocking calls on a blocking socket (a client's guard).
void SetTimeouts(Socket s, int timeoutMs);
// No more sending: the peer reads the end of the stream.
void ShutdownSend(Socket s);
void Close(Socket s); // InvalidSocket is ignored

// Bytes from the system's cryptographic random source. Raises ENetError.
void RandomBytes(void* buffer, size_t count);

} // namespace Net
