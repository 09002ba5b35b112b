// The percentage reported by the progress events.
#pragma once

#include <cstdint>

// done * 100 / total, to the nearest integer with halves to even, kept within
// 0..100; 0 when total is 0 or less. Exact for all 64-bit values.
int32_t PercentOf(int64_t done, int64_t total);
