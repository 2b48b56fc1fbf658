/*
 * Checks how TCStyle::createfromString turns inline CSS text into a TCStyle. It covers which
 * properties are decoded into typed fields (dimensions, borders, colours, font, alignment), which
 * stay as raw name=value lines in styles, and what every field holds when nothing sets it. Two
 * local helpers compare a TDimension's value and unit and a TBorder's width, style and colour,
 * tagging failures with a label. TCStyle::encodeBorder is tested on its own. The last test reaches
 * the same parser through a style attribute after TqwkXML parses a document.
 */
#include <gtest/gtest.h>

#include "uxml.h"

namespace {

// Value and unit are compared exactly; the label names the field in a failure, since the helper is
// called from loops over several fields.
void expectDim(const TDimension& d, double v, TUnitType u, const char* what) {
    EXPECT_DOUBLE_EQ(d.v, v) << what;
    EXPECT_EQ(d.u, u) << what;
}

// The width is always expected in px, so a border whose width has another unit cannot be checked
// with this helper.
void expectBorder(const TBorder& b, double width, TborderStyle style, TColor color, const char* what) {
    expectDim(b.bWidth, width, ut_px, what);
    EXPECT_EQ(b.bStyle, style) << what;
    EXPECT_EQ(b.bColor, color) << what;
}

}  // namespace

// Fixes the default of every decoded field: an empty string still counts as having styles, the
// position fields read 1 with unit ut_unknown rather than zero, and stroke width starts at 3px.
TEST(Style, EmptyTextGivesTheDefaults) {
    TCStyle s = TCStyle::createfromString("");
    EXPECT_TRUE(s.hasStyles);
    EXPECT_EQ(s.styles.count(), 0);
    for (const TDimension* d : {&s.top, &s.left, &s.width, &s.height, &s.bottom, &s.right}) expectDim(*d, 1, ut_unknown, "position");
    for (const TDimension* d : {&s.padding_top, &s.padding_right, &s.padding_bottom, &s.padding_left}) expectDim(*d, 0, ut_px, "padding");
    for (const TBorder* b : {&s.border_top, &s.border_right, &s.border_bottom, &s.border_left}) expectBorder(*b, 0, bsNone, 0, "border");
    EXPECT_EQ(s.color, 0u);
    EXPECT_EQ(s.background_color, clNone);
    expectDim(s.stroke_width, 3, ut_px, "stroke-width");
    EXPECT_EQ(s.textAlign, taUnknown);
    EXPECT_EQ(s.anchor, AT_Start);
    EXPECT_EQ(s.visibility, visibility_visible);
    EXPECT_EQ(s.fontStyle.bits, 0);
    // Only the unit of the font size is checked; ut_reserved is what an unset size carries, as the
    // font cases with no size also show.
    EXPECT_EQ(s.fontSize.u, ut_reserved);
    EXPECT_EQ(s.fontName, "");
}

TEST(Style, SpacesAroundSeparatorsAndDecodedLinesRemoved) {
    // Spaces around ':' and ';' are ignored and colour names match regardless of case ('Red');
    // every declaration here is decoded, so none is left in styles.
    TCStyle s = TCStyle::createfromString("left : 1.5in ; top:2in;color : Red");
    expectDim(s.left, 1.5, ut_inch, "left");
    expectDim(s.top, 2, ut_inch, "top");
    // The decoded red sits in the low byte of the TColor.
    EXPECT_EQ(s.color, 0x000000FFu);
    EXPECT_EQ(s.styles.count(), 0);

    // position is not decoded, so it stays as a line with '=' in place of ':', while the decoded
    // left drops out.
    TCStyle p = TCStyle::createfromString("position:absolute;left:1in");
    EXPECT_EQ(p.styles.lines, (std::vector<std::string>{"position=absolute"}));
}

