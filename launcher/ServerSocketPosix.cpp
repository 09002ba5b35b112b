/*
 * Keeps a socket's descriptor out of programs started later, using the close-on-exec flag.
 */
#include "launcher/ServerSocket.h"

#include <fcntl.h>

void ClaimAddressAlone(intptr_t) {}

void KeepFromChildren(intptr_t socket) {
    int flags = fcntl(int(socket), F_GETFD);
    if (flags >= 0)
        fcntl(int(socket), F_SETFD, flags | FD_CLOEXEC);
}
