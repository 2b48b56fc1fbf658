// KVXBAR.D32: computes a symbol with libzint and writes its module matrix as
// slices of font characters (see fonts.txt for the glyphs).
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kvxbar.h"
#include "kvxbar_fonts.h"

// C linkage and default visibility let the host find the entry points by their plain names even in
// a build that hides other symbols.
#define KVX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The older entry has no slice limit of its caller; it keeps to what callers allow.
constexpr int32_t legacySlices = 100;

// The quiet zones are light modules that moduleRows adds around the matrix unless option 0 turns
// them off; the linear codes get none above or below.
struct TSymbology {
    const char* name;
    int zint;
    int quietLeft, quietRight, quietY;  // in modules
};

// symbologyNamed compares names exactly, so "qrcd" is refused; EAN13 is encoded as zint's EANX.
const TSymbology symbologies[] = {
    {"QRCD", BARCODE_QRCODE, 4, 4, 4},       {"DATAMATRIX", BARCODE_DATAMATRIX, 1, 1, 1},
    {"AZTEC", BARCODE_AZTEC, 1, 1, 1},       {"PDF417", BARCODE_PDF417, 2, 2, 2},
    {"CODE128", BARCODE_CODE128, 10, 10, 0}, {"EAN13", BARCODE_EANX, 11, 7, 0},
};

// Option numbers, as the README lists them.
enum : unsigned {
    optNoQuietZone = 0,
    optQrEccL = 1,  // 1..4: L, M, Q, H
    optGs1 = 5,
    optBytes = 6,
    optDmSquare = 7,
    optDmRectExt = 8,
    optAztecEcc = 9,    // 9..12: 10 %, 23 %, 36 %, 50 %
    optPdfEcc = 13,     // 13..21: levels 0..8
    // 32 itself is no option: 33 means 1 pixel and 44 means 12.
    optModuleSize = 32,  // 33..44: 1..12 pixels
    // 100 itself is no option: 101 means 1 module and 255 means 155.
    optBarHeight = 100   // 101..255: bars 1..155 modules high
};

constexpr int barHeights = 155;

// Every number the plug-in has a meaning for; a misspelt option must not pass unnoticed.
bool knownOption(unsigned n) {
    // This accepts 0 to 21, 33 to 44, and anything above 100; the options 22 to 32 and 45 to 100
    // are refused.
    return n <= optPdfEcc + 8 || (n > optModuleSize && n <= optModuleSize + 12) || n > optBarHeight;
}

struct TSettings {
    bool quiet = true;
    bool gs1 = false;
    bool bytes = false;
    int qrEcc = 2;
    int aztecEcc = 0;
    int pdfEcc = -1;
    int dmShape = 0;
    int moduleSize = 4;
    int barHeight = 0;  // in modules; 0: zint's own
};

class TRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Of a group of alternatives the highest number given wins.
int highest(const tbc_options& o, unsigned first, int count, int none) {
    // This returns the offset of the highest option given, or `none`. For example, options 2 and 4
    // give 3, so qrEcc becomes 4.
    int found = none;
    for (int i = 0; i < count; ++i)
        if (tbc_has(o, first + unsigned(i))) found = i;
    return found;
}

TSettings readOptions(const tbc_options& o) {
    // Every number is checked before any is read, so one unknown option refuses the whole call.
    for (unsigned n = 0; n < 256; ++n)
        if (tbc_has(o, n) && !knownOption(n))
            throw TRefused("Option " + std::to_string(n) + " is not known (see the options of KVXBAR.D32)");
    TSettings s;
    s.quiet = !tbc_has(o, optNoQuietZone);
    s.gs1 = tbc_has(o, optGs1);
    s.bytes = tbc_has(o, optBytes);
    // With no QR option, none=1 plus 1 gives the default level 2.
    s.qrEcc = highest(o, optQrEccL, 4, 1) + 1;
    s.aztecEcc = highest(o, optAztecEcc, 4, -1) + 1;
    s.pdfEcc = highest(o, optPdfEcc, 9, -1);
    // When both are given, the rectangular-extension choice wins over square.
    s.dmShape = tbc_has(o, optDmRectExt) ? DM_DMRE : tbc_has(o, optDmSquare) ? DM_SQUARE : 0;
    // With no size option, 3+1 gives 4 pixels; option 36 gives offset 3, so 4 as well.
    s.moduleSize = highest(o, optModuleSize + 1, 12, 3) + 1;
    // Option 101 gives offset 0, so a height of 1; with none, -1+1 leaves 0 and zint's own height
    // is used.
    s.barHeight = highest(o, optBarHeight + 1, barHeights, -1) + 1;
    return s;
}

