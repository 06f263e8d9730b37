// A float made an int inside a range, for values that come from messages and
// data: the float is clamped first and then truncated, so a value no int
// holds (huge, an infinity) gives the nearer bound instead of undefined
// behaviour, and NaN gives the lower bound. The range must not be reversed.
#pragma once

#include <algorithm>
#include <cmath>

inline int VClampedInt(float value, int lo, int hi) {
    if (std::isnan(value))
        return lo;
    // Every int bound is exact in double, so the clamped value converts.
    return static_cast<int>(std::clamp<double>(value, lo, hi));
}
