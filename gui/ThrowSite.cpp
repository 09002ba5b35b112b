// Linked with -Wl,--wrap=__cxa_throw (see gui/CMakeLists.txt): every throw
// expression calls this wrapper first, which notes where it was called from.
#include "gui/ThrowSite.h"

namespace {
void* gThrowSite = nullptr; // the one thread's last throw
}

extern "C" {
[[noreturn]] void __real___cxa_throw(void* object, void* type, void (*destructor)(void*));

[[noreturn]] void __wrap___cxa_throw(void* object, void* type, void (*destructor)(void*)) {
    gThrowSite = __builtin_return_address(0);
    __real___cxa_throw(object, type, destructor);
}
}

uint32_t LastThrowAddress() {
    return uint32_t(reinterpret_cast<uintptr_t>(gThrowSite));
}
