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

// Centipixels to screen pixels.
inline int32_t toScreen(double centipixels) { return int32_t(roundHalfEven(screenDPI * centipixels / 9600.0)); }

// CSS pixels to screen pixels.
inline int32_t cssToScreen(double px) { return int32_t(roundHalfEven(px * screenDPI / 96.0)); }
