// RtlGenRandom, the system's random source since Windows XP; <ntsecapi.h>
// needs <windows.h> before it.
#include <windows.h>

#include <ntsecapi.h>

#include "base/SystemRandom.h"

#include "base/Format.h"

void SystemRandomBytes(void* buffer, size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        ULONG part = count > 0x10000 ? 0x10000 : ULONG(count);
        if (!RtlGenRandom(out, part))
            throw ERandomError(Format("RtlGenRandom failed: error %d", {int(GetLastError())}));
        out += part;
        count -= part;
    }
}
