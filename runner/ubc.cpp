/*
 * Turns a barcode text into an inline PNG picture. The constructor reads the symbology's UFF font
 * member from the zip library and indexes its characters. encode has the plug-in fill `bc` with
 * slices of font characters, then render measures, draws and encodes the picture. readFont fills
 * `UFF`, `uffindex`, `patternLines` and `box`, which measure and the drawing code all read.
 * measure also sets `left`, which drawSlice uses, so drawing only follows a successful measure.
 */
#include "ubc.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "qwerror.h"
#include "ubase64.h"
#include "uescape.h"
#include "ustr.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The member's bytes; false when the library cannot be opened or has no such member.
bool readMember(const std::string& zipFilename, const std::string& member, std::string& out) {
    int err = 0;
    zip_t* zip = zip_open(zipFilename.c_str(), ZIP_RDONLY, &err);
    if (!zip) return false;
    zip_file_t* f = zip_fopen(zip, member.c_str(), 0);
    bool ok = f != nullptr;
    char buf[16384];
    // Reads in 16 KiB chunks until zip_fread returns 0 at the end; a negative count is a read
    // error and ends the loop with false, possibly after some bytes were already appended to
    // `out`. A member that is not there leaves `f` null and skips the loop.
    for (zip_int64_t n; ok && (n = zip_fread(f, buf, sizeof buf)) != 0;) {
        if (n < 0) ok = false;
        else out.append(buf, size_t(n));
    }
    if (f) zip_fclose(f);
    // The archive was opened read-only, so discarding it writes nothing back.
    zip_discard(zip);
    return ok;
}

}  // namespace

std::vector<std::string> barcodeNames(const std::string& zipFilename) {
    std::vector<std::string> names;
    zip_t* zip = zip_open(zipFilename.c_str(), ZIP_RDONLY, nullptr);
    if (!zip) return names;
    zip_int64_t n = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* member = zip_get_name(zip, zip_uint64_t(i), 0);
        std::string_view m = member ? member : "";
        // The suffix test is case-sensitive and needs at least one character before it:
        // "EAN13.UFF" gives "EAN13", while ".UFF" and "ean13.uff" give nothing.
        if (m.size() > 4 && m.substr(m.size() - 4) == ".UFF") names.emplace_back(m.substr(0, m.size() - 4));
    }
    zip_discard(zip);
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// A CRLF pair is one line end, a lone CR or LF one each: "a\r\nb\n\nc" gives "a", "b", "", "c". A
// trailing line end adds no empty line, and empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // When `end` equals the size, compare is still allowed and simply does not match, so
        // `start` steps past the end and the loop stops.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// Only ' ' is trimmed and the whole rest must be the number, so " 12 " parses while "12x" and an
// all-space text do not.
template <class T>
bool parseNumber(std::string_view s, T& v, int base = 10) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// Splits at every single space and keeps empty words: "a  b" gives "a", "", "b", so a doubled
// space shifts the word positions readChar reads.
std::vector<std::string_view> splitSpaces(std::string_view s) {
    std::vector<std::string_view> w;
    for (size_t start = 0;;) {
        size_t sp = s.find(' ', start);
        w.push_back(s.substr(start, sp == std::string_view::npos ? sp : sp - start));
        if (sp == std::string_view::npos) return w;
        start = sp + 1;
    }
}

}  // namespace

TBarcode::TBarcode(const std::string& zipFilename, const std::string& name, const TBarcodePlugin* plugin)
    : plugin(plugin) {
    if (!exists(zipFilename)) throw Exception("?Barcode library " + zipFilename + " not found");
    error.clear();
    std::string member;
    // A missing member is reported in `error` without throwing, before any plug-in lookup, so
    // `barcodeName` stays empty and encode later fails.
    if (!readMember(zipFilename, name + ".UFF", member)) {
        error = "? " + name + ".UFF not found in " + zipFilename;
        return;
    }
    barcodeName = name;
    if (!this->plugin) this->plugin = barcodePlugin();
    if (!this->plugin) throw Exception("?KVXBAR.D32 not found - barcodes not available");
    readFont(member);
}

