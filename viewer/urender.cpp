#include "urender.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "ufile.h"
#include "urenderlimits.h"
#include "upng.h"

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

// An opaque page image (poppler's argb32: B, G, R, A in memory) as the bytes of an RGB
// PNG that records its resolution.
bool encodePng(const poppler::image& image, double dpi, std::string& bytes) {
    TpngPicture picture{reinterpret_cast<const uint8_t*>(image.const_data()), size_t(image.bytes_per_row()),
                        image.width(), image.height(), TpngPixels::bgrx};
    picture.dpi = dpi;
    bytes = writePng(picture);
    return !bytes.empty();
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
    // poppler answers a page it cannot hold with a 1 x 1 picture (or runs out of memory).
    const poppler::rectf box = p->page_rect();
    const bool turned = p->orientation() == poppler::page::landscape || p->orientation() == poppler::page::seascape;
    const double wide = std::ceil((turned ? box.height() : box.width()) / 72 * dpi),
                 high = std::ceil((turned ? box.width() : box.height()) / 72 * dpi);
    if (!(wide >= 1 && high >= 1 && wide <= maxRenderSide && high <= maxRenderSide && wide * high <= maxRenderPixels))
        return "page " + std::to_string(page) + " of " + pdf + " is too large to render at " + std::to_string(int(dpi)) +
               " dpi: " + std::to_string(int64_t(wide)) + " x " + std::to_string(int64_t(high)) + " pixels (at most " +
               std::to_string(maxRenderSide) + " a side and " + std::to_string(maxRenderPixels / 1000000) +
               " million in all)";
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
