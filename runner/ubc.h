// Barcodes: a maker per symbology that has the plug-in KVXBAR.D32 compute the
// symbol as slices of font characters, draws them with the symbology's UFF font
// from the font library and returns the picture as an inline PNG `img` element.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kvxbar.h"

// The runner lets the plug-in fill this many of the record's slices.
constexpr int32_t bcAllowedSlices = 100;
// Larger pictures are refused, whatever the plug-in or the font asks for.
constexpr int64_t bcMaxPixels = 20000;

// The loaded KVXBAR.D32.
class TBarcodePlugin {
public:
    // None when the file cannot be loaded or exports neither entry.
    static std::unique_ptr<TBarcodePlugin> load(const std::string& path);
    ~TBarcodePlugin();
    TBarcodePlugin(const TBarcodePlugin&) = delete;
    TBarcodePlugin& operator=(const TBarcodePlugin&) = delete;

    // bc_encodeEx, or the older entry adapted to it.
    bool encode(std::string_view text, std::string_view barcodeName, const tbc_options& options,
                tbc_composition& bc, int32_t maxSlices, std::string& error) const;

private:
    TBarcodePlugin() = default;
    void* handle = nullptr;
    bc_encodeEx_fn encodeEx = nullptr;
    bc_encode_fn encodeOld = nullptr;
};

// The path of KVXBAR.D32 in `folder` (ending in "/"), else in its "plugins/"
// subfolder; empty when in neither.
std::string findBarcodePlugin(const std::string& folder);
// The plug-in beside the running program: loaded on first use, kept until the process ends.
const TBarcodePlugin* barcodePlugin();

// Where a character of the font is: its CHAR line, its pattern rows, its width in modules.
struct TUffChar {
    int32_t line = -1;
    int32_t rows = 0;
    int32_t width = 0;
};

class TBarcode {
public:
    std::string mime;
    std::string error;
    int32_t width = 0;
    int32_t height = 0;
    std::string barcodeName;
    int32_t box = -1;
    std::string alt;
    tbc_composition bc{};
    std::vector<std::string> UFF;
    std::array<TUffChar, 256> uffindex;

    // Raises Exception when the library or the plug-in is missing; a missing font
    // member leaves the text in `error` instead. Without `plugin` the one beside
    // the program is used.
    TBarcode(const std::string& zipFilename, const std::string& barcodeName,
             const TBarcodePlugin* plugin = nullptr);
    bool encode(std::string_view parameter, const tbc_options& options);
    // The font's lines: "BOX: ", "CHAR" and pattern rows.
    void readFont(const std::string& text);
    // Draws `bc` with the font and makes the image element; false with `error` set
    // when the slices cannot be drawn.
    bool render(std::string_view parameter);

private:
    const TBarcodePlugin* plugin = nullptr;
    std::array<std::vector<int32_t>, 256> patternLines;  // the "I" lines of each character

    int readChar(int32_t line);  // the character defined, or -1
    bool measure(int32_t& w, int32_t& h);
    std::vector<uint8_t> draw(int32_t w, int32_t h) const;
    void drawSlice(const tbc_slice& slice, uint8_t* block, size_t stride) const;
    int32_t left = 0;  // light pixels before every slice
};

// The symbologies whose fonts the library holds (its "<NAME>.UFF" members), sorted;
// none when it cannot be read.
std::vector<std::string> barcodeNames(const std::string& zipFilename);

// A 1-bit picture (rows of `stride` bytes, leftmost pixel in the top bit, 1 = light) as PNG bytes.
std::string writePng1(const std::vector<uint8_t>& bits, int32_t w, int32_t h);