// Outer whitespace and tabs are trimmed, spaces inside the url parentheses vanish, a double space
// in a value shrinks to one ('1.2  em' gives '1.2 em'), and an empty declaration from ';;' still
// takes a line.
TEST(Style, UndecodedDeclarationsKeptAsWritten) {
    TCStyle s = TCStyle::createfromString(
        "\tbackground-image : url( \"a:b.png\" ) ;\r\nLINE-HEIGHT:  1.2  em;color:blue;color:red;;z-index:3");
    // Only the first colon separates; double quotes become single; a later duplicate stays.
    EXPECT_EQ(s.styles.lines, (std::vector<std::string>{"background-image=url('a:b.png')", "LINE-HEIGHT=1.2 em",
                                                        "color=red", "", "z-index=3"}));
    // The field keeps the first colour, blue (0x00FF0000); red survives only as a raw line.
    EXPECT_EQ(s.color, 0x00FF0000u);
    // indexOfName ignores case, and the empty line at index 3 counts in the numbering.
    EXPECT_EQ(s.styles.indexOfName("line-height"), 1);
    // valueOf returns the text after the first '=', so the colon inside the url stays intact.
    EXPECT_EQ(TStyleList::valueOf(s.styles.lines[0]), "url('a:b.png')");
}

// A lone family or lone size sets nothing; an unquoted family keeps only its first word
// ('Liberation'); the keyword 'large' gives 12 with unit ut_unknown. The same size must appear in
// both fontSize and fontVSize.
TEST(Style, FontShorthand) {
    struct Case {
        const char* text;
        uint8_t bits;
        double size;
        TUnitType unit;
        const char* name;
    };
    const Case cases[] = {
        {"font: italic bold 12pt \"Times New Roman\", serif", 1 << ffItalic | 1 << ffBold, 12, ut_pt, "Times New Roman"},
        {"font: Arial", 0, 0, ut_reserved, ""},
        {"font:normal normal 10.5pt Liberation Sans", 0, 10.5, ut_pt, "Liberation"},
        {"font:BOLD 9px 'DejaVu Sans'", 1 << ffBold, 9, ut_px, "DejaVu Sans"},
        {"font:large Arial", 0, 12, ut_unknown, "Arial"},
        {"font:'Arial'", 0, 12, ut_px, "Arial"},  // the empty word before the quote is the size
        {"font:11pt", 0, 0, ut_reserved, ""},
    };
    for (const Case& c : cases) {
        TCStyle s = TCStyle::createfromString(c.text);
        EXPECT_EQ(s.fontStyle.bits, c.bits) << c.text;
        expectDim(s.fontSize, c.size, c.unit, c.text);
        expectDim(s.fontVSize, c.size, c.unit, c.text);
        EXPECT_EQ(s.fontName, c.name) << c.text;
        // A font declaration is consumed even when it sets nothing, so it never remains as a raw
        // line.
        EXPECT_EQ(s.styles.count(), 0) << c.text;
    }
}

// border sets all four sides and a later border-left overrides just that one; red here is
// 0x0000FF.
TEST(Style, BordersAndPadding) {
    TCStyle s = TCStyle::createfromString("border:1px solid red;border-left:none");
    for (const TBorder* b : {&s.border_top, &s.border_right, &s.border_bottom}) expectBorder(*b, 1, bsSolid, 0x0000FF, "side");
    expectBorder(s.border_left, 0, bsNone, 0, "left");

    struct Pad {
        const char* text;
        double t, r, b, l;
    };
    // One to four values follow the CSS pattern: two give top/bottom then right/left, three give
    // top, right/left, bottom. Five values set nothing, leaving every side at 0.
    const Pad pads[] = {
        {"padding:3px", 3, 3, 3, 3}, {"padding:1px 2px", 1, 2, 1, 2}, {"padding:1px 2px 3px", 1, 2, 3, 2},
        {"padding:1px 2px 3px 4px", 1, 2, 3, 4}, {"padding:1px 2px 3px 4px 5px", 0, 0, 0, 0},
    };
    for (const Pad& p : pads) {
        TCStyle q = TCStyle::createfromString(p.text);
        EXPECT_EQ(q.padding_top.v, p.t) << p.text;
        EXPECT_EQ(q.padding_right.v, p.r) << p.text;
        EXPECT_EQ(q.padding_bottom.v, p.b) << p.text;
        EXPECT_EQ(q.padding_left.v, p.l) << p.text;
    }
}

