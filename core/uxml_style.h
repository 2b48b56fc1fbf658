// CSS lengths, units, colours, borders and the parsed inline style record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum TUnitType : uint8_t {
    ut_reserved, ut_unknown, ut_pt, ut_em, ut_px, ut_inch, ut_96dpi, ut_dot600, ut_cm, ut_percent, ut_screen,
    // CSS's other absolute units: millimetres, quarter-millimetres, picas.
    ut_mm, ut_q, ut_pc
};

struct TDimension {
    double v = 0;
    TUnitType u = ut_reserved;
};

enum TborderStyle : uint8_t {
    bsNone, bsHidden, bsDotted, bsDashed, bsSolid, bsDouble, bsGroove, bsRidge, bsIinset, bsOoutset
};

// 0x00BBGGRR; clNone means no colour.
using TColor = uint32_t;
constexpr TColor clNone = 0x1FFFFFFF;

struct TBorder {
    TDimension bWidth;
    TborderStyle bStyle = bsNone;
    TColor bColor = 0;
};

// One em in inches (not 1/6).
constexpr double emInches = 0.166044;

TUnitType unitFromText(std::string_view s);
std::string dimensionToText(const TDimension& d);
void textToDimension(std::string_view s, TDimension& d);
double convertDimension(const TDimension& d, TUnitType target);
TborderStyle borderStyleFromText(std::string_view s);
const char* borderStyleName(TborderStyle s);
std::string borderToText(const TBorder& b);
TColor colorFromText(std::string_view s);
std::string colorToText(TColor col);
TColor namedColor(std::string_view keyword);
uint32_t swapRedBlue(uint32_t x);

struct TNamedColor {
    const char* name;
    uint32_t rgb;  // 0xRRGGBB
};
// The 140 CSS colour keywords in alphabetical order.
extern const TNamedColor namedColors[140];

// Number text with "." whatever the locale; fixed with `decimals` places.
std::string formatFixed(double v, int decimals, int minWidth = 0);
// Reads a whole text as a decimal number ("-", digits, one "."); false when it is not one.
bool parseDecimal(std::string_view s, double& out);

// A case-insensitive list of "name=value" lines, as the style record keeps
// its undecoded declarations.
class TStyleList {
public:
    std::vector<std::string> lines;

    int count() const { return int(lines.size()); }
    // First line whose name (text before the first "=") equals name, ignoring case; -1 if none.
    int indexOfName(std::string_view name) const;
    static std::string_view nameOf(std::string_view line);
    static std::string_view valueOf(std::string_view line);
};

enum TfontFeature : uint8_t { ffBold, ffItalic, ffUnderline, ffStrikeOut, ffHR };

// Set of TfontFeature; bit 0 = ffBold.
struct TfontFeatures {
    uint8_t bits = 0;
    bool has(TfontFeature f) const { return bits & (1u << f); }
    void include(TfontFeature f) { bits |= uint8_t(1u << f); }
    void exclude(TfontFeature f) { bits &= uint8_t(~(1u << f)); }
    bool operator==(const TfontFeatures&) const = default;
};

enum tta : uint8_t { taUnknown, taLeft, taCentre, taJustify, taRight };
enum TAnchorType : uint8_t { AT_Start, AT_Middle, AT_End };
enum Tvisibilty : uint8_t { visibility_visible, visibility_hidden, visibility_deleted };

class TattributeCollection;

class TCStyle {
public:
    // Declarations not decoded, as "name=value" lines. hasStyles is false for a
    // record made from attributes without a style attribute (no list at all).
    TStyleList styles;
    bool hasStyles = false;
    TfontFeatures fontStyle;
    TDimension fontSize;
    TDimension fontVSize;
    std::string fontName;
    tta textAlign = taUnknown;
    TDimension top, left, width, height, bottom, right;
    TColor color = 0;
    TColor background_color = 0;
    TDimension padding_top, padding_right, padding_bottom, padding_left;
    TBorder border_top, border_right, border_bottom, border_left;
    TAnchorType anchor = AT_Start;
    TColor stroke = 0;
    TColor fill = 0;
    TDimension stroke_width;
    int32_t stroke_dasharray = 0;
    Tvisibilty visibility = visibility_visible;
    int32_t reserved = 0;

    // All fields zero, no styles list.
    TCStyle() = default;
    static TCStyle createfromString(std::string_view s);
    static TCStyle create(TattributeCollection& attributes);
    static TBorder encodeBorder(std::string_view borderShorthand);

private:
    void parseDeclarations(std::string_view s);
};
