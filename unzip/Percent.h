// The percentage reported by the progress events, and the sums of the
// byte totals it is taken of.
#pragma once

#include <cstdint>

// done * 100 / total, to the nearest integer with halves to even, kept within
// 0..100; 0 when total is 0 or less. Exact for all 64-bit values.
int32_t PercentOf(int64_t done, int64_t total);

// a + b and a - b held within the 64-bit range: the run's total adds up
// sizes that a hostile archive may state near 2^63.
int64_t ClampedSum(int64_t a, int64_t b);
int64_t ClampedDifference(int64_t a, int64_t b);
