// Lengths, units, borders and colours in their text forms. Numbers always use ".".
#include <charconv>
#include <cmath>
#include <cstdio>

#include "uxml.h"
#include "uxml_colors.h"

// Writes v with exactly `decimals` digits after the point; to_chars ignores the locale, so the
// point is always ".". The text is left-padded with spaces to minWidth, and is "0" if the
// conversion fails. 12.5 with 3 decimals gives "12.500".
std::string formatFixed(double v, int decimals, int minWidth) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s = r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
    if (int(s.size()) < minWidth) s.insert(0, size_t(minWidth) - s.size(), ' ');
    return s;
}

bool parseDecimal(std::string_view s, double& out) {
    // Only "-", digits and one "." reach here; from_chars rejects "-", "." and "1.2.3".
    if (s.empty()) return false;
    std::string t(s);
    // A leading point gets a zero in front: ".5" becomes "0.5" and "-.5" becomes "-0.5".
    if (t[0] == '.' || (t.size() > 1 && t[0] == '-' && t[1] == '.')) t.insert(t[0] == '-' ? 1 : 0, "0");
    double v;
    // Fixed format, so an exponent is not read. Unread trailing text or a non-finite value returns
    // false and leaves out unchanged.
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

TUnitType unitFromText(std::string_view s) {
    if (s == "in" || s == "inch") return ut_inch;
    if (s == "em") return ut_em;
    if (s == "cm") return ut_cm;
    if (s == "mm") return ut_mm;
    if (s == "q") return ut_q;
    if (s == "pc") return ut_pc;
    if (s == "dot600") return ut_dot600;
    // Text with no unit counts as pixels, and "inch" is read as well as "in". Anything
    // unrecognised gives ut_unknown.
    if (s == "px" || s.empty()) return ut_px;
    if (s == "pt") return ut_pt;
    if (s == "%") return ut_percent;
    return ut_unknown;
}

static const char* unitSuffix(TUnitType u) {
    switch (u) {
    case ut_reserved: return "";
    case ut_pt: return "pt";
    case ut_em: return "em";
    case ut_px: return "px";
    case ut_inch: return "in";
    case ut_cm: return "cm";
    case ut_mm: return "mm";
    case ut_q: return "q";
    case ut_pc: return "pc";
    case ut_percent: return "%";
    default: return "unknown";
    }
}

// 12 pt gives "12.000pt". The width 2 never pads, since three decimals always give at least five
// characters.
std::string dimensionToText(const TDimension& d) { return formatFixed(d.v, 3, 2) + unitSuffix(d.u); }

// d.u starts as px and an optional leading "/" is skipped. If the number is unreadable, d.v keeps
// its old value. Letters or "%" after the number set the unit: "1.5EM" gives 1.5 em, "12" stays
// px, "3xy" gets ut_unknown.
void textToDimension(std::string_view s, TDimension& d) {
    d.u = ut_px;
    std::string t = lowerAscii(s);
    std::string_view r(t);
    if (!r.empty() && r[0] == '/') r.remove_prefix(1);
    size_t n = 0;
    while (n < r.size() && (r[n] == '-' || r[n] == '.' || (r[n] >= '0' && r[n] <= '9'))) ++n;
    double v;
    if (parseDecimal(r.substr(0, n), v)) d.v = v;
    size_t u = n;
    while (u < r.size() && (r[u] == '%' || (r[u] >= 'a' && r[u] <= 'z'))) ++u;
    if (u > n) d.u = unitFromText(r.substr(n, u - n));
}

// Every conversion goes through inches: 12pt is 12/72 = 1/6 in, which is 16 px. Percent is
// relative to emInches, so 100% equals 1em. An unknown source or target unit gives 0, and ut_96dpi
// is accepted only as a target, where it is the same as px.
double convertDimension(const TDimension& d, TUnitType target) {
    double in;
    switch (d.u) {
    case ut_pt: in = d.v / 72; break;
    case ut_em: in = d.v * emInches; break;
    case ut_px: in = d.v / 96; break;
    case ut_inch: in = d.v; break;
    case ut_cm: in = d.v / 2.54; break;
    case ut_mm: in = d.v / 25.4; break;
    case ut_q: in = d.v / 101.6; break;
    case ut_pc: in = d.v / 6; break;
    case ut_percent: in = d.v * emInches / 100; break;
    default: return 0;
    }
    switch (target) {
    case ut_pt: return in * 72;
    case ut_em: return in / emInches;
    case ut_px:
    case ut_96dpi: return in * 96;
    case ut_inch: return in;
    case ut_cm: return in * 2.54;
    case ut_mm: return in * 25.4;
    case ut_q: return in * 101.6;
    case ut_pc: return in * 6;
    case ut_percent: return in * 100 / emInches;
    default: return 0;
    }
}

static const char* const borderStyleNames[] = {"none", "hidden", "dotted", "dashed", "solid",
                                               "double", "groove", "ridge", "inset", "outset"};

// Any value past bsOoutset gives "none".
const char* borderStyleName(TborderStyle s) { return s <= bsOoutset ? borderStyleNames[s] : "none"; }

// The match ignores case; text that names no style gives bsNone.
TborderStyle borderStyleFromText(std::string_view s) {
    std::string t = lowerAscii(s);
    for (int k = 0; k <= bsOoutset; ++k)
        if (t == borderStyleNames[k]) return TborderStyle(k);
    return bsNone;
}

std::string borderToText(const TBorder& b) {
    // A border with zero width or style "none" is written "none". Otherwise it is width, style and
    // colour, as in "1.000px solid red".
    if (b.bWidth.v == 0 || std::string_view(borderStyleName(b.bStyle)) == "none") return "none";
    return dimensionToText(b.bWidth) + " " + borderStyleName(b.bStyle) + " " + colorToText(b.bColor);
}

// Swaps bytes 0 and 2 and keeps byte 1; byte 3 is dropped.
uint32_t swapRedBlue(uint32_t x) { return ((x >> 16) & 0xFF) | (x & 0xFF00) | ((x & 0xFF) << 16); }

TColor colorFromText(std::string_view s) {
    if (const std::optional<TColor> c = readColor(s)) return *c;
    // Text that is no colour gives clNone if it contains "none", and 0 otherwise.
    return s.find("none") != std::string_view::npos ? clNone : 0;
}

std::string colorToText(TColor col) {
    if (col == clNone) return "none";
    // A colour with transparency is written as #RRGGBBAA, with red taken from the low byte and
    // alpha equal to 255 minus the high byte.
    if (col >> 24) {  // with alpha: the form a browser reads with it
        char buf[10];
        snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", col & 0xFF, (col >> 8) & 0xFF, (col >> 16) & 0xFF, 255 - (col >> 24));
        return buf;
    }
    uint32_t rgb = swapRedBlue(col);
    // Only namedColors is searched and the first match wins. So 0x00FFFF is written "aqua", never
    // "cyan", and the read-only spellings never appear.
    for (const TNamedColor& c : namedColors)
        if (c.rgb == rgb) return c.name;
    char buf[8];
    snprintf(buf, sizeof buf, "#%02X%02X%02X", col & 0xFF, (col >> 8) & 0xFF, (col >> 16) & 0xFF);
    return buf;
}
