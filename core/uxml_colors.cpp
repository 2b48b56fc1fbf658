// The CSS colour keywords and every form of CSS colour text, read as a browser reads them.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "uxml.h"
#include "uxml_colors.h"
#include "ustr.h"

// The keywords the writer uses, alphabetical; "lightgrey" is the one "grey" spelling.

const TNamedColor namedColors[140] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkkhaki", 0xBDB76B}, {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B}, {"darkslategray", 0x2F4F4F},
    {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969}, {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xADFF2F}, {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00}, {"limegreen", 0x32CD32}, {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF},
    {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC}, {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080},
    {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500},
    {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD}, {"powderblue", 0xB0E0E6},
    {"purple", 0x800080}, {"red", 0xFF0000}, {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD}, {"slategray", 0x708090}, {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4}, {"tan", 0xD2B48C}, {"teal", 0x008080}, {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
};

// The other spellings and the newer keyword: read, never written.
const TNamedColor otherColorNames[8] = {
    {"darkgrey", 0xA9A9A9}, {"darkslategrey", 0x2F4F4F}, {"dimgrey", 0x696969}, {"grey", 0x808080},
    {"lightgray", 0xD3D3D3}, {"lightslategrey", 0x778899}, {"rebeccapurple", 0x663399}, {"slategrey", 0x708090},
};

// Lowercases the keyword first, so "Red" and "RED" match. Both tables are searched, so read-only
// spellings such as "grey" count as names too.
bool isColorName(std::string_view keyword) {
    const std::string k = lowerAscii(keyword);
    auto named = [&k](const TNamedColor& c) { return k == c.name; };
    return std::any_of(std::begin(namedColors), std::end(namedColors), named) ||
           std::any_of(std::begin(otherColorNames), std::end(otherColorNames), named);
}

// The tables hold 0xRRGGBB, but a TColor keeps red in its low byte, so "red" (0xFF0000) comes back
// as 0x0000FF after swapRedBlue. An unknown keyword gives 0, the same as black, which is why
// readColor calls isColorName first.
TColor namedColor(std::string_view keyword) {
    const std::string k = lowerAscii(keyword);
    for (const auto* table : {namedColors, otherColorNames})
        for (const TNamedColor* c = table; c != table + (table == namedColors ? 140 : 8); ++c)
            if (k == c->name) return swapRedBlue(c->rgb);
    return 0;
}

