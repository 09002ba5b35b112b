// The code address of the most recent throw, for the unhandled-error report.
// Every executable linked with the GUI library routes the C++ runtime's
// throw through a wrapper that records its caller's address.
#pragma once

#include <cstdint>

uint32_t LastThrowAddress();
