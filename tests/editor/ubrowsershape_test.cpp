// Expected values were read from Debian's headless Chromium 156 (Range rects of
// single letters, span widths, line pitches and zero-size inline-block markers
// on the baseline), never from the module itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ubrowsershape.h"

// fontconfig keeps what it parsed from its configuration files unreachable until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::string fileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TbrowserFace& face(const char* family, bool bold = false, bool italic = false) {
    static std::vector<std::unique_ptr<TbrowserFace>> faces;
    TbrowserFontFile f = browserFontFile(family, bold, italic);
    faces.push_back(std::make_unique<TbrowserFace>(f.file, f.index));
    return *faces.back();
}

// Chromium's Range rect of a letter starts at its float position floored to 1/64 px.
std::vector<int32_t> leftEdges(TbrowserFace& f, std::u16string_view text, double px) {
    std::vector<double> adv;
    f.shape(text, px, adv);
    std::vector<int32_t> out;
    double x = 0;
    for (double a : adv) {
        out.push_back(browserunit::floorUnits(x));
        x += a;
    }
    return out;
}

int32_t width(TbrowserFace& f, std::u16string_view text, double px) {
    std::vector<double> adv;
    f.shape(text, px, adv);
    double x = 0;
    for (double a : adv) x += a;
    return browserunit::ceilUnits(x);
}

