// The largest picture of a page that is painted or rendered (the window's --render and the
// viewer's PDF pages alike): its pixels (a 1200 dpi A4 page fits, with room) and either side,
// beyond which painting and PNG encoding fail.
#pragma once

#include <cstdint>

constexpr int64_t maxRenderPixels = int64_t(1) << 28;
constexpr int64_t maxRenderSide = 32767;