namespace {

// One component of a functional colour: a number with its unit ("", "%", "deg", ...), or "none".
struct Tcomponent {
    // The number exactly as written, before any scaling. A "none" component leaves it 0 with an
    // empty unit.
    double v = 0;
    std::string unit;
};

// The components of "name(a b c / d)" or "name(a, b, c, d)"; empty when not readable.
std::vector<Tcomponent> components(std::string_view args) {
    // Spaces, commas and slashes all separate words, so "1 2 3 / 0.5" and "1,2,3,0.5" both give
    // four components. The caller tells the two syntaxes apart by looking for a comma itself.
    std::vector<Tcomponent> out;
    size_t i = 0;
    auto skip = [&] {
        while (i < args.size() && (args[i] == ' ' || args[i] == ',' || args[i] == '/')) ++i;
    };
    for (skip(); i < args.size(); skip()) {
        size_t end = i;
        while (end < args.size() && args[end] != ' ' && args[end] != ',' && args[end] != '/') ++end;
        const std::string_view word = args.substr(i, end - i);
        i = end;
        Tcomponent c;
        if (word == "none") {
            out.push_back(c);
            continue;
        }
        // The numeric prefix is an optional sign, then digits and dots, then an exponent only when
        // "e" is followed by a digit or sign. So "1e3" is the number 1000, while "1em" is 1 with
        // unit "em".
        size_t n = 0;
        if (n < word.size() && (word[n] == '+' || word[n] == '-')) ++n;
        while (n < word.size() && ((word[n] >= '0' && word[n] <= '9') || word[n] == '.')) ++n;
        if (n < word.size() && word[n] == 'e' && n + 1 < word.size() && (std::isdigit((unsigned char)word[n + 1]) || word[n + 1] == '-' || word[n + 1] == '+')) {
            n += 2;
            while (n < word.size() && std::isdigit((unsigned char)word[n])) ++n;
        }
        // A leading "+" is dropped because from_chars does not accept it; a "-" stays in the
        // number.
        const std::string number(word.substr(word[0] == '+' ? 1 : 0, n - (word[0] == '+' ? 1 : 0)));
        const char* first = number.data();
        const auto r = std::from_chars(first, number.data() + number.size(), c.v);
        // The whole list fails when any word has no readable number, when a prefix such as "1.2.3"
        // is not read to its end, or when the value is not finite. "50%" reads, while "red" or
        // "%5" makes components return empty.
        if (number.empty() || r.ec != std::errc() || r.ptr != number.data() + number.size() || !std::isfinite(c.v))
            return {};
        // Everything after the numeric prefix, such as "deg" of "120deg" or "%" of "50%". Units
        // are not checked here; the reader of each component rejects the ones it cannot use.
        c.unit = std::string(word.substr(n));
        out.push_back(std::move(c));
    }
    return out;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Transparency in the high byte (0: opaque, as every colour without alpha), so that a
// colour with alpha keeps it through the model and is written back with it.
TColor withAlpha(TColor c, double alpha) {
    // Alpha is clamped, rounded to a byte and inverted. Alpha 1 gives t 0 (opaque); alpha 0.5
    // gives floor(127.5 + 0.5) = 128, so t = 127; alpha 0 gives 255. The OR needs c's high byte to
    // be zero, as it is in fromUnit's results.
    const uint32_t t = 255 - uint32_t(std::floor(clamp01(alpha) * 255 + 0.5));
    const TColor r = c | t << 24;
    // If the combined value happens to equal clNone, a transparency of 0x20 is used instead, so
    // the colour still reads as a colour.
    return r == clNone ? c | 0x20u << 24 : r;  // the one value that would read as no colour
}

// The alpha of a functional colour's fourth component: a number 0..1 or a percentage.
double alphaOf(const std::vector<Tcomponent>& c) {
    // With three components the colour is opaque. A "none" alpha has value 0 and no unit, so it
    // reads as alpha 0.
    if (c.size() < 4) return 1;
    return c[3].unit == "%" ? c[3].v / 100 : c[3].v;
}

// Channels 0..1 (outside the sRGB gamut clipped) as a TColor.
TColor fromUnit(double r, double g, double b) {
    // Each channel is clamped to 0..1 and rounded to 0..255, so 0.5 gives floor(127.5 + 0.5) =
    // 128. Red goes in the low byte and blue in the third, the order swapRedBlue and colorToText
    // expect.
    auto byte = [](double v) { return uint32_t(std::floor(clamp01(v) * 255 + 0.5)); };
    return byte(r) | byte(g) << 8 | byte(b) << 16;
}

// A channel of rgb(): a number 0..255 or a percentage.
double rgbChannel(const Tcomponent& c) { return c.unit == "%" ? c.v / 100 : c.v / 255; }

// The hue in degrees, from a bare number or a deg, rad, grad or turn unit: "0.5turn" is 180 and
// "100grad" is 90. Any other unit, "%" included, makes the colour unreadable.
std::optional<double> degrees(const Tcomponent& c) {
    if (c.unit.empty() || c.unit == "deg") return c.v;
    if (c.unit == "rad") return c.v * 180 / M_PI;
    if (c.unit == "grad") return c.v * 0.9;
    if (c.unit == "turn") return c.v * 360;
    return std::nullopt;
}

// A percentage, or a bare number of the newer syntax meaning the same.
double fraction(const Tcomponent& c, double full = 100) { return c.v / full; }

// Writes r, g and b in 0..1 into rgb. The hue is first wrapped into 0..360, so -30 becomes 330.
// Worked example, hue 120, sat 1, light 0.5: a = 0.5, and k is 4, 0 and 8 for red, green and blue,
// giving 0, 1 and 0, pure green.
void hslToRgb(double hue, double sat, double light, double rgb[3]) {
    hue = std::fmod(hue, 360);
    if (hue < 0) hue += 360;
    sat = clamp01(sat);
    light = clamp01(light);
    const int ns[3] = {0, 8, 4};
    for (int i = 0; i < 3; ++i) {
        const double k = std::fmod(ns[i] + hue / 30, 12);
        const double a = sat * std::min(light, 1 - light);
        rgb[i] = light - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    }
}

// The sRGB transfer from linear light to an encoded value. It works on the magnitude and puts the
// sign back, so a negative out-of-gamut value stays negative until fromUnit clamps it to 0.
double gammaEncode(double v) {
    const double a = std::abs(v);
    const double e = a > 0.0031308 ? 1.055 * std::pow(a, 1 / 2.4) - 0.055 : 12.92 * a;
    return v < 0 ? -e : e;
}

// The inverse of gammaEncode, with the same handling of the sign.
double gammaDecode(double v) {
    const double a = std::abs(v);
    const double d = a > 0.04045 ? std::pow((a + 0.055) / 1.055, 2.4) : a / 12.92;
    return v < 0 ? -d : d;
}

TColor fromLinear(const double l[3]) { return fromUnit(gammaEncode(l[0]), gammaEncode(l[1]), gammaEncode(l[2])); }

// A row-major 3x3 matrix times a vector. out must be a different array from in, because out[0] is
// written before in is read for the next row.
void multiply(const double m[9], const double in[3], double out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * in[0] + m[3 * r + 1] * in[1] + m[3 * r + 2] * in[2];
}

const double xyzD65ToLinear[9] = {3.2409699419045226,  -1.537383177570094,   -0.4986107602930034,
                                  -0.9692436362808796, 1.8759675015077202,   0.04155505740717559,
                                  0.05563007969699366, -0.20397695888897652, 1.0569715142428786};
const double d50ToD65[9] = {0.955473421488075,    -0.02309845494876471, 0.06325924320057072,
                            -0.0283697093338637, 1.0099953980813041,   0.021041441191917323,
                            0.012314014864481998, -0.020507649298898964, 1.330365926242124};

// XYZ relative to D65 is turned into linear sRGB by the matrix, then gamma-encoded and packed.
TColor fromXyzD65(const double xyz[3]) {
    double l[3];
    multiply(xyzD65ToLinear, xyz, l);
    return fromLinear(l);
}

// XYZ relative to D50 is first adapted to D65 with d50ToD65, then takes the D65 path. The xyz-d50
// space and every lab() and lch() colour go this way.
TColor fromXyzD50(const double xyz[3]) {
    double d65[3];
    multiply(d50ToD65, xyz, d65);
    return fromXyzD65(d65);
}

// f1 comes from L; f0 adds a/500 to it and f2 subtracts b/200. x and z use the cube of their f
// when that cube is above e, and the linear form below it. For L 100 and a = b = 0, every f is 1
// and y = 1, and x and z become the two scale factors on the xyz line.
TColor fromLab(double L, double a, double b) {
    constexpr double k = 24389.0 / 27, e = 216.0 / 24389;
    const double f1 = (L + 16) / 116, f0 = a / 500 + f1, f2 = f1 - b / 200;
    const double x = std::pow(f0, 3) > e ? std::pow(f0, 3) : (116 * f0 - 16) / k;
    const double y = L > k * e ? std::pow((L + 16) / 116, 3) : L / k;
    const double z = std::pow(f2, 3) > e ? std::pow(f2, 3) : (116 * f2 - 16) / k;
    const double xyz[3] = {x * 0.3457 / 0.3585, y, z * (1 - 0.3457 - 0.3585) / 0.3585};
    return fromXyzD50(xyz);
}

// a and b shift L into l_, m_ and s_, which are cubed and then multiplied by toLinear. Each row of
// toLinear sums to 1, so oklab(1 0 0) gives white and oklab(0 0 0) gives black.
TColor fromOklab(double L, double a, double b) {
    const double l_ = L + 0.3963377773761749 * a + 0.2158037573099136 * b;
    const double m_ = L - 0.1055613458156586 * a - 0.0638541728258133 * b;
    const double s_ = L - 0.0894841775298119 * a - 1.2914855480194092 * b;
    const double lms[3] = {l_ * l_ * l_, m_ * m_ * m_, s_ * s_ * s_};
    const double toLinear[9] = {4.0767416360759583,  -3.3077115392580629, 0.2309699031821043,
                                -1.2684379732850315, 2.6097573492876882,  -0.3413193760026570,
                                -0.0041960761386756, -0.7034186179359362, 1.7076146940746117};
    double l[3];
    multiply(toLinear, lms, l);
    return fromLinear(l);
}

// color(space c1 c2 c3): the predefined spaces.
std::optional<TColor> fromSpace(std::string_view space, const double c[3]) {
    // c arrives with percentages already divided by 100. srgb is packed directly and srgb-linear
    // is only gamma-encoded. "xyz" is read as xyz-d65. display-p3 is decoded to linear, moved to
    // XYZ D65 and then takes the xyz path. An unknown space gives no colour.
    if (space == "srgb") return fromUnit(c[0], c[1], c[2]);
    if (space == "srgb-linear") return fromLinear(c);
    if (space == "xyz" || space == "xyz-d65") return fromXyzD65(c);
    if (space == "xyz-d50") return fromXyzD50(c);
    if (space == "display-p3") {
        const double toXyz[9] = {0.4865709486482162, 0.26566769316909306, 0.1982172852343625,
                                 0.2289745640697488, 0.6917385218365064,  0.079286914093745,
                                 0.0,                0.04511338185890264, 1.043944368900976};
        const double lin[3] = {gammaDecode(c[0]), gammaDecode(c[1]), gammaDecode(c[2])};
        double xyz[3];
        multiply(toXyz, lin, xyz);
        return fromXyzD65(xyz);
    }
    return std::nullopt;
}

// The older comma syntax of rgb() and hsl(): all channels numbers or all percentages,
// saturation and lightness percentages; a browser ignores anything else.
bool legacyValid(std::string_view name, const std::vector<Tcomponent>& c) {
    // In rgb() the three channels must share one unit, and that unit must be none or "%":
    // "rgb(255, 0, 0)" and "rgb(100%, 0%, 0%)" pass, "rgb(255, 0%, 0)" fails. Any other function
    // written with commas (hwb, lab, ...) is refused.
    if (name == "rgb" || name == "rgba") return c[0].unit == c[1].unit && c[1].unit == c[2].unit && (c[0].unit.empty() || c[0].unit == "%");
    if (name == "hsl" || name == "hsla") return c[1].unit == "%" && c[2].unit == "%";
    return false;
}

// Returns the opaque colour of a functional form; readColor adds the alpha. c must hold three or
// four components, and commas says whether the text used the comma syntax.
std::optional<TColor> functional(std::string_view name, std::vector<Tcomponent> c, bool commas) {
    if (name == "color") return std::nullopt;  // read with its space, below
    if (c.size() < 3 || c.size() > 4) return std::nullopt;
    if (commas && !legacyValid(name, c)) return std::nullopt;
    const double pi = M_PI;
    // Numbers are divided by 255 and percentages by 100 before packing, so "rgb(255 50% 0)" gives
    // 255, 128, 0.
    if (name == "rgb" || name == "rgba") return fromUnit(rgbChannel(c[0]), rgbChannel(c[1]), rgbChannel(c[2]));
    if (name == "hsl" || name == "hsla" || name == "hwb") {
        const std::optional<double> h = degrees(c[0]);
        if (!h) return std::nullopt;
        double rgb[3];
        if (name != "hwb") {
            // fraction divides by 100 whether or not "%" was written, so "hsl(120 50 50)" reads
            // like "hsl(120 50% 50%)".
            hslToRgb(*h, fraction(c[1]), fraction(c[2]), rgb);
            return fromUnit(rgb[0], rgb[1], rgb[2]);
        }
        const double w = clamp01(fraction(c[1])), b = clamp01(fraction(c[2]));
        // When whiteness plus blackness reaches 1, the hue is ignored and every channel is
        // w/(w+b): hwb(0 60% 60%) gives 0.5, packed as 128.
        if (w + b >= 1) return fromUnit(w / (w + b), w / (w + b), w / (w + b));
        // Otherwise the pure hue (full saturation, half lightness) is scaled by 1 - w - b and then
        // raised by w.
        hslToRgb(*h, 1, 0.5, rgb);
        return fromUnit(rgb[0] * (1 - w - b) + w, rgb[1] * (1 - w - b) + w, rgb[2] * (1 - w - b) + w);
    }
    // Percentages of lab and lch: 100% is 100 for L, 125 for a, b and C; of oklab and oklch: 1 and 0.4.
    const bool ok = name == "oklab" || name == "oklch";
    const double fullL = ok ? 1 : 100, fullAb = ok ? 0.4 : 125;
    // Percentages are scaled by the full values. lab(50% ...) has L 50 and oklab(50% ...) has L
    // 0.5; an a of 40% is 50 in lab and 0.16 in oklab. Each branch below clamps a negative L to 0.
    const double L = c[0].unit == "%" ? c[0].v / 100 * fullL : c[0].v;
    auto ab = [&](const Tcomponent& x) { return x.unit == "%" ? x.v / 100 * fullAb : x.v; };
    if (name == "lab") return fromLab(std::max(L, 0.0), ab(c[1]), ab(c[2]));
    if (name == "oklab") return fromOklab(std::max(L, 0.0), ab(c[1]), ab(c[2]));
    if (name == "lch" || name == "oklch") {
        const std::optional<double> h = degrees(c[2]);
        if (!h) return std::nullopt;
        // Chroma below 0 becomes 0, and the hue turns chroma into a and b through cos and sin:
        // lch(50 40 90) has a near 0 and b 40.
        const double C = std::max(ab(c[1]), 0.0);
        const double a = C * std::cos(*h * pi / 180), b = C * std::sin(*h * pi / 180);
        return ok ? fromOklab(std::max(L, 0.0), a, b) : fromLab(std::max(L, 0.0), a, b);
    }
    return std::nullopt;
}

// #rgb, #rgba, #rrggbb and #rrggbbaa.
std::optional<TColor> hexColor(std::string_view h) {
    // h is the text after "#"; only 3, 4, 6 or 8 digits are accepted. Alpha starts at 255, so
    // forms without an alpha digit stay opaque.
    if (h.size() != 3 && h.size() != 4 && h.size() != 6 && h.size() != 8) return std::nullopt;
    uint32_t v[4] = {0, 0, 0, 255};
    const bool shortForm = h.size() <= 4;
    const size_t channels = h.size() == 4 || h.size() == 8 ? 4 : 3;
    for (size_t i = 0; i < channels; ++i) {
        // The short form has one digit per channel, multiplied by 17 below, so "f" becomes 255 and
        // "8" becomes 136. The long form takes two digits per channel.
        const std::string_view digits = shortForm ? h.substr(i, 1) : h.substr(2 * i, 2);
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v[i], 16);
        // Any character that is not a hex digit refuses the whole colour.
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
        if (shortForm) v[i] *= 17;
    }
    // For "#ff000080", alpha is 128/255, and withAlpha stores transparency 127.
    return withAlpha(v[0] | v[1] << 8 | v[2] << 16, v[3] / 255.0);
}

}  // namespace

