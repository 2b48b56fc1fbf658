// The font description the plug-in and barcodes.zip are made from.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kvxbar_fonts.h"

namespace {

// A glyph of w x h modules takes 2^(w*h) codes: size 1 with 3 x 1 uses 8, sizes 2 to 4 with 2 x 1
// use 4 each, so the size-4 family starts at 0x21 + 8 + 4 + 4.
TEST(KvxbarFonts, descriptionGivesCodesInOrder) {
    auto fonts = parseFontDescription("# comment\nfont T box 1\nsize 1 glyph 3 x 1 # 8 glyphs\nsize 2-4 glyph 2 x 1\n");
    ASSERT_EQ(fonts.size(), 1u);
    const auto& f = fonts[0];
    EXPECT_EQ(f.box, 1);
    ASSERT_EQ(f.families.size(), 4u);
    EXPECT_EQ(f.families[0].firstCode, 0x21);
    EXPECT_EQ(f.families[1].firstCode, 0x21 + 8);
    EXPECT_EQ(f.families[3].firstCode, 0x21 + 8 + 4 + 4);
    EXPECT_EQ(f.familyFor(3).size, 3);
}

TEST(KvxbarFonts, badDescriptionsNameTheirLine) {
    const char* bad[] = {
        "size 1 glyph 1 x 1\n",                        // no font yet
        "font T box 0\nsize 1 glyph 1 x 1\n",          // no box
        "font T box 4\nsize 1 glyph 1 x 3\n",          // 3 rows of 1 pixel are not 4
        "font T box 1\nsize 1 glyph 3 x 3\n",          // rows but box 1
        "font T box 1\nsize 1-20 glyph 4 x 1\n",       // more than 256 codes
        "font T box 2\n",                               // no glyphs
        "font T box 2\nsize x glyph 1 x 2\n",
    };
    // The last case fails because the size is not a number; each case must throw
    // std::runtime_error.
    for (const char* d : bad) EXPECT_THROW(parseFontDescription(d), std::runtime_error) << d;
}

TEST(KvxbarFonts, familyForTakesTheLargestNotAbove) {
    const TBarFont* qr = findFont("QRCD");
    ASSERT_NE(qr, nullptr);
    // The largest family not above the request is used; a request below the smallest, here 1, gets
    // the smallest, size 2.
    EXPECT_EQ(qr->familyFor(1).size, 2);
    EXPECT_EQ(qr->familyFor(4).size, 4);
    EXPECT_EQ(qr->familyFor(5).size, 4);
    EXPECT_EQ(qr->familyFor(11).size, 6);
    EXPECT_EQ(qr->familyFor(99).size, 12);
}

TEST(KvxbarFonts, uffGlyphsShowTheirPatternRowByRow) {
    auto fonts = parseFontDescription("font T box 2\nsize 1 glyph 2 x 2\n");
    std::string uff = uffText(fonts[0]);
    // rfind at position 0 tests that the text starts with this head.
    EXPECT_EQ(uff.rfind("UFF T\r\nBOX: 2\r\nCHAR 21 (!) WIDTH 2\r\nI..\r\nI..\r\n", 0), 0u);
    // Pattern 6 = 0110: first row ".#", second row "#.".
    EXPECT_NE(uff.find("CHAR 27 (') WIDTH 2\r\nI.#\r\nI#.\r\n"), std::string::npos);
    // Module size 2 with one row: every module two pixels wide.
    uff = uffText(parseFontDescription("font T box 1\nsize 2 glyph 2 x 1\n")[0]);
    // One row of two modules at module size 2 gives a glyph four pixels wide.
    EXPECT_NE(uff.find("CHAR 23 (#) WIDTH 4\r\nI##..\r\n"), std::string::npos);
}

TEST(KvxbarFonts, everyBuiltinFontFitsTheByteRange) {
    for (const auto& f : builtinFonts()) {
        const auto& last = f.families.back();
        // The last family's codes must end at or below 256 so every code fits a byte.
        EXPECT_LE(last.firstCode + last.count(), 256) << f.name;
    }
}

}  // namespace
