// Rounding as the layout needs it: to nearest, ties to even. Pixels go
// through the model's toPixels, the one rounding with the one limit.
#pragma once

#include <cmath>
#include <cstdint>

#include "u4defs.h"

inline double roundHalfEven(double v) { return std::nearbyint(v); }

// a × b / c rounded to nearest, halves away from zero.
inline int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
    return c == 0 ? -1 : int32_t(std::llround(double(int64_t(a) * b) / c));
}

// Centipixels to screen pixels at dpi.
inline int32_t toScreen(double centipixels, int dpi) { return toPixels(dpi * centipixels / 9600.0); }

// CSS pixels to screen pixels at dpi.
inline int32_t cssToScreen(double px, int dpi) { return toPixels(px * dpi / 96.0); }
