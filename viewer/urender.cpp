#include "urender.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <png.h>

#include "ufile.h"

#include <csetjmp>
#include <filesystem>
#include <memory>

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

// An opaque page image (poppler's argb32: B, G, R, A in memory) as the bytes of an RGB
// PNG that records its resolution.
bool encodePng(const poppler::image& image, double dpi, std::string& bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &bytes, appendBytes, nullptr);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        auto perMetre = static_cast<png_uint_32>(dpi / 0.0254 + 0.5);
        png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
        png_write_info(png, info);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        png_set_bgr(png);
        const char* rows = image.const_data();
        for (int y = 0; y < image.height(); ++y)
            png_write_row(png, reinterpret_cast<png_const_bytep>(rows + static_cast<size_t>(y) * image.bytes_per_row()));
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok;
}

}  // namespace

std::string renderPdfPage(const std::string& pdf, int page, double dpi, const std::string& png) {
    // poppler's own diagnostics would add lines to the one the caller reports.
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    if (!std::filesystem::is_regular_file(pdf)) return "no such file: " + pdf;
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdf));
    if (!doc || doc->is_locked()) return "not a readable PDF document: " + pdf;
    int pages = doc->pages();
    if (page < 1 || page > pages)
        return "page " + std::to_string(page) + " is out of range; " + pdf + " has " + std::to_string(pages) +
               " page(s)";
    std::unique_ptr<poppler::page> p(doc->create_page(page - 1));
    if (!p) return "page " + std::to_string(page) + " of " + pdf + " cannot be read";
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    poppler::image image = renderer.render_page(p.get(), dpi, dpi);
    if (!image.is_valid()) return "page " + std::to_string(page) + " of " + pdf + " could not be rendered";
    if (image.format() != poppler::image::format_argb32) return "unexpected image format from the renderer";
    std::string bytes, error;
    if (!encodePng(image, dpi, bytes)) return "cannot encode the page as PNG";
    // A picture that cannot be written whole leaves the old one as it was.
    if (!writeFileAtomic(png, bytes, error)) return "cannot write " + png + ": " + error;
    return "";
}