const TSymbology& symbologyNamed(std::string_view name) {
    for (const auto& s : symbologies)
        if (name == s.name) return s;
    throw TRefused("Unknown barcode \"" + std::string(name) + "\" (QRCD, CODE128, EAN13, DATAMATRIX, PDF417, AZTEC)");
}

bool isUtf8(std::string_view t) {
    for (size_t i = 0; i < t.size();) {
        unsigned char c = t[i];
        int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // Only byte shapes are checked. A lead byte without room for all its continuation bytes,
        // such as 0xC3 at the end, fails.
        if (n < 0 || i + size_t(n) >= t.size()) return false;
        for (int k = 1; k <= n; ++k)
            if ((t[i + k] & 0xC0) != 0x80) return false;
        i += size_t(n) + 1;
    }
    return true;
}

bool ascii(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return (unsigned char)c < 0x80; });
}

void setInputMode(zint_symbol& z, const TSettings& s, std::string_view text) {
    // GS1 takes precedence over byte mode, and CODE128 becomes GS1-128 for it. Text that is not
    // UTF-8 is sent as raw bytes.
    if (s.gs1) {
        z.input_mode = GS1_MODE;
        if (z.symbology == BARCODE_CODE128) z.symbology = BARCODE_GS1_128;
    } else if (s.bytes || !isUtf8(text)) {
        z.input_mode = DATA_MODE;
    } else {
        z.input_mode = UNICODE_MODE;
        // Marked as UTF-8 so that readers give back the very text.
        if (!ascii(text) && ZBarcode_Cap(z.symbology, ZINT_CAP_ECI)) z.eci = 26;
    }
}

// zint pads a shorter number with zeros in front: 11 digits would scan as another product.
void checkText(const TSymbology& sym, std::string_view text) {
    // Only EAN13 is checked here; other symbologies leave validation to zint.
    if (sym.zint != BARCODE_EANX) return;
    bool digits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || text.size() < 12 || text.size() > 13)
        throw TRefused("EAN13 takes 12 digits (13 with the check digit), not \"" + std::string(text) + "\"");
}

void setSymbolOptions(zint_symbol& z, const TSettings& s) {
    bool bars = z.symbology == BARCODE_CODE128 || z.symbology == BARCODE_GS1_128 || z.symbology == BARCODE_EANX;
    // Heights are refused for 2D symbols rather than silently ignored.
    if (s.barHeight > 0 && !bars) throw TRefused("A bar height (options 101 to 255) is for CODE128 and EAN13");
    if (s.barHeight > 0) z.height = float(s.barHeight);
    switch (z.symbology) {
        case BARCODE_QRCODE: z.option_1 = s.qrEcc; break;
        // An Aztec level of 0 (none given) is passed as -1, not 0.
        case BARCODE_AZTEC: z.option_1 = s.aztecEcc > 0 ? s.aztecEcc : -1; break;
        case BARCODE_PDF417: z.option_1 = s.pdfEcc; break;
        case BARCODE_DATAMATRIX: z.option_3 = s.dmShape; break;
        default: break;
    }
}

using TSymbol = std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)>;

