/*
 * Turns a barcode picture inside an HTML element back into text in three steps that callers chain
 * in order: pngOfElement cuts out and base64-decodes the PNG data address, readPng converts it to
 * 8-bit grey with libpng's simplified reader, and readBarcode hands those pixels to zxing-cpp with
 * try-harder set.
 */
#include "barcode_read.h"

#include <png.h>

#include <ZXing/ReadBarcode.h>
#include <cstring>
#include <stdexcept>

#include "ubase64.h"

std::string pngOfElement(const std::string& img) {
    const std::string head = "data:image/png;base64,";
    size_t from = img.find(head);
    // An element without a PNG data address gives an empty string.
    if (from == std::string::npos) return {};
    from += head.size();
    return base64Decode(img.substr(from, img.find('"', from) - from));
}

TGrey readPng(const std::string& png) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) throw std::runtime_error("no PNG");
    image.format = PNG_FORMAT_GRAY;
    TGrey g{int(image.width), int(image.height), std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, g.pixels.data(), 0, nullptr)) throw std::runtime_error("bad PNG");
    return g;
}

std::string readBarcode(const TGrey& picture) {
    ZXing::ImageView view(picture.pixels.data(), picture.width, picture.height, ZXing::ImageFormat::Lum);
    auto result = ZXing::ReadBarcode(view, ZXing::DecodeHints().setTryHarder(true));
    return result.isValid() ? result.text() : std::string();
}
