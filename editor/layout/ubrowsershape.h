// Text measured as Chromium on Linux measures it: the face it picks, HarfBuzz
// advances at its shaping size, its 1/64-pixel layout unit and the line box
// heights it builds from a font's rounded ascent, descent and line gap.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;
struct hb_buffer_t;

// Chromium's LayoutUnit: 1/64 CSS pixel. Shaped widths are floats; the line
// breaker rounds each item's width up to whole units before adding it, and a
// line still fits when it is one unit wider than the available width.
namespace browserunit {
constexpr int32_t perPixel = 64;
inline int32_t ceilUnits(double px) { return int32_t(std::ceil(px * perPixel)); }
inline int32_t floorUnits(double px) { return int32_t(std::floor(px * perPixel)); }
// A CSS length turned into LayoutUnits (Chromium truncates).
inline int32_t fromLength(double px) { return int32_t(px * perPixel); }
inline bool fits(int32_t used, int32_t available) { return used <= available + 1; }
}  // namespace browserunit

// The font file Chromium uses for a family and style: fontconfig's match,
// accepted only when its family is the requested one or metric-compatible with
// it (Arial -> Liberation Sans); anything else (Verdana here) falls back to the
// default standard face, Times New Roman.
struct TbrowserFontFile {
    std::string file;
    int index = 0;
    std::string family;
};
TbrowserFontFile browserFontFile(const std::string& family, bool bold, bool italic);
// The face Chromium falls back to for a letter its font lacks: fontconfig's
// first scalable face that has the letter, asked for the letter alone as
// Chromium asks (no family, so the default sans-serif leads). No file when none has it.
TbrowserFontFile browserFallbackFile(char32_t c);

// Whole CSS pixels, rounded from the font's horizontal header at the shaping size.
struct TbrowserFontHeight {
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    int lineSpacing() const { return ascent + descent + lineGap; }  // line-height: normal
};

// An inline box's extent around the baseline, half-leading included, in LayoutUnits.
struct TbrowserBoxHeight {
    int32_t ascent = 0;
    int32_t descent = 0;
};

// lineHeight in LayoutUnits, or negative for line-height: normal. The leading
// above the text is floored to whole pixels, the rest goes below.
TbrowserBoxHeight browserInlineBox(const TbrowserFontHeight& font, int32_t lineHeight);

// A line box: its height and the baseline's distance from its top, in LayoutUnits.
// It holds the paragraph's strut (its font and line-height) and the box of every
// run with a letter on the line (a space removed at the line's end included); all
// sit on one baseline.
struct TbrowserLineBox {
    int32_t ascent = 0;
    int32_t descent = 0;
    void add(const TbrowserBoxHeight& box) {
        if (box.ascent > ascent) ascent = box.ascent;
        if (box.descent > descent) descent = box.descent;
    }
    int32_t height() const { return ascent + descent; }
    int32_t baseline() const { return ascent; }
};

// One font file, shaped at any size.
class TbrowserFace {
public:
    explicit TbrowserFace(const std::string& file, int index = 0);
    ~TbrowserFace();
    TbrowserFace(const TbrowserFace&) = delete;
    TbrowserFace& operator=(const TbrowserFace&) = delete;

    bool valid() const { return fUpem > 0; }
    // FreeType takes the size in 26.6 fixed point, so Chromium's glyph advances and
    // font heights are those of the CSS size cut to 1/64 px (10pt: 13.328125 px).
    static double shapingSize(double cssPx) { return std::floor(cssPx * 64) / 64; }

    // Advances in CSS px of each UTF-16 unit of text, shaped as one stretch
    // (kerning and the default features on, one shaping run per script). A
    // glyph covering several units has its advance split evenly over them; the
    // second unit of a surrogate pair gets 0. With safe, safe[i] says whether
    // the text may be cut before unit i and its two sides shaped apart with the
    // same result (HarfBuzz's safe-to-break): an edit reshapes only between such cuts.
    void shape(std::u16string_view text, double cssPx, std::vector<double>& advances,
               std::vector<uint8_t>* safe = nullptr);
    TbrowserFontHeight fontHeight(double cssPx) const;
    // Whether the face has a glyph for c.
    bool has(char32_t c) const;

private:
    hb_font_t* fontAt(double cssPx);
    void shapeRun(std::u16string_view text, size_t from, size_t to, double cssPx, double* out, uint8_t* safe);
    size_t shapePiece(std::u16string_view text, size_t from, size_t to, size_t before, double cssPx, double* out,
                      uint8_t* safe);
    void shapeFallback(std::u16string_view text, size_t from, size_t to, double cssPx, double* out, uint8_t* safe);

    hb_blob_t* fBlob = nullptr;
    hb_face_t* fFace = nullptr;
    hb_buffer_t* fBuffer = nullptr;
    hb_font_t* fUnscaled = nullptr;  // for glyph look-ups
    std::map<int32_t, hb_font_t*> fFonts;  // by 26.6 size
    int fUpem = 0;
    int fAscender = 0, fDescender = 0, fLineGap = 0;  // design units, descender positive
};

// The face of a font file, read once for the process.
TbrowserFace& browserFaceOfFile(const TbrowserFontFile& file);
// The face Chromium draws c in when face lacks it, or null when none has it.
TbrowserFace* browserFallbackFace(char32_t c);

// Where Chromium may break a line of white-space: normal text: breaks[i] is 1
// when a line may start at text[i]. After a run of spaces; between two ASCII
// letters as Chromium's own pair table says; elsewhere as ICU's UAX #14 line
// breaker says, a no-break space never breaking.
void browserBreakOpportunities(std::u16string_view text, std::vector<uint8_t>& breaks);

// Greedy line breaking of one paragraph as Chromium's line breaker does it:
// each span's piece of a line is rounded up to LayoutUnits on its own
// (span[i] names the span of letter i), spaces at a line's end hang, and a
// line takes the last break opportunity that still fits avail (a word wider
// than the line overflows it). Appends each line's first letter and width.
struct TbrowserLine {
    int32_t start = 0;
    int32_t width = 0;  // LayoutUnits, hanging spaces left out, a hyphen shown included
    bool hyphen = false;  // ends at a soft hyphen, shown as a hyphen
};
// hyphen (may be null): for a soft hyphen at i, the advance of the hyphen shown
// when a line ends there; the line's width counts it, so it must fit too.
void browserBreakLines(std::u16string_view text, const double* advance, const int32_t* span, const uint8_t* breaks,
                       int32_t avail, std::vector<TbrowserLine>& lines, const double* hyphen = nullptr);

constexpr char16_t softHyphen = 0x00AD;
// What a line that ends at a soft hyphen shows: U+2010 when the face has it, else "-".
char16_t hyphenShown(const TbrowserFace& face);
