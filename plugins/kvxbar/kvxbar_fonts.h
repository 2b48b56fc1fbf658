// The plug-in's barcode fonts: read from their description, written as UFF text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The glyphs for one module size: every pattern of `cols` x `rows` modules.
struct TGlyphFamily {
    int size = 0;
    int cols = 0;
    int rows = 0;
    int firstCode = 0;
    int count() const { return 1 << (cols * rows); }
    bool dark(int pattern, int row, int col) const { return (pattern >> (cols * rows - 1 - row * cols - col)) & 1; }
};

struct TBarFont {
    std::string name;
    int box = 0;
    std::vector<TGlyphFamily> families;
    // The largest size not above `size`; the smallest when all are larger.
    const TGlyphFamily& familyFor(int size) const;
};

// Throws std::runtime_error naming the line of a description it cannot use.
std::vector<TBarFont> parseFontDescription(std::string_view text);
// The fonts the plug-in was built with (fonts.txt).
const std::vector<TBarFont>& builtinFonts();
const TBarFont* findFont(std::string_view name);
// The font as its <NAME>.UFF member: a "BOX: " line, then per glyph a "CHAR" line and its "I" rows.
std::string uffText(const TBarFont& font);
