/*
 * Encodes a picture's rows as PNG into a string. writePng checks the input and owns libpng's
 * structures, while writeRows, guarded by setjmp, sets the header, resolution and speed options
 * and writes the rows through a callback that appends to the string.
 */
#include "upng.h"

#include <png.h>

namespace {

void append(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

void noFlush(png_structp) {}

// No C++ objects live in this frame: libpng leaves it by longjmp on errors.
bool writeRows(png_structp png, png_infop info, const TpngPicture* p, std::string* out) {
    // libpng jumps back here on any error, and writeRows then returns false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, append, noFlush);
    const bool grey = p->pixels == TpngPixels::grey1;
    png_set_IHDR(png, info, png_uint_32(p->width), png_uint_32(p->height), grey ? 1 : 8,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (p->dpi > 0) {
        // PNG records pixels per metre: 300 dpi gives 300 / 0.0254 + 0.5, truncated to 11811.
        const auto perMetre = png_uint_32(p->dpi / 0.0254 + 0.5);
        png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    }
    if (p->fast) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 1);
    }
    png_write_info(png, info);
    if (p->pixels == TpngPixels::bgrx) {
        // The filler and BGR transforms make libpng drop each pixel's fourth byte and swap blue
        // and red as rows are written, while the header still says 8-bit RGB.
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        png_set_bgr(png);
    }
    for (int32_t y = 0; y < p->height; ++y) png_write_row(png, p->rows + size_t(y) * p->stride);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::string writePng(const TpngPicture& picture) {
    std::string out;
    if (!picture.rows || picture.width <= 0 || picture.height <= 0) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = info && writeRows(png, info, &picture, &out);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // A failed write may have appended part of a file, which is dropped.
    if (!ok) out.clear();
    return out;
}
