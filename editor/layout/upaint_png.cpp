// A painted page as PNG bytes. Pages are mostly white: written the fast way.
#include "upaint.h"
#include "upng.h"

std::string pagePNG(const QImage& page) {
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return {};
    TpngPicture picture{rgb.constBits(), size_t(rgb.bytesPerLine()), rgb.width(), rgb.height(), TpngPixels::rgb};
    picture.fast = true;
    return writePng(picture);
}