// The text is trimmed and lowercased first, so keywords and function names match in any case. The
// checks run in order: "transparent", then "#" hex, then a bare keyword, then "name(...)".
std::optional<TColor> readColor(std::string_view text) {
    const std::string s = lowerAscii(trimView(text));
    if (s == "transparent") return clNone;
    if (!s.empty() && s[0] == '#') return hexColor(std::string_view(s).substr(1));
    const size_t open = s.find('(');
    if (open == std::string::npos) {
        if (isColorName(s)) return namedColor(s);
        return std::nullopt;
    }
    // A functional form must end with ")" as the text's last character. The name before "(" is
    // trimmed.
    if (s.back() != ')') return std::nullopt;
    const std::string name = std::string(trimView(std::string_view(s).substr(0, open)));
    std::string_view args = std::string_view(s).substr(open + 1, s.size() - open - 2);
    // In color() the first word is the space and the rest are three or four components.
    // Percentages are divided by 100, other numbers are used as they are, and units other than "%"
    // are ignored. "color(srgb 1 0 0 / 50%)" gives red with transparency 127.
    if (name == "color") {
        args = trimView(args);
        const size_t sp = args.find(' ');
        if (sp == std::string_view::npos) return std::nullopt;
        const auto c = components(args.substr(sp + 1));
        if (c.size() < 3 || c.size() > 4) return std::nullopt;
        const double v[3] = {c[0].unit == "%" ? c[0].v / 100 : c[0].v, c[1].unit == "%" ? c[1].v / 100 : c[1].v,
                             c[2].unit == "%" ? c[2].v / 100 : c[2].v};
        const std::optional<TColor> opaque = fromSpace(args.substr(0, sp), v);
        return opaque ? std::optional<TColor>(withAlpha(*opaque, alphaOf(c))) : std::nullopt;
    }
    const std::vector<Tcomponent> c = components(args);
    // A comma anywhere inside the parentheses switches to the legacy rules: "rgba(255, 0, 0, 0.5)"
    // uses them, while "rgb(255 0 0 / 0.5)" does not.
    const std::optional<TColor> opaque = functional(name, c, args.find(',') != std::string_view::npos);
    return opaque ? std::optional<TColor>(withAlpha(*opaque, alphaOf(c))) : std::nullopt;
}
