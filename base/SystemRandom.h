// Bytes of the system's cryptographic random source (secrets such as the
// book server's path prefix). SystemRandomPosix.cpp and SystemRandomWin32.cpp
// are the two backends.
#pragma once

#include "base/Exception.h"

#include <cstddef>

QB_DECLARE_EXCEPTION(ERandomError, Exception)

// Fills the whole buffer; raises ERandomError when the source fails.
void SystemRandomBytes(void* buffer, size_t count);
