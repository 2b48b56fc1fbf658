// A painted page as PNG bytes. Pages are mostly white: unfiltered rows at
// zlib's fastest level encode several times faster than adaptive filtering at
// the default level, for files a few percent larger.
#include <png.h>

#include "upaint.h"

namespace {

void append(png_structp p, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
}
void noFlush(png_structp) {}

}  // namespace

std::string pagePNG(const QImage& page) {
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return {};
    std::string out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = p ? png_create_info_struct(p) : nullptr;
    if (!info || setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        return {};
    }
    png_set_write_fn(p, &out, append, noFlush);
    png_set_IHDR(p, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(p, 1);
    png_write_info(p, info);
    for (int y = 0; y < rgb.height(); ++y) png_write_row(p, rgb.constScanLine(y));
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return out;
}