TEST(BrowserShape, FacesResolveAsChromiumResolvesThem) {
    struct Case {
        const char* family;
        bool bold, italic;
        const char* file;
    } cases[] = {
        {"Arial", false, false, "LiberationSans-Regular.ttf"},
        {"Arial", true, true, "LiberationSans-BoldItalic.ttf"},
        {"Times New Roman", true, false, "LiberationSerif-Bold.ttf"},
        {"Courier New", false, true, "LiberationMono-Italic.ttf"},
        {"Helvetica", false, false, "LiberationSans-Regular.ttf"},
        {"DejaVu Sans", false, false, "DejaVuSans.ttf"},
        // Chromium measures Verdana, Tahoma and Georgia text here in its default face.
        {"Verdana", false, false, "LiberationSerif-Regular.ttf"},
        {"Verdana", true, false, "LiberationSerif-Bold.ttf"},
        {"Georgia", false, false, "LiberationSerif-Regular.ttf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileName(browserFontFile(c.family, c.bold, c.italic).file), c.file) << c.family;
}

TEST(BrowserShape, LetterLeftEdgesFollowKernedAdvances) {
    struct Case {
        const char* family;
        bool bold, italic;
        double px;
        std::u16string text;
        std::vector<int32_t> lefts;  // 1/64 px
    } cases[] = {
        {"Arial", false, false, 16, u"AVAWAVA Wa To.",
         {0, 607, 1214, 1859, 2787, 3394, 4001, 4628, 4912, 5841, 6410, 6676, 7188, 7758}},
        {"Times New Roman", true, false, 13.333333, u"Invoice 2024/117 AVAW",
         {0, 331, 806, 1232, 1659, 1896, 2274, 2653, 2866, 3293, 3719, 4146, 4572, 4809, 5189, 5615, 6042, 6208, 6714,
          7220, 7741}},
        {"Courier New", false, true, 18.666667, u"Tom's", {0, 716, 1433, 2149, 2866}},
        // The "ffi" ligature's advance is split evenly over its three letters.
        {"DejaVu Sans", false, false, 16, u"office", {0, 626, 956, 1286, 1616, 2179}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leftEdges(face(c.family, c.bold, c.italic), c.text, c.px), c.lefts) << c.family << " " << c.px;
}

// A run longer than a shaping window is shaped in pieces cut where HarfBuzz allows: every
// repetition of a kerned, ligated phrase gets the advances and cuts it gets in a short text.
TEST(BrowserShape, ALongRunShapesAsItsPhrasesDo) {
    const std::u16string phrase = u"AVAWAVA Wa To. office ";
    for (const char* family : {"Arial", "DejaVu Sans"}) {
        TbrowserFace& f = face(family);
        std::vector<double> shortAdv, longAdv;
        std::vector<uint8_t> shortSafe, longSafe;
        f.shape(phrase + phrase + phrase, 16, shortAdv, &shortSafe);
        std::u16string text;
        for (int k = 0; k < 800; ++k) text += phrase;  // 17,600 letters: several windows
        f.shape(text, 16, longAdv, &longSafe);
        const size_t n = phrase.size();
        const std::vector<double> wantAdv(shortAdv.begin() + n, shortAdv.begin() + 2 * n);
        const std::vector<uint8_t> wantSafe(shortSafe.begin() + n, shortSafe.begin() + 2 * n);
        for (size_t k = 1; k + 1 < 800; ++k) {
            ASSERT_EQ(std::vector<double>(longAdv.begin() + k * n, longAdv.begin() + (k + 1) * n), wantAdv) << family << " " << k;
            ASSERT_EQ(std::vector<uint8_t>(longSafe.begin() + k * n, longSafe.begin() + (k + 1) * n), wantSafe) << family << " " << k;
        }
    }
}

TEST(BrowserShape, WidthsRoundUpToLayoutUnits) {
    struct Case {
        const char* family;
        double px;
        std::u16string text;
        int32_t width;  // span width, 1/64 px
    } cases[] = {
        {"Arial", 13.333333, std::u16string(64, u'a'), 30362},
        {"Arial", 18.666667, std::u16string(64, u'a'), 42499},
        {"Arial", 26.666667, std::u16string(64, u'a'), 60723},
        {"Arial", 16, u"AVAWAVA WAVAW", 8667},
        {"Arial", 13.333333, u"quick brown fox", 5927},
        {"Times New Roman", 12, u"the lazy dog jumps", 5823},
        {"Courier New", 18.666667, u"abc def", 5016},
        {"Times New Roman", 14.666667, u"AVAW Tower", 5184},
        {"Arial", 21.333333, u"Yours sincerely", 9206},
    };
    for (const Case& c : cases) EXPECT_EQ(width(face(c.family), c.text, c.px), c.width) << c.family << " " << c.px;
    // Chromium's span of 32 "AV" pairs at 10 pt: kerning too scales with the cut size.
    std::u16string av;
    for (int i = 0; i < 32; i++) av += u"AV";
    EXPECT_EQ(width(face("Arial"), av, 13.333333), 32424);
}

TEST(BrowserShape, ALineFitsWithOneUnitToSpare) {
    // Chromium keeps "AVAWAVA WAVAW" (8666.5/64 px wide) on one line in a box
    // 8666/64 px wide, not in one of 8665/64.
    const int32_t w = width(face("Arial"), u"AVAWAVA WAVAW", 16);
    EXPECT_TRUE(browserunit::fits(w, 8666));
    EXPECT_FALSE(browserunit::fits(w, 8665));
    EXPECT_EQ(browserunit::fromLength(9.6), 614);  // padding 0.1in
}

// A paragraph with line-height 8px in the default face (Times New Roman, 16px)
// holding one run with line-height normal: line pitch and baseline in whole px.
TEST(BrowserShape, LineHeightAndBaselineWithTheParagraphStrut) {
    struct Case {
        const char* family;
        bool bold, italic;
        int points;
        int height, baseline, content;  // px; content = ascent + descent
    } cases[] = {
        {"Arial", false, false, 6, 11, 9, 9},
        {"Arial", false, false, 7, 11, 9, 10},
        {"Arial", false, false, 8, 12, 10, 12},
        {"Arial", false, false, 12, 18, 14, 17},
        {"Arial", true, false, 13, 21, 16, 20},
        {"Arial", false, true, 36, 55, 44, 53},
        {"Arial", false, false, 72, 110, 88, 107},
        {"Times New Roman", false, false, 8, 11, 9, 11},
        {"Times New Roman", false, false, 9, 15, 11, 14},
        {"Times New Roman", false, false, 13, 20, 15, 19},
        {"Verdana", false, false, 16, 25, 19, 24},
        {"Verdana", true, true, 60, 91, 72, 88},
    };
    TbrowserFace& strutFace = face("Times New Roman");
    const TbrowserBoxHeight strut = browserInlineBox(strutFace.fontHeight(16), 8 * browserunit::perPixel);
    for (const Case& c : cases) {
        const TbrowserFontHeight h = face(c.family, c.bold, c.italic).fontHeight(c.points * 96.0 / 72.0);
        TbrowserLineBox line;
        line.add(strut);
        line.add(browserInlineBox(h, -1));
        EXPECT_EQ(line.height(), c.height * 64) << c.family << " " << c.points;
        EXPECT_EQ(line.baseline(), c.baseline * 64) << c.family << " " << c.points;
        EXPECT_EQ(h.ascent + h.descent, c.content) << c.family << " " << c.points;
    }
}

// Break opportunities Chromium takes in a box of width 0: "|" marks each.
TEST(BrowserShape, BreakOpportunities) {
    const char16_t* cases[] = {
        u"well-|known |2026-|12-|13 |http://www.example.com/a/b?|x=1&y=2 |2024/117 |1,234.56 |EUR |(net) |a\u00a0b",
        u"e-|mail |x-|ray |A-|1 |-5 |5- |re-|enter |co-|-|op |a\u2010|b |a\u2013|b |a|\u2014|b |a/b |a.b |a,b",
        u"a;b |a:b |a!b |a?|b |(a)b |[x]y |{z}w |x+y=z |3*4 |a~b |a^b |a<b |a>b |a&b |a\\b |10:30 |v1.2.3",
        u"caf\u00e9 |na\u00efve |\u0416\u0438\u0437\u043d\u044c |\u03b1\u03b2\u03b3 |\u4e2d|\u6587|\u5b57 |50% |$5 "
        u"|\u20ac5 |5\u20ac |#1 |@me |a_b |a'b |a\u200b|b |a\u2026|b |\u00ab\u00bb |\u201cq\u201d",
    };
    for (const auto& c : cases) {
        std::u16string text;
        std::vector<uint8_t> expected;
        for (char16_t ch : std::u16string_view(c)) {
            if (ch == u'|') {
                expected.back() = 1;
                continue;
            }
            text += ch;
            expected.push_back(0);
        }
        // expected[i] marks a break after letter i; the module marks the letter that starts a line.
        expected.insert(expected.begin(), 0);
        expected.pop_back();
        std::vector<uint8_t> got;
        browserBreakOpportunities(text, got);
        for (size_t i = 0; i < text.size(); i++)
            EXPECT_EQ(got[i], expected[i]) << "before letter " << i << " of case " << &c - cases;
    }
}

}  // namespace