// The table shows three space-separated parts read as width, style, colour. thin, medium and thick
// give 2, 4 and 6 px. A one- or two-part value gets '1px' put in front, so 'solid red' becomes
// '1px solid red'. Four parts, including an empty one from a double space, are refused.
TEST(Style, EncodeBorder) {
    struct Case {
        const char* text;
        double width;
        TborderStyle style;
        TColor color;
    };
    const Case cases[] = {
        {"solid", 1, bsSolid, 0},
        {"solid red", 1, bsSolid, 0x0000FF},
        {"thin dashed #00ff00", 2, bsDashed, 0x00FF00},
        {"medium dotted blue", 4, bsDotted, 0xFF0000},
        {"thick double black", 6, bsDouble, 0},
        {"none", 0, bsNone, 0},
        {"0 none black", 0, bsNone, 0},
        {"1px  solid red", 0, bsNone, 0},  // two spaces: four parts
        {"1px solid red extra", 0, bsNone, 0},
        {"2.5px groove", 1, bsNone, 0},     // two parts: "1px" is put in front, the style is "2.5px"
    };
    for (const Case& c : cases) {
        TBorder b = TCStyle::encodeBorder(c.text);
        // For rows expecting bsNone, only the style and a zero width are compared; the width and
        // colour columns of those rows are not read.
        if (c.style == bsNone) {
            EXPECT_EQ(b.bStyle, bsNone) << c.text;
            EXPECT_EQ(b.bWidth.v, 0) << c.text;
            continue;
        }
        expectBorder(b, c.width, c.style, c.color, c.text);
    }
}

// Several decoded properties in one string: text-align 'Centre' and visibility 'HIDDEN' match
// regardless of case, 'auto' leaves width at its default of 1/ut_unknown, and a bare number such
// as height:3 is read as px.
TEST(Style, OtherDecodedProperties) {
    TCStyle s = TCStyle::createfromString(
        "text-anchor:middle;stroke:green;fill:none;stroke-width:2pt;stroke-dasharray:4,2;"
        "background-color:#FFFFFF;text-align:Centre;text-decoration:underline;visibility:HIDDEN;"
        "width:auto;height:3;bottom:1cm;right:50%");
    EXPECT_EQ(s.anchor, AT_Middle);
    // Green arrives in the middle byte: 0x00008000.
    EXPECT_EQ(s.stroke, 0x00008000u);
    EXPECT_EQ(s.fill, clNone);
    expectDim(s.stroke_width, 2, ut_pt, "stroke-width");
    // stroke_dasharray gives 2 for '4,2' and, further down, 1 for '5'.
    EXPECT_EQ(s.stroke_dasharray, 2);
    EXPECT_EQ(s.background_color, 0x00FFFFFFu);
    EXPECT_EQ(s.textAlign, taCentre);
    EXPECT_TRUE(s.fontStyle.has(ffUnderline));
    EXPECT_EQ(s.visibility, visibility_hidden);
    expectDim(s.width, 1, ut_unknown, "width");
    expectDim(s.height, 3, ut_px, "height");
    expectDim(s.bottom, 1, ut_cm, "bottom");
    expectDim(s.right, 50, ut_percent, "right");
    EXPECT_EQ(s.styles.count(), 0);

    EXPECT_EQ(TCStyle::createfromString("stroke-dasharray:5").stroke_dasharray, 1);
    EXPECT_EQ(TCStyle::createfromString("text-anchor:END").anchor, AT_End);
    // Two decoration keywords in one value set no font bit at all.
    EXPECT_EQ(TCStyle::createfromString("text-decoration:underline overline").fontStyle.bits, 0);
}

// Spaces around the attribute value are trimmed before decoding. The span is entry 2, after the
// start entry and <r>, and #0000ff is stored as 0x00FF0000 with its bytes in reverse order.
TEST(Style, FromAttributes) {
    auto x = TqwkXML::loadfromStream("<r><span style=\"  font: bold 11pt Arial ; color:#0000ff \">x</span></r>");
    ASSERT_TRUE(x->parse());
    const TCStyle* s = x->elements[2].elementStyle;
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->fontStyle.has(ffBold));
    expectDim(s->fontSize, 11, ut_pt, "size");
    EXPECT_EQ(s->fontName, "Arial");
    EXPECT_EQ(s->color, 0x00FF0000u);
}