void TBarcode::readFont(const std::string& text) {
    UFF = splitLines(text);
    // Every earlier definition is dropped, so reading a second font does not mix with the first.
    box = -1;
    uffindex.fill(TUffChar{});
    int current = -1;
    for (int32_t i = 0; i < int32_t(UFF.size()); ++i) {
        const std::string& line = UFF[size_t(i)];
        if (startsWith(line, "BOX: ")) {
            // A BOX value that is not a number resets `box` to -1, which measure refuses.
            if (!parseNumber(std::string_view(line).substr(5), box)) box = -1;
        } else if (startsWith(line, "CHAR")) {
            current = readChar(i);
        } else if (startsWith(line, "I") && current >= 0) {
            uffindex[size_t(current)].rows++;
            patternLines[size_t(current)].push_back(i);
        }
    }
}

// "CHAR 41 (A) WIDTH 4": without the four characters from the first "(", word 2
// is the byte value in hex and word 4 the width in modules. A line that says
// neither defines nothing.
int TBarcode::readChar(int32_t line) {
    std::string s = UFF[size_t(line)];
    size_t paren = s.find('(');
    if (paren != std::string::npos) s.erase(paren, 4);
    auto w = splitSpaces(s);
    unsigned code = 0;
    int32_t modules = 0;
    // The code must fit one byte because it indexes the 256-entry tables. For the example, erasing
    // "(A) " leaves "CHAR 41 WIDTH 4", giving code 0x41 and width 4.
    if (w.size() < 4 || !parseNumber(w[1], code, 16) || code > 255 || !parseNumber(w[3], modules) || modules < 0) return -1;
    // Defining a code again replaces its entry and forgets its earlier pattern rows.
    uffindex[code] = {line, 0, modules};
    patternLines[code].clear();
    return int(code);
}

bool TBarcode::encode(std::string_view parameter, const tbc_options& options) {
    // `alt` keeps the text even when encoding fails.
    alt = parameter;
    if (!plugin) return false;  // the maker was made without its font
    // The plug-in writes its own error text whether or not it succeeds; render runs only after it
    // succeeded.
    return plugin->encode(parameter, barcodeName, options, bc, bcAllowedSlices, error) && render(parameter);
}

bool TBarcode::render(std::string_view parameter) {
    int32_t w = 0, h = 0;
    if (!measure(w, h)) return false;
    // `draw` relies on `w` being a multiple of 8, which measure guarantees.
    std::string png = writePng1(draw(w, h), w, h);
    if (png.empty()) {
        error = "Barcode picture could not be written as PNG";
        return false;
    }
    mime = "<img src=\"data:image/png;base64," + base64Encode(png) +
           "\" style=\"width:100%;height:auto;\" class=\"IMAGE\" alt=\"" + escapeMarkup(parameter) + "\"/>";
    // The size is stored only on success; a failed render keeps the earlier values.
    width = w;
    height = h;
    return true;
}

