// Reading barcode pictures back: the PNG inside an `img` element, decoded by zxing-cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TGrey {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // 0 black, 255 white
};

// The PNG bytes of the element's data address.
std::string pngOfElement(const std::string& img);
// Throws std::runtime_error when `png` is no PNG.
TGrey readPng(const std::string& png);
// The text zxing-cpp reads from the picture; empty when it finds no barcode.
std::string readBarcode(const TGrey& picture);
