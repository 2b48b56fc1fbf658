/*
 * Checks THTMLmetric against browser results: faces resolving to substitute fonts, GDI values read
 * from font tables, and widths and line heights in centipixels, hundredths of a CSS pixel, under
 * several rounding rules. It also covers width blocks read per high byte, screen fonts kept per
 * point size, and how the THTMLmetrics cache keys its entries. metric() draws from the shared
 * documentMetrics() cache, so its entries and their last em size outlive each test. Tests that
 * change rounding flags or count block reads build their own THTMLmetric instead.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <cmath>
#include <string>

#include "qwerror.h"
#include "uhtml5metrics.h"

namespace {

// TfontFeatures is filled with include, so a list of features needs a loop.
TfontFeatures with(std::initializer_list<TfontFeature> fs) {
    TfontFeatures f;
    for (TfontFeature x : fs) f.include(x);
    return f;
}

THTMLmetric& metric(const char* face, TfontFeatures f = {}) { return *documentMetrics().metrics(face, f, DEFAULT_CHARSET); }

// With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
std::string fileName(const THTMLmetric& m) { return m.fontFile().substr(m.fontFile().rfind('/') + 1); }

TEST(Metrics, FacesResolveAsABrowserResolvesThem) {
    struct Case {
        const char* face;
        TfontFeatures features;
        const char* family;
        const char* file;
    } cases[] = {
        {"Arial", {}, "Liberation Sans", "LiberationSans-Regular.ttf"},
        {"Arial", with({ffBold}), "Liberation Sans", "LiberationSans-Bold.ttf"},
        {"Arial", with({ffBold, ffItalic}), "Liberation Sans", "LiberationSans-BoldItalic.ttf"},
        {"Times New Roman", with({ffItalic}), "Liberation Serif", "LiberationSerif-Italic.ttf"},
        {"Courier New", {}, "Liberation Mono", "LiberationMono-Regular.ttf"},
        {"DejaVu Sans", {}, "DejaVu Sans", "DejaVuSans.ttf"},
    };
    for (const Case& c : cases) {
        THTMLmetric& m = metric(c.face, c.features);
        EXPECT_EQ(m.resolvedFamily(), c.family) << c.face;
        EXPECT_EQ(fileName(m), c.file) << c.face;
    }
}

TEST(Metrics, GdiQuantitiesComeFromTheFontTables) {
    // Arial's GDI values, which its metric-compatible substitute shares.
    const TOutlineMetrics& m = metric("Arial").outlineMetrics();
    // tmHeight less tmInternalLeading is the em square: 2288 - 240 = 2048.
    EXPECT_EQ(m.otmEMSquare, 2048);
    EXPECT_EQ(m.tmHeight, 2288);
    EXPECT_EQ(m.tmInternalLeading, 240);
    EXPECT_EQ(m.tmExternalLeading, 67);
    EXPECT_EQ(m.otmAscent, 1491);
    const TOutlineMetrics& t = metric("Times New Roman").outlineMetrics();
    EXPECT_EQ(t.tmHeight, 2268);
    EXPECT_EQ(t.tmExternalLeading, 87);
    EXPECT_EQ(metric("Courier New").outlineMetrics().tmExternalLeading, 0);
}

// 12 pt is 16 px, 1600 centipixels; an advance of 1139 of 2048 units gives about 889.8. At 10 pt,
// 1139 × 1333 / 2048 = 741.3 centipixels rounds to 7 whole pixels, 700.
TEST(Metrics, WidthsInCentipixels) {
    struct Case {
        const char* face;
        TfontFeatures features;
        char16_t ch;
        int size;
        double width;
    } cases[] = {
        {"Arial", {}, u'a', 12, 1139 * 1600.0 / 2048},  // fractions kept from 12 points
        {"Arial", {}, u'a', 11, 800},                   // 815.3 to whole pixels
        {"Arial", {}, u'a', 10, 700},
        {"Arial", {}, u' ', 11, 400},
        {"Arial", {}, u'a', 13, 1139 * 1733.0 / 2048},  // em size truncated from 1733.33
        {"Times New Roman", with({ffBold}), u'a', 10, 700},  // 1024 units: 666.5, rounded up
        {"Times New Roman", with({ffBold}), u'a', 12, 800},
        {"Courier New", {}, u'x', 12, 1229 * 1600.0 / 2048},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(metric(c.face, c.features).widthCSS(c.ch, c.size), c.width) << c.face << " " << c.size;
}

TEST(Metrics, EmSizeIsTruncatedBeforeScaling) {
    THTMLmetric& m = metric("Arial");
    m.widthCSS(u'a', 10);
    EXPECT_EQ(m.dots, 1333);
    m.widthCSS(u'a', 11);
    EXPECT_EQ(m.dots, 1466);
}

TEST(Metrics, RoundingStylesCanBeTurnedOff) {
    THTMLmetric m("Arial", {}, DEFAULT_CHARSET);
    m.smallRound = false;
    // Without small rounding, 10 pt keeps its fraction instead of becoming 700.
    EXPECT_DOUBLE_EQ(m.widthCSS(u'a', 10), 1139 * 1333.0 / 2048);
    m.chromeStyle = false;  // whole centipixels from the em size in pixels
    // 12 pt gives an em of 16 whole pixels: 1139 × 16 / 2048 = 8.898 px, so 890.
    EXPECT_EQ(m.widthCSS(u'a', 12), 890);
    EXPECT_DOUBLE_EQ(m.dots, 16);
}

TEST(Metrics, SmallSizesAreWholePixels) {
    THTMLmetric& m = metric("Times New Roman");
    for (char16_t ch = u'!'; ch <= u'~'; ++ch) {
        // At 11 pt every printable ASCII width is a whole pixel, while 12 and 24 pt keep fractions
        // that scale exactly.
        EXPECT_EQ(std::fmod(m.widthCSS(ch, 11), 100.0), 0.0) << char(ch);
        EXPECT_EQ(m.widthCSS(ch, 12), m.widthCSS(ch, 24) / 2) << char(ch);
    }
}

TEST(Metrics, NoBreakAndZeroWidthSpaces) {
    THTMLmetric& m = metric("Arial");
    for (int size : {10, 11, 12, 30}) {
        EXPECT_EQ(m.widthCSS(u'\u00A0', size), m.widthCSS(u' ', size));
        // The no-break space is measured as a space, and the zero-width space is 0 at every size.
        EXPECT_EQ(m.widthCSS(u'\u200B', size), 0);
    }
}

TEST(Metrics, LineHeightIsWholeAndBaselineNeedNotBe) {
    THTMLmetric& m = metric("Arial");
    // 2355 is tmHeight plus tmExternalLeading from above, 2288 + 67.
    EXPECT_EQ(m.lineheightCSS(12), 1840);                    // 1600 × 2355 / 2048 = 1839.8
    EXPECT_EQ(m.lineheightCSS(10), 1533);                    // em size not truncated here
    EXPECT_DOUBLE_EQ(m.offsetBaseCSS(12), 1600.0 * 1798 / 2048);  // 1404.6875
}

TEST(Metrics, BlocksAreReadOncePerHighByte) {
    THTMLmetric m("Arial", {}, DEFAULT_CHARSET);
    // Construction reads one block; U+0410 reads the block for high byte 0x04, which U+0411 and
    // U+04FF reuse.
    EXPECT_EQ(m.blocksRead(), 1);
    const double cyrillicA = m.widthCSS(u'\u0410', 12);
    EXPECT_GT(cyrillicA, 0);
    EXPECT_EQ(m.blocksRead(), 2);
    m.widthCSS(u'\u0411', 12);
    m.widthCSS(u'\u04FF', 12);
    EXPECT_EQ(m.blocksRead(), 2);
}

TEST(Metrics, CacheHandsOutOneMetricPerKey) {
    THTMLmetrics cache;
    THTMLmetric* plain = cache.metrics("Arial", {}, DEFAULT_CHARSET);
    EXPECT_EQ(cache.metrics("Times New Roman", {}, DEFAULT_CHARSET)->fFaceName, "Times New Roman");
    // The Times lookup in between changes the current entry, so this Arial lookup has to scan; the
    // next finds Arial as current.
    EXPECT_EQ(cache.metrics("Arial", {}, DEFAULT_CHARSET), plain);  // found by scanning
    EXPECT_EQ(cache.metrics("Arial", {}, DEFAULT_CHARSET), plain);  // found as current
    // Feature set, charset and the face's letter case each make a separate key, so with Arial and
    // Times there are six entries.
    const THTMLmetric* distinct[] = {
        cache.metrics("Arial", with({ffHR}), DEFAULT_CHARSET),
        cache.metrics("Arial", with({ffBold}), DEFAULT_CHARSET),
        cache.metrics("Arial", {}, 0),
        cache.metrics("arial", {}, DEFAULT_CHARSET),
    };
    for (const THTMLmetric* m : distinct) EXPECT_NE(m, plain);
    EXPECT_EQ(cache.count(), 6);
    EXPECT_TRUE(plain->identical("Arial", {}, DEFAULT_CHARSET));
    EXPECT_FALSE(plain->identical("Arial", with({ffUnderline}), DEFAULT_CHARSET));
}

TEST(Metrics, UnknownFaceIsMeasuredWithASubstitute) {
    // The requested name is kept even though a fallback font supplies the widths.
    THTMLmetric& m = metric("No Such Face Anywhere");
    EXPECT_EQ(m.fFaceName, "No Such Face Anywhere");
    EXPECT_GT(m.widthCSS(u'a', 12), 0);
}

TEST(Metrics, ScreenFontsArePerSizeAndKept) {
    THTMLmetric& m = metric("Arial", with({ffBold, ffUnderline}));
    // Screen fonts are made for 4 to 144 points and kept per size, so asking again returns the
    // same handle.
    HFONT f4 = m.getlogfont(4);
    HFONT f144 = m.getlogfont(144);
    ASSERT_NE(f4, nullptr);
    ASSERT_NE(f144, nullptr);
    EXPECT_EQ(m.getlogfont(144), f144);
    HFONT f10 = m.getlogfont(10);
    EXPECT_EQ(f10->pixelSize(), 13);  // MulDiv(10, 96, 72)
    EXPECT_EQ(f10->family(), "Liberation Sans");
    EXPECT_TRUE(f10->bold());
    EXPECT_TRUE(f10->underline());
    EXPECT_FALSE(f10->italic());
    // 3 and 145 lie just outside the range; 0 and -1 are also refused.
    for (int bad : {3, 145, 0, -1}) {
        try {
            m.getlogfont(bad);
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Point size range error");
        }
    }
}

}  // namespace