// The picture's size from the slices, checking everything the plug-in returned.
bool TBarcode::measure(int32_t& w, int32_t& h) {
    // The count is checked first because it bounds the loop over `bc.slice`.
    if (bc.slices < 0 || bc.slices > bcAllowedSlices) {
        error = "Barcode plug-in returned " + std::to_string(bc.slices) + " slices, at most " +
                std::to_string(bcAllowedSlices) + " allowed";
        return false;
    }
    if (box < 1) {
        error = barcodeName + ".UFF gives no BOX height";
        return false;
    }
    int64_t wide = 0, high = 0;
    for (int32_t i = 0; i < bc.slices; ++i) {
        const tbc_slice& s = bc.slice[i];
        if (s.repeat < 0) {
            error = "Barcode plug-in returned a negative repeat count";
            return false;
        }
        int64_t sum = 0;
        for (int k = 0; k < s.chars.length; ++k) {
            unsigned char c = uint8_t(s.chars.text[k]);
            // An undefined character (line -1) is refused here, before its width of 0 could hide
            // it.
            if (uffindex[c].line < 0) {
                char hex[3];
                snprintf(hex, sizeof hex, "%02X", c);
                error = "Barcode character $" + std::string(hex) + " is not in " + barcodeName + ".UFF";
                return false;
            }
            sum += uffindex[c].width;
        }
        // The width is the widest slice and the height the sum of repeat times `box`. Slices of
        // widths 50 and 45 with repeats 2 and 1 and a box of 10 give 50 by 30.
        wide = std::max(wide, sum);
        high += int64_t(s.repeat) * box;
        // The sums are 64-bit, so they cannot overflow, and summing stops once the picture is too
        // tall; the check below then refuses it.
        if (high > bcMaxPixels) break;
    }
    // The rounding to whole bytes is shared out left and right: equal quiet zones.
    left = int32_t(((wide + 7) / 8 * 8 - wide) / 2);
    // Width 51 rounds up to 56: `left` is 2 and the remaining 3 light pixels go to the right.
    wide = (wide + 7) / 8 * 8;
    if (wide > bcMaxPixels || high > bcMaxPixels || wide == 0 || high == 0) {
        error = "Barcode picture of " + std::to_string(wide) + " x " + std::to_string(high) +
                " pixels refused (empty or larger than " + std::to_string(bcMaxPixels) + ")";
        return false;
    }
    w = int32_t(wide);
    h = int32_t(high);
    return true;
}

std::vector<uint8_t> TBarcode::draw(int32_t w, int32_t h) const {
    size_t stride = size_t(w) / 8;
    // Every pixel starts light (0xFF), and the bands are filled top to bottom.
    std::vector<uint8_t> bits(stride * size_t(h), 0xFF);
    uint8_t* y = bits.data();
    for (int32_t i = 0; i < bc.slices; ++i) {
        const tbc_slice& s = bc.slice[i];
        // A slice repeated 0 times takes no rows, matching the height measure computed.
        if (s.repeat == 0) continue;
        size_t block = stride * size_t(box);
        drawSlice(s, y, stride);
        // The band is drawn once, then copied repeat - 1 times below itself.
        for (int32_t r = 1; r < s.repeat; ++r) memcpy(y + block * size_t(r), y, block);
        y += block * size_t(s.repeat);
    }
    return bits;
}

// One band of `box` rows; a dark module clears its bit.
void TBarcode::drawSlice(const tbc_slice& slice, uint8_t* block, size_t stride) const {
    // Every slice starts at the same `left`, so the slices line up.
    size_t x = size_t(left);
    for (int k = 0; k < slice.chars.length; ++k) {
        unsigned char c = uint8_t(slice.chars.text[k]);
        const auto& lines = patternLines[c];
        size_t cw = size_t(uffindex[c].width);
        // A character with fewer pattern rows than `box` leaves the rest of the band light; rows
        // beyond `box` are ignored.
        for (size_t r = 0; r < lines.size() && r < size_t(box); ++r) {
            const std::string& row = UFF[size_t(lines[r])];
            uint8_t* out = block + r * stride;
            // Column 0 of a row is its leading "I", so module m is at row[m + 1], and a short row
            // leaves the rest light. Pixel p is bit 7 - p % 8 of byte p / 8: pixel 10 clears mask
            // 0x20 in byte 1.
            for (size_t m = 0; m < cw && m + 1 < row.size(); ++m)
                if (row[m + 1] == '#') out[(x + m) >> 3] &= uint8_t(~(0x80u >> ((x + m) & 7)));
        }
        x += cw;
    }
}
