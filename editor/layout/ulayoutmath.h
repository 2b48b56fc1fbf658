// Rounding as the layout needs it: to nearest, ties to even.
#pragma once

#include <cmath>
#include <cstdint>

#include "u4defs.h"

inline double roundHalfEven(double v) { return std::nearbyint(v); }

// a × b / c rounded to nearest, halves away from zero.
inline int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
    return c == 0 ? -1 : int32_t(std::llround(double(int64_t(a) * b) / c));
}

// Rounded half to even and kept within int32, so that absurd sizes from a file cannot overflow.
inline int32_t toPixels(double v) {
    v = roundHalfEven(v);
    if (!(v == v)) return 0;
    constexpr double limit = 1 << 28;  // a few of them still add up within int32
    return int32_t(v > limit ? limit : v < -limit ? -limit : v);
}

// Centipixels to screen pixels.
inline int32_t toScreen(double centipixels) { return toPixels(screenDPI * centipixels / 9600.0); }

// CSS pixels to screen pixels.
inline int32_t cssToScreen(double px) { return toPixels(px * screenDPI / 96.0); }
