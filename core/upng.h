// Rows of pixels as PNG bytes, through libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How the rows hold their pixels: 1-bit grey, eight bits each of R, G, B, or of B, G, R and a
// byte that is left out (Qt's and poppler's 32-bit pictures).
enum class TpngPixels { grey1, rgb, bgrx };

struct TpngPicture {
    const uint8_t* rows = nullptr;
    size_t stride = 0;  // bytes from one row to the next
    int32_t width = 0, height = 0;
    TpngPixels pixels = TpngPixels::rgb;
    double dpi = 0;     // recorded in the file when above 0
    bool fast = false;  // unfiltered rows at zlib's fastest level: several times faster on pages
                        // that are mostly white, for files a few percent larger
};

// The PNG file's bytes; empty when libpng fails.
std::string writePng(const TpngPicture& picture);
