// The barcode picture as PNG: 1-bit greyscale, whose bit order is the bitmap's.
#include "ubc.h"
#include "upng.h"

std::string writePng1(const std::vector<uint8_t>& bits, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0 || bits.size() < size_t(w / 8) * size_t(h)) return {};
    return writePng({bits.data(), size_t(w / 8), w, h, TpngPixels::grey1});
}
