// PercentOf without a wider integer type: 100 * done / total is formed by
// shift-and-add long division, so no intermediate exceeds 2 * total.
#include "unzip/Percent.h"

#include <limits>

int32_t PercentOf(int64_t done, int64_t total) {
    if (total <= 0 || done <= 0)
        return 0; // a negative done is no progress, not a negative percentage
    if (done >= total)
        return 100;
    const uint64_t t = uint64_t(total), d = uint64_t(done);
    // Invariant: quotient * t + rest is the multiple of d built so far, rest < t.
    uint64_t quotient = 0, rest = 0;
    for (int bit = 6; bit >= 0; --bit) { // 100 = 0b1100100
        quotient <<= 1;
        rest <<= 1; // rest < t < 2^63, so this cannot overflow
        if (rest >= t) {
            rest -= t;
            ++quotient;
        }
        if ((100 >> bit) & 1) {
            rest += d; // both below t, no overflow
            if (rest >= t) {
                rest -= t;
                ++quotient;
            }
        }
    }
    // Round: above half goes up, exactly half goes to the even neighbour.
    const uint64_t twice = rest * 2;
    if (twice > t || (twice == t && (quotient & 1)))
        ++quotient;
    return int32_t(quotient);
}

int64_t ClampedSum(int64_t a, int64_t b) {
    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    constexpr int64_t least = std::numeric_limits<int64_t>::min();
    if (b > 0 && a > most - b)
        return most;
    if (b < 0 && a < least - b)
        return least;
    return a + b;
}

int64_t ClampedDifference(int64_t a, int64_t b) {
    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    constexpr int64_t least = std::numeric_limits<int64_t>::min();
    if (b < 0 && a > most + b)
        return most;
    if (b > 0 && a < least + b)
        return least;
    return a - b;
}
