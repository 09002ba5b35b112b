// <winsock2.h> first, or <windows.h> brings in the old Winsock.
#include <winsock2.h>

#include <windows.h>

#include "launcher/ServerSocket.h"

void ClaimAddressAlone(intptr_t socket) {
    BOOL on = TRUE;
    setsockopt(SOCKET(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
               sizeof on);
}

void KeepFromChildren(intptr_t socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}
