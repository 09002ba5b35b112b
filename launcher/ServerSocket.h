// What the book server's sockets need of the system beyond the network
// library's defaults, on native handles. ServerSocketPosix.cpp and
// ServerSocketWin32.cpp are the backends.
#pragma once

#include <cstdint>

// Before bind: no other socket may take the same address (on Windows another
// program could otherwise bind it with SO_REUSEADDR and take the browser's
// connections). Nothing to do on POSIX.
void ClaimAddressAlone(intptr_t socket);
// A program started later (the browser) must not inherit the socket.
void KeepFromChildren(intptr_t socket);
