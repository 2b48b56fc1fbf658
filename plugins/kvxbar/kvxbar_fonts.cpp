/*
 * Reads the plug-in's font description into fonts, each with a box height and one glyph family per
 * module size, and writes a font back out as UFF text. Each family takes a run of consecutive byte
 * codes. The codes restart at 0x21 for every font, and a family of C columns and M rows claims
 * 2^(C*M) of them, so the order of the size lines decides which code draws which pattern.
 * builtinFonts parses the built-in description once; findFont and familyFor pick from that result.
 */
#include "kvxbar_fonts.h"

#include <charconv>
#include <cstdio>
#include <sstream>
#include <stdexcept>

extern const char kvxbarFontDescription[];

namespace {

// Only a whole word that parses to a positive int counts: "12" gives 12, while "12x", "0", "-3" or
// an empty word throw with the line number.
int number(std::string_view word, int line) {
    int v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v <= 0)
        throw std::runtime_error("fonts line " + std::to_string(line) + ": \"" + std::string(word) + "\" is no count");
    return v;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// S may be a range "from-to", giving one family per size with the same C and M. A family fits when
// its M rows of size s fill the box exactly, or, with one row, when s is a multiple of the box. At
// most 8 modules keep every pattern within a byte. Example: box 12, "size 6 glyph 2 x 2": 2*6 = 12
// fits, and 16 codes are taken, so code moves from 0x21 to 0x31.
void addSizes(TBarFont& font, const std::vector<std::string>& w, int& code, int line) {
    if (w.size() != 6 || w[2] != "glyph" || w[4] != "x") throw std::runtime_error("fonts line " + std::to_string(line) + ": expected \"size S glyph C x M\"");
    size_t dash = w[1].find('-');
    int from = number(w[1].substr(0, dash), line);
    int to = dash == std::string::npos ? from : number(w[1].substr(dash + 1), line);
    for (int s = from; s <= to; ++s) {
        TGlyphFamily f{s, number(w[3], line), number(w[5], line), code};
        bool shape = f.rows * s == font.box || (f.rows == 1 && s % font.box == 0);
        if (!shape || f.cols * f.rows > 8) throw std::runtime_error("fonts line " + std::to_string(line) + ": glyphs do not fit box " + std::to_string(font.box));
        code += f.count();
        // A last code above 255 cannot be a byte.
        if (code > 256) throw std::runtime_error("fonts line " + std::to_string(line) + ": more glyphs than byte values");
        font.families.push_back(f);
    }
}

}  // namespace

// The first family starts as the best; a family not above `size` replaces it when the best is
// above `size` or smaller than that family. Example: sizes 2, 3, 5 and size 4 give 3. When every
// family is larger, the first one stays.
const TGlyphFamily& TBarFont::familyFor(int size) const {
    const TGlyphFamily* best = &families.front();
    for (const auto& f : families)
        if (f.size <= size && (f.size > best->size || best->size > size)) best = &f;
    return *best;
}

std::vector<TBarFont> parseFontDescription(std::string_view text) {
    std::vector<TBarFont> fonts;
    std::istringstream in{std::string(text)};
    int line = 0, code = 0;
    for (std::string l; std::getline(in, l);) {
        ++line;
        auto w = words(l.substr(0, l.find('#')));
        if (w.empty()) continue;
        if (w[0] == "font" && w.size() == 4 && w[2] == "box") {
            fonts.push_back({w[1], number(w[3], line), {}});
            code = 0x21;
        } else if (w[0] == "size" && !fonts.empty()) {
            addSizes(fonts.back(), w, code, line);
        } else {
            throw std::runtime_error("fonts line " + std::to_string(line) + ": cannot read \"" + l + "\"");
        }
    }
    // familyFor calls front(), so every font must keep at least one family.
    for (const auto& f : fonts)
        if (f.families.empty()) throw std::runtime_error("font " + f.name + " has no glyphs");
    return fonts;
}

const std::vector<TBarFont>& builtinFonts() {
    // Parsed on the first call; a faulty description throws from that call.
    static const std::vector<TBarFont> fonts = parseFontDescription(kvxbarFontDescription);
    return fonts;
}

const TBarFont* findFont(std::string_view name) {
    for (const auto& f : builtinFonts())
        if (f.name == name) return &f;
    return nullptr;
}

std::string uffText(const TBarFont& font) {
    std::string out = "UFF " + font.name + "\r\nBOX: " + std::to_string(font.box) + "\r\n";
    for (const auto& f : font.families) {
        for (int p = 0; p < f.count(); ++p) {
            int code = f.firstCode + p;
            char head[64];
            // The character is shown only for printable ASCII above space, '?' otherwise.
            snprintf(head, sizeof head, "CHAR %02X (%c) WIDTH %d\r\n", code, code > 0x20 && code < 0x7F ? code : '?', f.cols * f.size);
            out += head;
            for (int y = 0; y < font.box; ++y) {
                out += 'I';
                // Each box row maps to a module row: with box 12 and 2 rows, y 0 to 5 draw row 0
                // and y 6 to 11 draw row 1.
                for (int x = 0; x < f.cols * f.size; ++x) out += f.dark(p, y * f.rows / font.box, x / f.size) ? '#' : '.';
                out += "\r\n";
            }
        }
    }
    return out;
}