TSymbol encodeSymbol(const TSymbology& sym, const TSettings& s, std::string_view text) {
    TSymbol z(ZBarcode_Create(), ZBarcode_Delete);
    if (!z) throw TRefused("Out of memory");
    z->symbology = sym.zint;
    // The order matters: setInputMode may turn CODE128 into GS1_128, which setSymbolOptions must
    // see to allow a bar height.
    checkText(sym, text);
    setInputMode(*z, s, text);
    setSymbolOptions(*z, s);
    int rc = ZBarcode_Encode(z.get(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    // Return codes below ZINT_ERROR are warnings and the symbol is kept.
    if (rc >= ZINT_ERROR) {
        std::string why = z->errtxt;
        // A leading "Error NNN: " is cut, so "Error 123: Invalid data" becomes "Invalid data".
        if (why.rfind("Error ", 0) == 0 && why.find(": ") != std::string::npos) why = why.substr(why.find(": ") + 2);
        throw TRefused(std::string(sym.name) + " cannot encode this text: " + why);
    }
    return z;
}

using TRow = std::vector<uint8_t>;  // one module row, 1 = dark

// Zint's rows by their heights in modules; rows of height 0 share what the fixed ones leave.
std::vector<int> rowHeights(const zint_symbol& z) {
    float fixed = 0;
    int shared = 0;
    for (int y = 0; y < z.rows; ++y) {
        if (z.row_height[y] > 0) fixed += z.row_height[y];
        else ++shared;
    }
    // For example, a height of 50 with one row of height 0 gives that row 50 modules; each shared
    // row is at least 1.
    float each = shared ? std::max(1.0f, (z.height - fixed) / float(shared)) : 1.0f;
    std::vector<int> h;
    for (int y = 0; y < z.rows; ++y) h.push_back(std::max(1, int(std::lround(z.row_height[y] > 0 ? z.row_height[y] : each))));
    return h;
}

std::vector<TRow> moduleRows(const zint_symbol& z, const TSymbology& sym, bool quiet) {
    int left = quiet ? sym.quietLeft : 0, right = quiet ? sym.quietRight : 0, qy = quiet ? sym.quietY : 0;
    int width = left + z.width + right;
    std::vector<TRow> rows(size_t(qy), TRow(size_t(width), 0));
    auto heights = rowHeights(z);
    for (int y = 0; y < z.rows; ++y) {
        TRow row(size_t(width), 0);
        // Zint stores each row's modules as bits, least significant first: module x is bit x&7 of
        // byte x>>3.
        for (int x = 0; x < z.width; ++x) row[size_t(left + x)] = (z.encoded_data[y][x >> 3] >> (x & 7)) & 1;
        // Each zint row is repeated to its height, so every entry of the result is one module
        // high.
        rows.insert(rows.end(), size_t(heights[size_t(y)]), row);
    }
    rows.insert(rows.end(), size_t(qy), TRow(size_t(width), 0));
    return rows;
}

// The glyph codes of `f.rows` module rows starting at `top`; rows past the end are light.
std::string glyphRow(const std::vector<TRow>& rows, size_t top, const TGlyphFamily& f) {
    // Modules are read row by row, the first becoming the highest bit. With 2×2 glyphs, dark-light
    // over light-dark gives 1001, which is firstCode+9.
    size_t width = rows.front().size();
    std::string text;
    for (size_t x = 0; x < width; x += size_t(f.cols)) {
        int pattern = 0;
        for (int r = 0; r < f.rows; ++r)
            for (int c = 0; c < f.cols; ++c) {
                size_t y = top + size_t(r), col = x + size_t(c);
                pattern = pattern << 1 | (y < rows.size() && col < width && rows[y][col]);
            }
        text += char(f.firstCode + pattern);
    }
    return text;
}

void setShort(tbc_shortstring& s, std::string_view text, size_t capacity = 255) {
    // The length is one byte, so text is cut to 255 bytes and to the caller's capacity.
    size_t n = std::min({text.size(), capacity, size_t(255)});
    s.length = uint8_t(n);
    memcpy(s.text, text.data(), n);
}

void compose(const std::vector<TRow>& rows, const TBarFont& font, const TGlyphFamily& f, tbc_composition& bc,
             int32_t maxSlices, const char* name) {
    size_t width = rows.front().size();
    // A slice's characters are a short string, so a row may take at most 255 glyphs.
    if ((width + size_t(f.cols) - 1) / size_t(f.cols) > 255)
        throw TRefused(std::string(name) + " symbol is " + std::to_string(width) + " modules wide, at most " +
                       std::to_string(255 * f.cols) + " fit a row");
    std::vector<std::pair<std::string, int>> bands;
    for (size_t top = 0; top < rows.size(); top += size_t(f.rows)) {
        std::string text = glyphRow(rows, top, f);
        // Identical neighbouring glyph rows become one slice with a repeat count, which keeps tall
        // bars within maxSlices.
        if (!bands.empty() && bands.back().first == text) ++bands.back().second;
        else bands.emplace_back(std::move(text), 1);
    }
    // The count is checked before any slice is written, so bc is untouched when refused.
    if (int64_t(bands.size()) > maxSlices)
        throw TRefused(std::string(name) + " symbol needs " + std::to_string(bands.size()) + " slices at module size " +
                       std::to_string(f.size) + ", " + std::to_string(maxSlices) + " allowed: choose a smaller module size");
    bc.slices = int32_t(bands.size());
    for (size_t i = 0; i < bands.size(); ++i) {
        setShort(bc.slice[i].chars, bands[i].first);
        // For example, 3 bands of 2-module rows at size 4 in a font box of 8 repeat 3 times; the
        // division truncates.
        bc.slice[i].repeat = bands[i].second * f.rows * f.size / font.box;
        bc.slice[i].reserved = 0;
    }
}

// Each module as k x k units of a k times finer glyph family.
std::vector<TRow> finer(const std::vector<TRow>& rows, int k) {
    std::vector<TRow> out;
    for (const TRow& row : rows) {
        TRow wide;
        for (uint8_t m : row) wide.insert(wide.end(), size_t(k), m);
        out.insert(out.end(), size_t(k), wide);
    }
    return out;
}

// `x` and `y` light units shared out on both sides (the first half before).
std::vector<TRow> margined(const std::vector<TRow>& rows, int x, int y) {
    // Half of x, rounded down, goes before each row and the rest after; y is split the same way,
    // above and below.
    size_t width = rows.front().size() + size_t(x);
    std::vector<TRow> out(size_t(y / 2), TRow(width, 0));
    for (const TRow& row : rows) {
        TRow r(size_t(x / 2), 0);
        r.insert(r.end(), row.begin(), row.end());
        r.resize(width, 0);
        out.push_back(std::move(r));
    }
    out.insert(out.end(), size_t(y - y / 2), TRow(width, 0));
    return out;
}

// The even number of units that makes `n` a multiple of `step`; -1 when none does.
int evenPadding(size_t n, int step) {
    // For n=22 and step=4, p=2 gives 24. An odd n with an even step never fits, and the result is
    // -1.
    for (int p = 0; p < 2 * step; p += 2)
        if ((n + size_t(p)) % size_t(step) == 0) return p;
    return -1;
}

// Glyphs are several modules wide and high, so a symbol rarely fills whole glyphs: the
// light rest is shared out on both sides, with the glyphs of a finer module size where
// that makes it even. Where nothing does, the odd module goes after the symbol.
void composeCentred(const std::vector<TRow>& rows, const TBarFont& font, int moduleSize, tbc_composition& bc,
                    int32_t maxSlices, const char* name) {
    const TGlyphFamily& native = font.familyFor(moduleSize);
    // Families are tried in the font's order; only those whose size divides the native size can
    // draw each module as k×k units.
    for (const TGlyphFamily& g : font.families) {
        if (native.size % g.size != 0) continue;
        const int k = native.size / g.size;
        const int x = evenPadding(rows.front().size() * size_t(k), g.cols);
        const int y = evenPadding(rows.size() * size_t(k), g.rows);
        if (x < 0 || y < 0) continue;
        try {
            compose(margined(finer(rows, k), x, y), font, g, bc, maxSlices, name);
            return;
        } catch (const TRefused&) {
        }
    }
    // For example, 25 modules with 2-column glyphs give x=1, which margined puts after the symbol.
    const int x = int((size_t(native.cols) - rows.front().size() % size_t(native.cols)) % size_t(native.cols));
    const int y = int((size_t(native.rows) - rows.size() % size_t(native.rows)) % size_t(native.rows));
    compose(margined(rows, x, y), font, native, bc, maxSlices, name);
}

bool encodeInto(std::string_view text, std::string_view name, const tbc_options* options, tbc_composition* bc,
                int32_t maxSlices, tbc_shortstring* error, int32_t errorCapacity) {
    try {
        if (!bc || !options) throw TRefused("KVXBAR.D32 called without a composition or options");
        const TSymbology& sym = symbologyNamed(name);
        const TBarFont* font = findFont(sym.name);
        if (!font) throw TRefused("No font for " + std::string(sym.name));
        TSettings s = readOptions(*options);
        TSymbol z = encodeSymbol(sym, s, text);
        composeCentred(moduleRows(*z, sym, s.quiet), *font, s.moduleSize, *bc,
                       std::clamp<int32_t>(maxSlices, 0, TBC_SLICE_ROOM), sym.name);
        if (error) error->length = 0;
        return true;
    } catch (const std::exception& e) {
        // Every refusal, and any other std::exception, becomes false with its message; a negative
        // capacity keeps the message empty.
        if (error) setShort(*error, e.what(), size_t(std::max<int32_t>(errorCapacity, 0)));
        return false;
    }
}

std::string_view view(const tbc_shortstring* s) { return s ? std::string_view(s->text, s->length) : std::string_view(); }

}  // namespace

#ifndef KVXBAR_LEGACY_ONLY
KVX_EXPORT bool bc_encodeEx(const uint8_t* text, int32_t length, const tbc_shortstring* barcodeName,
                            const tbc_options* options, tbc_composition* bc, int32_t maxSlices,
                            tbc_shortstring* error, int32_t errorCapacity) {
    // A null text or a non-positive length is encoded as empty text.
    std::string_view t = text && length > 0 ? std::string_view(reinterpret_cast<const char*>(text), size_t(length)) : "";
    return encodeInto(t, view(barcodeName), options, bc, maxSlices, error, errorCapacity);
}
#endif

KVX_EXPORT bool bc_encode(const tbc_shortstring* text, const tbc_shortstring* barcodeName, const tbc_options* options,
                          int32_t errorCapacity, tbc_shortstring* error, tbc_composition* bc) {
    // The older entry has no slice limit argument and uses legacySlices.
    return encodeInto(view(text), view(barcodeName), options, bc, legacySlices, error, errorCapacity);
}
