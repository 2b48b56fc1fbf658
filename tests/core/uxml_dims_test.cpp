/*
 * Tests the text forms of units, dimensions, borders and colours, and conversion between units.
 * Dimension text is always written with three decimals and a point, in any locale. TColor keeps
 * red in the low byte, green and blue in the next two, and transparency (255 minus alpha) in the
 * high byte. Both the fixture test's `r | g << 8 | b << 16` and the hexadecimal cases bear this
 * out. Text that cannot be read gives ut_unknown, 0 or clNone, depending on the helper.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include <clocale>

#include "uxml.h"
#include "uxml_colors.h"

TEST(Units, FromText) {
    const std::pair<const char*, TUnitType> cases[] = {
        {"in", ut_inch}, {"inch", ut_inch}, {"em", ut_em}, {"cm", ut_cm}, {"dot600", ut_dot600}, {"px", ut_px},
        {"", ut_px}, {"pt", ut_pt}, {"%", ut_percent}, {"PT", ut_unknown}, {"mm", ut_mm}, {"q", ut_q}, {"pc", ut_pc}, {"MM", ut_unknown}, {"auto", ut_unknown},
    };
    // Unit names are case-sensitive and lower case, so "PT" and "MM" give ut_unknown. Empty text
    // means ut_px.
    for (auto [text, unit] : cases) EXPECT_EQ(unitFromText(text), unit) << text;
}

// Values are rounded to three decimals: 0.0005 gives "0.001" and 0.00049 gives "0.000".
// ut_reserved prints no unit, and ut_96dpi prints as "unknown".
TEST(Dimensions, ToText) {
    const std::pair<TDimension, const char*> cases[] = {
        {{1.5, ut_inch}, "1.500in"}, {{12, ut_pt}, "12.000pt"}, {{0.25, ut_inch}, "0.250in"},
        {{3, ut_unknown}, "3.000unknown"}, {{-0.5, ut_px}, "-0.500px"}, {{2, ut_reserved}, "2.000"},
        {{50, ut_percent}, "50.000%"}, {{1, ut_em}, "1.000em"}, {{2.54, ut_cm}, "2.540cm"},
        {{1, ut_96dpi}, "1.000unknown"}, {{210, ut_mm}, "210.000mm"}, {{4, ut_q}, "4.000q"}, {{6, ut_pc}, "6.000pc"}, {{0.0005, ut_px}, "0.001px"}, {{0.00049, ut_px}, "0.000px"},
    };
    for (auto& [d, text] : cases) EXPECT_EQ(dimensionToText(d), text);
}

// The number must be followed directly by the unit. "12 pt" keeps 12 but reads as px, and "4px5"
// and "3pt;x" stop at the unit. When the number cannot be read ("+3px", "1.2.3px", "-", "auto"),
// the value stays 7 while the unit is still set. A leading "/" is skipped ("/2em" gives 2 em).
TEST(Dimensions, FromText) {
    struct Case {
        const char* text;
        double v;
        TUnitType u;
    };
    // Every case starts from 7 ut_cm.
    const Case cases[] = {
        {"12pt", 12, ut_pt}, {"12", 12, ut_px}, {"12 pt", 12, ut_px}, {"50%", 50, ut_percent},
        {"auto", 7, ut_unknown}, {"+3px", 7, ut_px}, {"", 7, ut_px}, {"1.5IN", 1.5, ut_inch},
        {"/2em", 2, ut_em}, {"-0.25in", -0.25, ut_inch}, {".5cm", 0.5, ut_cm}, {"1.2.3px", 7, ut_px},
        {"-", 7, ut_px}, {"3pt;x", 3, ut_pt}, {"4px5", 4, ut_px}, {"210MM", 210, ut_mm}, {"12Q", 12, ut_q},
        {"1.5pc", 1.5, ut_pc},
    };
    for (const Case& c : cases) {
        // Starting from 7 cm, a case that leaves 7 shows the number was not read.
        TDimension d{7, ut_cm};
        textToDimension(c.text, d);
        EXPECT_EQ(d.v, c.v) << c.text;
        EXPECT_EQ(d.u, c.u) << c.text;
    }
}

TEST(Dimensions, Convert) {
    // Twelve points are sixteen pixels because there are 72 points and 96 pixels to the inch.
    EXPECT_DOUBLE_EQ(convertDimension({12, ut_pt}, ut_px), 16);
    EXPECT_DOUBLE_EQ(convertDimension({1, ut_em}, ut_pt), 11.955168);
    EXPECT_DOUBLE_EQ(convertDimension({100, ut_percent}, ut_em), 1);
    EXPECT_DOUBLE_EQ(convertDimension({2.54, ut_cm}, ut_inch), 1);
    EXPECT_DOUBLE_EQ(convertDimension({1, ut_inch}, ut_96dpi), 96);
    // 25.4 mm, 101.6 Q and 6 pc to the inch.
    EXPECT_DOUBLE_EQ(convertDimension({25.4, ut_mm}, ut_inch), 1);
    EXPECT_DOUBLE_EQ(convertDimension({210, ut_mm}, ut_cm), 21);
    EXPECT_DOUBLE_EQ(convertDimension({40, ut_q}, ut_mm), 10);
    EXPECT_DOUBLE_EQ(convertDimension({1, ut_pc}, ut_pt), 12);
    EXPECT_DOUBLE_EQ(convertDimension({1, ut_inch}, ut_mm), 25.4);
    // Converting to or from ut_dot600 or ut_unknown yields 0 rather than a scaled value.
    EXPECT_EQ(convertDimension({5, ut_dot600}, ut_px), 0);
    EXPECT_EQ(convertDimension({5, ut_px}, ut_dot600), 0);
    EXPECT_EQ(convertDimension({5, ut_unknown}, ut_px), 0);
}

TEST(Dimensions, DecimalPointWhateverTheLocale) {
    const char* old = setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    // A failed setlocale leaves the locale unchanged, so skipping here needs no restore. The
    // German locale writes a comma as its decimal separator, which the helpers must not use.
    if (!setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not generated";
    EXPECT_EQ(dimensionToText({1.5, ut_inch}), "1.500in");
    TDimension d;
    textToDimension("2.25pt", d);
    EXPECT_EQ(d.v, 2.25);
    EXPECT_EQ(borderToText({{1.5, ut_px}, bsSolid, 0}), "1.500px solid black");
    // Restores the saved locale so later tests are unaffected.
    setlocale(LC_ALL, saved.c_str());
}

// Style names match in any case, and an unknown style gives bsNone. A zero width or bsNone prints
// as "none". 0x0000FF is red because red sits in the low byte.
TEST(Borders, StylesAndText) {
    EXPECT_EQ(borderStyleFromText("Dashed"), bsDashed);
    EXPECT_EQ(borderStyleFromText("outset"), bsOoutset);
    EXPECT_EQ(borderStyleFromText("wavy"), bsNone);
    EXPECT_EQ(borderToText({{1, ut_px}, bsSolid, 0x0000FF}), "1.000px solid red");
    EXPECT_EQ(borderToText({{2, ut_px}, bsHidden, 0}), "2.000px hidden black");
    EXPECT_EQ(borderToText({{0, ut_px}, bsSolid, 0}), "none");
    EXPECT_EQ(borderToText({{1, ut_px}, bsNone, 0}), "none");
}

// For example "#123456" gives 0x00563412 with red 0x12 in the low byte. "#abcd" has alpha 0xDD, so
// the high byte is 255 - 221 = 34 = 0x22. Malformed text gives 0, while an unknown name, "none"
// and "transparent" give clNone.
TEST(Colors, FromText) {
    // As Chromium reads them (its computed colours, or the pixel it paints); an alpha is kept as
    // transparency in the high byte (255 - alpha);
    // what it ignores (the comma syntax mixing numbers and percentages) is no colour.
    const std::pair<const char*, TColor> cases[] = {
        {"#FF0000", 0x000000FF}, {"#123456", 0x00563412}, {"#ff8000", 0x000080FF}, {"#FFF", 0x00FFFFFF},
        {"#abc", 0x00CCBBAA}, {"#abcd", 0x22CCBBAA}, {"#11223380", 0x7F332211}, {"#FFFFFFE0", 0x20FFFFFF}, {"#12345", 0}, {"#zz00ff", 0},
        {"#", 0}, {"Red", 0x000000FF}, {"red", 0x000000FF}, {"nonesuch", clNone}, {"none", clNone},
        {"transparent", clNone}, {"rgb(255, 128, 0)", 0x000080FF}, {"rgba(1,2,3,0.5)", 0x7F030201},
        {"rgb(50%,0,0)", 0}, {"rgb(10, 20%, 30)", 0}, {"rgb(10 20% 30)", 0x001E330A}, {"hsl(120, 100, 25)", 0},
        {"hsl(120 100 25)", 0x00008000}, {"rgb(10%,20%,30%)", 0x004D331A}, {"rgb(10% 20% 30% / 50%)", 0x7F4D331A},
        {"RGB(1 2 3)", 0x00030201}, {"rgb(1.5, 2.4, 254.6)", 0x00FF0202}, {"rgb()", 0}, {"rgb(1)", 0},
        {"rgb(300,0,-5)", 0x000000FF}, {"hsl(120, 100%, 25%)", 0x00008000}, {"hsl(0 100% 50%)", 0x000000FF},
        {"hsla(240deg,100%,50%,0.3)", 0xB2FF0000}, {"hsl(0.5turn 100% 50%)", 0x00FFFF00}, {"hsl(-120, 100%, 50%)", 0x00FF0000},
        {"hwb(0 0% 0%)", 0x000000FF}, {"hwb(120 20% 20%)", 0x0033CC33}, {"hwb(0 60% 60%)", 0x00808080},
        {"lab(50% 0 0)", 0x00777777}, {"lch(50 0 0)", 0x00777777}, {"oklab(1 0 0)", 0x00FFFFFF},
        {"oklch(0.627955 0.257683 29.2339)", 0x000000FF}, {"color(srgb 1 0.5 0)", 0x000080FF},
        {"color(display-p3 0 0 0)", 0}, {"cyan", 0x00FFFF00}, {"lightgrey", 0x00D3D3D3},
        {"lightgray", 0x00D3D3D3}, {"grey", 0x00808080}, {"rebeccapurple", 0x00993366}, {"", 0},
    };
    for (auto [text, col] : cases) EXPECT_EQ(colorFromText(text), col) << text;
}

// A colour with a name is written by name; 0x00FFFF00 gives "aqua" rather than "cyan". Others give
// #RRGGBB, or #RRGGBBAA when the high byte is not zero: 0xE0 there gives alpha 255 - 224 = 0x1F.
TEST(Colors, ToText) {
    const std::pair<TColor, const char*> cases[] = {
        {0x000000FF, "red"}, {0x00563412, "#123456"}, {0x00FFFF00, "aqua"}, {0x00FF00FF, "fuchsia"},
        {clNone, "none"}, {0, "black"}, {0x00FFFFFF, "white"}, {0xFF0000FF, "#FF000000"}, {0x7F332211, "#11223380"}, {0xE0FFFFFF, "#FFFFFF1F"}, {0x000A0B0C, "#0C0B0A"},
    };
    for (auto [col, text] : cases) EXPECT_EQ(colorToText(col), text) << std::hex << col;
}

TEST(Colors, TableRoundTripsAndSwap) {
    // The table has 140 entries in strictly ascending name order, so no name appears twice.
    ASSERT_EQ(std::size(namedColors), 140u);
    for (size_t k = 1; k < std::size(namedColors); ++k)
        EXPECT_LT(std::string(namedColors[k - 1].name), namedColors[k].name);
    for (const TNamedColor& c : namedColors) {
        // Colours shared by two names (grey and gray) need not return the same name; only the
        // colour read back must match.
        std::string back = colorToText(namedColor(c.name));
        EXPECT_EQ(namedColor(back), namedColor(c.name)) << c.name;
    }
    // The red and blue bytes change places and the high byte is cleared: 0xAB123456 becomes
    // 0x00563412.
    EXPECT_EQ(swapRedBlue(0xAB123456), 0x00563412u);
    EXPECT_EQ(namedColor("yellowgreen"), 0x0032CD9Au);
    // An unknown name gives 0 here, unlike colorFromText, which gives clNone.
    EXPECT_EQ(namedColor("nosuch"), 0u);
}

namespace {

// Every keyword of CSS's named colour table, as a browser reads it, any case; written
// back it reads as the same colour.
TEST(Colors, EveryKeywordOfTheCssTable) {
    // Each fixture row is a name followed by red, green and blue as decimal numbers.
    std::ifstream in(CORE_FIXTURES "/css-named-colors.txt");
    size_t rows = 0;
    for (std::string name; in >> name;) {
        uint32_t r = 0, g = 0, b = 0;
        in >> r >> g >> b;
        ++rows;
        // Builds the expected TColor with red in the low byte and no transparency.
        const TColor want = r | g << 8 | b << 16;
        EXPECT_EQ(colorFromText(name), want) << name;
        std::string upper = name;
        for (char& c : upper) c = char(std::toupper((unsigned char)c));
        EXPECT_EQ(colorFromText(upper), want) << upper;
        // Writing the colour as text and reading it back must give the same colour.
        EXPECT_EQ(colorFromText(colorToText(want)), want) << name;
        EXPECT_TRUE(isColorName(name)) << name;
    }
    // Pinning the row count makes a missing or cut-short fixture fail instead of passing with no
    // checks.
    EXPECT_EQ(rows, 148u);
}

}  // namespace
