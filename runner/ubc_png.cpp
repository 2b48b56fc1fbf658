// The barcode picture as PNG: 1-bit greyscale, whose bit order is the bitmap's.
#include <png.h>

#include "ubc.h"

namespace {

void append(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

void noFlush(png_structp) {}

// No C++ objects live in this frame: libpng leaves it by longjmp on errors.
bool writeRows(png_structp png, png_infop info, const uint8_t* bits, int32_t w, int32_t h, std::string* out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, append, noFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < h; ++y) png_write_row(png, bits + size_t(y) * size_t(w / 8));
    png_write_end(png, info);
    return true;
}

}  // namespace

std::string writePng1(const std::vector<uint8_t>& bits, int32_t w, int32_t h) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info && bits.size() >= size_t(w / 8) * size_t(h) && writeRows(png, info, bits.data(), w, h, &out);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) out.clear();
    return out;
}
