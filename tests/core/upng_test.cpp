// The PNG writer against libpng's own reader.
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "upng.h"

namespace {

// The file's pixels as R, G, B bytes, read by libpng.
std::vector<uint8_t> decodeRgb(const std::string& file, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = int(image.width);
    height = int(image.height);
    return rgb;
}

TEST(Png, EachPixelLayoutDecodesToItsColours) {
    // Two pixels a row, two rows: the expected R, G, B of each, written by hand.
    const std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60, /**/ 70, 80, 90, 100, 110, 120};
    const std::vector<uint8_t> bgrx = {30, 20, 10, 255, 60, 50, 40, 255, /**/ 90, 80, 70, 255, 120, 110, 100, 255};
    const std::vector<uint8_t> grey = {0b10000000, 0b01000000};  // 1 bit a pixel, first bit leftmost
    const struct {
        const std::vector<uint8_t>& rows;
        size_t stride;
        TpngPixels pixels;
        bool fast;
        std::vector<uint8_t> expected;
    } cases[] = {
        {rgb, 6, TpngPixels::rgb, false, rgb},
        {rgb, 6, TpngPixels::rgb, true, rgb},
        {bgrx, 8, TpngPixels::bgrx, false, rgb},
        {grey, 1, TpngPixels::grey1, false, {255, 255, 255, 0, 0, 0, /**/ 0, 0, 0, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        const std::string file = writePng({c.rows.data(), c.stride, 2, 2, c.pixels, 0, c.fast});
        int width = 0, height = 0;
        EXPECT_EQ(decodeRgb(file, width, height), c.expected) << int(c.pixels) << " fast " << c.fast;
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 2);
    }
}

TEST(Png, TheResolutionIsRecordedAndNothingIsWrittenOfNoPicture) {
    const std::vector<uint8_t> rgb(3, 0);
    const std::string file = writePng({rgb.data(), 3, 1, 1, TpngPixels::rgb, 96});
    // 96 dpi = 3780 pixels a metre (0x0EC4), both ways, unit metre.
    const std::string phys = std::string("pHYs") + std::string("\0\0\x0e\xc4\0\0\x0e\xc4\x01", 9);
    EXPECT_NE(file.find(phys), std::string::npos);
    EXPECT_EQ(writePng({rgb.data(), 3, 1, 1, TpngPixels::rgb}).find("pHYs"), std::string::npos);
    EXPECT_TRUE(writePng({nullptr, 3, 1, 1, TpngPixels::rgb}).empty());
    EXPECT_TRUE(writePng({rgb.data(), 3, 0, 1, TpngPixels::rgb}).empty());
}

}  // namespace
