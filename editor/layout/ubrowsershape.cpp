/*
 * Finds font files for families and characters through fontconfig, loads them as HarfBuzz faces,
 * and measures UTF-16 text in CSS pixels. shape splits text into script runs, shapeRun cuts long
 * runs into windows, and shapePiece shapes a window into per-unit advances and break-safety flags,
 * handing clusters with missing glyphs to shapeFallback. shapeFallback uses per-character faces
 * from browserFallbackFace. Faces, per-size fonts and fallback lookups are cached in static maps
 * and never freed, and each face reuses one HarfBuzz buffer for all its shaping.
 * browserBreakOpportunities marks where lines may start from ASCII tables plus ICU, and
 * browserBreakLines picks line ends greedily from those marks and the advances.
 */
#include "ubrowsershape.h"
#include "ustr.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// The string belongs to the pattern, so it is copied out; a pattern without the object gives an
// empty string.
std::string patternString(FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    return FcPatternGetString(p, object, 0, &s) == FcResultMatch ? reinterpret_cast<const char*>(s) : std::string();
}

// Chromium takes fontconfig's match only for the family asked for or a metric-compatible
// one (its equivalence classes); otherwise the text falls back to the default face.
int metricClass(const std::string& family) {
    // Families sharing a nonzero class are taken as interchangeable by matchFontFile; 0 means no
    // class.
    static const std::pair<const char*, int> classes[] = {
        {"Arial", 1}, {"Arimo", 1}, {"Liberation Sans", 1}, {"Helvetica", 1},
        {"Times New Roman", 2}, {"Tinos", 2}, {"Liberation Serif", 2}, {"Times", 2},
        {"Courier New", 3}, {"Cousine", 3}, {"Liberation Mono", 3}, {"Courier", 3},
    };
    for (const auto& [name, c] : classes)
        if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(name), reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
            return c;
    return 0;
}

// Succeeds only with a file path whose family is the one asked for or in the same class: asking
// for Arial and getting Liberation Sans passes (both class 1), while a family outside the class
// fails.
bool matchFontFile(const std::string& family, bool bold, bool italic, TbrowserFontFile& out) {
    // FcInit runs once per process through the static initialiser, and a failure is remembered for
    // every later call.
    static const bool ready = FcInit();
    if (!ready) return false;
    std::unique_ptr<FcPattern, void (*)(FcPattern*)> pat(FcPatternCreate(), FcPatternDestroy);
    FcPatternAddString(pat.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat.get(), FC_SCALABLE, FcTrue);
    // Configuration and default substitution must run before FcFontMatch, which expects a fully
    // substituted pattern.
    FcConfigSubstitute(nullptr, pat.get(), FcMatchPattern);
    FcDefaultSubstitute(pat.get());
    FcResult res;
    std::unique_ptr<FcPattern, void (*)(FcPattern*)> match(FcFontMatch(nullptr, pat.get(), &res), FcPatternDestroy);
    if (!match) return false;
    out.family = patternString(match.get(), FC_FAMILY);
    out.file = patternString(match.get(), FC_FILE);
    // A match without an index uses face 0 of the file.
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
    const int c = metricClass(family);
    return !out.file.empty() && (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(family.c_str()),
                                                    reinterpret_cast<const FcChar8*>(out.family.c_str())) == 0 ||
                                 (c != 0 && c == metricClass(out.family)));
}

// Skia's SkScalarRoundToScalar.
int roundPixels(double v) { return int(std::floor(v + 0.5)); }

}  // namespace

// When the family fails, "Times New Roman" or a member of its class is tried; when neither
// matches, the call throws.
TbrowserFontFile browserFontFile(const std::string& family, bool bold, bool italic) {
    TbrowserFontFile f;
    if (matchFontFile(family, bold, italic, f) || matchFontFile("Times New Roman", bold, italic, f)) return f;
    throw std::runtime_error("No font for " + family);
}

// Takes the first font in fontconfig's sort order whose character set really holds c. When there
// is none, or initialisation failed, the result has an empty file.
TbrowserFontFile browserFallbackFile(char32_t c) {
    TbrowserFontFile out;
    static const bool ready = FcInit();
    if (!ready) return out;
    std::unique_ptr<FcPattern, void (*)(FcPattern*)> pat(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcCharSet, void (*)(FcCharSet*)> chars(FcCharSetCreate(), FcCharSetDestroy);
    FcCharSetAddChar(chars.get(), c);
    FcPatternAddCharSet(pat.get(), FC_CHARSET, chars.get());
    FcPatternAddBool(pat.get(), FC_SCALABLE, FcTrue);
    // The language steers fontconfig's ordering between fonts that cover c.
    FcPatternAddString(pat.get(), FC_LANG, reinterpret_cast<const FcChar8*>("en-us"));
    FcConfigSubstitute(nullptr, pat.get(), FcMatchPattern);
    FcDefaultSubstitute(pat.get());
    FcResult res;
    std::unique_ptr<FcFontSet, void (*)(FcFontSet*)> set(FcFontSort(nullptr, pat.get(), FcFalse, nullptr, &res),
                                                        FcFontSetDestroy);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcCharSet* has = nullptr;
        // The sorted set also holds fonts lacking c, hence the explicit coverage check.
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, c)) continue;
        out.file = patternString(set->fonts[i], FC_FILE);
        out.family = patternString(set->fonts[i], FC_FAMILY);
        if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
        // A font with an empty path is skipped and the search goes on.
        if (!out.file.empty()) break;
    }
    return out;
}

// Faces are keyed by path and face index as "path#index" and created once; the reference stays
// valid because the map owns them through unique_ptr. A face that failed to load is cached too.
TbrowserFace& browserFaceOfFile(const TbrowserFontFile& file) {
    static std::map<std::string, std::unique_ptr<TbrowserFace>> byFile;
    std::unique_ptr<TbrowserFace>& slot = byFile[file.file + "#" + std::to_string(file.index)];
    if (!slot) slot = std::make_unique<TbrowserFace>(file.file, file.index);
    return *slot;
}

// Results are cached per code point, null ones included, so a character no font covers reaches
// fontconfig only once.
TbrowserFace* browserFallbackFace(char32_t c) {
    static std::map<char32_t, TbrowserFace*> byLetter;
    const auto it = byLetter.find(c);
    if (it != byLetter.end()) return it->second;
    const TbrowserFontFile file = browserFallbackFile(c);
    TbrowserFace* face = file.file.empty() ? nullptr : &browserFaceOfFile(file);
    if (face && !face->valid()) face = nullptr;
    return byLetter[c] = face;
}

// Heights are in browserunit units. The upper half of the leading is floored to whole pixels and
// the rest goes below: ascent 12px, descent 4px and line height 19px give leading 3px, 1px above,
// so the box is 13px up and 6px down. A negative lineHeight means the font's own line spacing.
TbrowserBoxHeight browserInlineBox(const TbrowserFontHeight& font, int32_t lineHeight) {
    using namespace browserunit;
    const int32_t ascent = font.ascent * perPixel, descent = font.descent * perPixel;
    if (lineHeight < 0) lineHeight = font.lineSpacing() * perPixel;
    const int32_t leading = lineHeight - ascent - descent;
    // Chromium floors the upper half-leading to whole pixels.
    const int32_t above = int32_t(std::floor(leading / 2.0 / perPixel)) * perPixel;
    return {ascent + above, descent + leading - above};
}

// When the file can't be read, construction stops with no face, buffer or fonts created.
TbrowserFace::TbrowserFace(const std::string& file, int index) {
    fBlob = hb_blob_create_from_file_or_fail(file.c_str());
    if (!fBlob) return;
    fFace = hb_face_create(fBlob, unsigned(index));
    fUpem = int(hb_face_get_upem(fFace));
    // A face without glyphs gets upem 0.
    if (hb_face_get_glyph_count(fFace) == 0) fUpem = 0;
    fBuffer = hb_buffer_create();
    fUnscaled = hb_font_create(fFace);
    hb_font_extents_t e{};
    hb_font_get_h_extents(fUnscaled, &e);
    fAscender = e.ascender;
    // HarfBuzz reports the descender as a negative offset below the baseline; negating it stores a
    // distance.
    fDescender = -e.descender;
    fLineGap = e.line_gap;
}

TbrowserFace::~TbrowserFace() {
    for (auto& [size, font] : fFonts) hb_font_destroy(font);
    if (fUnscaled) hb_font_destroy(fUnscaled);
    if (fBuffer) hb_buffer_destroy(fBuffer);
    if (fFace) hb_face_destroy(fFace);
    if (fBlob) hb_blob_destroy(fBlob);
}

// The key is cssPx in whole 1/64 px, floored: 12.3px gives 787 and a scale of 805888, so HarfBuzz
// positions come out in 1/65536 px for 12.296875px. Each size's font is kept for the face's
// lifetime.
hb_font_t* TbrowserFace::fontAt(double cssPx) {
    const int32_t size26 = int32_t(std::floor(cssPx * 64));
    hb_font_t*& font = fFonts[size26];
    if (!font) {
        font = hb_font_create(fFace);
        // Positions come back in 16.16 fixed point, as Chromium hands them to Skia.
        // Kerning at this cut size fits Chromium's positions better than at the
        // CSS size; neither matches to the last 1/64 px in long kerned runs.
        hb_font_set_scale(font, size26 * 1024, size26 * 1024);
    }
    return font;
}

// An invalid face gives zero heights. Ascent, descent and gap are each rounded half up on their
// own, so their sum may differ from the rounded total.
TbrowserFontHeight TbrowserFace::fontHeight(double cssPx) const {
    if (!valid()) return {};
    const double scale = shapingSize(cssPx) / fUpem;
    return {roundPixels(fAscender * scale), roundPixels(fDescender * scale), roundPixels(fLineGap * scale)};
}

// Looks up the nominal glyph in the unscaled font; an invalid face has no characters.
bool TbrowserFace::has(char32_t c) const {
    hb_codepoint_t glyph = 0;
    return valid() && hb_font_get_nominal_glyph(fUnscaled, c, &glyph);
}

namespace {


// Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired surrogate, including a
// high one at the end, comes back as its own unit.
hb_codepoint_t codePointAt(std::u16string_view t, size_t i) {
    if (isHigh(t[i]) && i + 1 < t.size() && isLow(t[i + 1])) return 0x10000 + ((t[i] - 0xD800) << 10) + (t[i + 1] - 0xDC00);
    return t[i];
}

}  // namespace

void TbrowserFace::shape(std::u16string_view text, double cssPx, std::vector<double>& advances,
                         std::vector<uint8_t>* safe) {
    // Advances and flags are per UTF-16 unit and preset to zero advance and breakable, which is
    // what an invalid face or empty text returns.
    advances.assign(text.size(), 0.0);
    if (safe) safe->assign(text.size(), 1);
    if (!valid() || text.empty()) return;
    // Chromium shapes each run of one script separately; common letters join their neighbours.
    hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
    size_t from = 0;
    hb_script_t runScript = HB_SCRIPT_COMMON;
    // Supplementary code points take two units, so the step is 2 after them.
    for (size_t i = 0; i < text.size(); i += codePointAt(text, i) > 0xFFFF ? 2 : 1) {
        hb_script_t s = hb_unicode_script(ufuncs, codePointAt(text, i));
        // Common, inherited and unknown characters never start a new run: in "1. Αβγ abc" the
        // digits, dot and spaces join the Greek run, which ends only at "a".
        if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) continue;
        if (runScript != HB_SCRIPT_COMMON && s != runScript) {
            shapeRun(text, from, i, cssPx, advances.data(), safe ? safe->data() : nullptr);
            from = i;
        }
        runScript = s;
    }
    // The last run is always shaped, even when the whole text is of common script.
    shapeRun(text, from, text.size(), cssPx, advances.data(), safe ? safe->data() : nullptr);
}

namespace {
// Longer runs are shaped a window at a time, so that HarfBuzz's buffers (some 60 bytes a
// letter) stay small in a column of one long run. A window is cut well before its end, at
// a cluster HarfBuzz says the text may be cut at: the pieces shape as the whole would.
constexpr size_t shapeWindow = 4096, shapeMargin = 256;
}  // namespace

void TbrowserFace::shapeRun(std::u16string_view text, size_t from, size_t to, double cssPx, double* out,
                            uint8_t* safe) {
    // Windows are 4096 units and each is cut at the last allowed cluster within its first 3840;
    // the final piece holds at most a window, unless no cut was found.
    while (to - from > shapeWindow) {
        const size_t cut = shapePiece(text, from, from + shapeWindow, from + shapeWindow - shapeMargin, cssPx, out, safe);
        if (cut == from) break;  // nowhere to cut: the rest in one
        from = cut;
    }
    shapePiece(text, from, to, to, cssPx, out, safe);
}

// Shapes [from, to) and keeps the clusters before the last safe cut at or before `before`
// (all of them when before is to); returns where they end, from when there is no such cut.
size_t TbrowserFace::shapePiece(std::u16string_view text, size_t from, size_t to, size_t before, double cssPx,
                                double* out, uint8_t* safe) {
    // The whole text goes into the buffer with only [from, to) as the item, so HarfBuzz sees the
    // letters around a window edge as context.
    hb_font_t* font = fontAt(cssPx);
    hb_buffer_clear_contents(fBuffer);
    hb_buffer_add_utf16(fBuffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), unsigned(from),
                        int(to - from));
    // With the direction fixed, guessing fills in only script and language, and glyphs stay in
    // text order, which the cluster walk below relies on.
    hb_buffer_set_direction(fBuffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(fBuffer);
    hb_shape(font, fBuffer, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(fBuffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(fBuffer, &n);
    size_t kept = to;
    // The last cluster start after from and at or before `before` that is not marked unsafe to
    // break becomes the cut.
    if (before < to) {
        kept = from;
        for (unsigned g = 0; g < n && info[g].cluster <= before; ++g)
            if (g > 0 && info[g].cluster > from && info[g].cluster != info[g - 1].cluster &&
                !(hb_glyph_info_get_glyph_flags(&info[g]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK))
                kept = info[g].cluster;
        // Without a cut nothing is written, and shapeRun shapes the rest in one piece.
        if (kept == from) return from;
    }
    std::vector<std::pair<size_t, size_t>> missing;
    // Glyphs come in text order (left to right); a cluster runs to the next cluster's start.
    for (unsigned g = 0; g < n && info[g].cluster < kept;) {
        const unsigned start = info[g].cluster;
        int64_t sum = 0;
        unsigned h = g;
        for (; h < n && info[h].cluster == start; h++) sum += pos[h].x_advance;
        // The last cluster of the buffer runs to `to`.
        const size_t end = h < n ? info[h].cluster : to;
        size_t letters = 0;
        for (size_t i = start; i < end; i++) letters += !isLow(text[i]) || i == start;
        const double each = double(sum) / 65536.0 / double(std::max<size_t>(letters, 1));
        for (size_t i = start; i < end; i++) out[i] = isLow(text[i]) && i != start ? 0.0 : each;
        if (safe) {
            // No break falls inside a cluster. A cluster start takes HarfBuzz's flag, except at
            // from, whose flag is left as an earlier window or the default set it.
            for (size_t i = start + 1; i < end; i++) safe[i] = 0;
            if (start > from) safe[start] = !(hb_glyph_info_get_glyph_flags(&info[g]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK);
        }
        // Glyph 0 as the first glyph of a cluster marks the whole cluster as missing.
        if (info[g].codepoint == 0) missing.emplace_back(start, end);
        g = h;
    }
    // Letters the face lacks are shaped again in the face Chromium falls back to, a stretch at a time.
    for (size_t m = 0; m < missing.size();) {
        size_t n = m + 1;
        while (n < missing.size() && missing[n].first == missing[n - 1].second) ++n;
        shapeFallback(text, missing[m].first, missing[n - 1].second, cssPx, out, safe);
        m = n;
    }
    return kept;
}

void TbrowserFace::shapeFallback(std::u16string_view text, size_t from, size_t to, double cssPx, double* out,
                                 uint8_t* safe) {
    // Consecutive code points with the same fallback face are shaped together with that face,
    // overwriting the advances this face gave them.
    for (size_t i = from; i < to;) {
        TbrowserFace* face = browserFallbackFace(codePointAt(text, i));
        size_t j = i + (codePointAt(text, i) > 0xFFFF ? 2 : 1);
        while (j < to && browserFallbackFace(codePointAt(text, j)) == face) j += codePointAt(text, j) > 0xFFFF ? 2 : 1;
        // Without a fallback face the advances of this face's missing glyph stay. Skipping this
        // face avoids reshaping the same missing glyphs in the buffer being walked.
        if (face && face != this) face->shapeRun(text, i, j, cssPx, out, nullptr);
        if (safe)
            for (size_t k = i; k <= j && k < text.size(); ++k) safe[k] = 0;
        i = j;
    }
}

namespace {

// Chromium's table for two ASCII letters: after these, a break before an opening bracket...
constexpr std::u16string_view closers = u"!\"#%&)*+,.:;=>\\]|}~";
constexpr std::u16string_view openers = u"(<[{";
// ... and after a hyphen or a question mark, a break before any of these.
constexpr std::u16string_view afterHyphen = u"\"#%&'(*+-0123456789<=>@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\^_`abcdefghijklmnopqrstuvwxyz{|~";
constexpr std::u16string_view afterQuestion = u"#$%&(*+-0123456789<=>@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\^_`abcdefghijklmnopqrstuvwxyz{|~";

// Only printable non-space ASCII, 0x21 to 0x7E, takes the table rules.
bool isAscii(char16_t c) { return c >= 0x21 && c <= 0x7E; }
bool isAlnum(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A no-break space next to ASCII takes neither the table nor ICU, so no break is marked there.
bool needsIcu(char16_t c) { return c > 0x7F && c != 0xA0; }

bool asciiBreak(char16_t lastLast, char16_t last, char16_t ch) {
    // "-5" may be a minus sign; "ABC-123" and "2026-12" break.
    if (last == '-' && ch >= '0' && ch <= '9') return isAlnum(lastLast);
    if (last == '-') return afterHyphen.find(ch) != afterHyphen.npos;
    if (last == '?') return afterQuestion.find(ch) != afterQuestion.npos;
    // ")(" gives a break before "(", but "a(" does not.
    return closers.find(last) != closers.npos && openers.find(ch) != openers.npos;
}

}  // namespace

// breaks[i] set means a line may start at i; index 0 is never set. ICU is opened at most once,
// lazily, and only when a pair involves a character above ASCII other than a no-break space.
void browserBreakOpportunities(std::u16string_view text, std::vector<uint8_t>& breaks) {
    breaks.assign(text.size(), 0);
    std::vector<uint8_t> icu;
    auto icuBreaks = [&]() -> const std::vector<uint8_t>& {
        if (!icu.empty()) return icu;
        icu.assign(text.size() + 1, 0);
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* it = ubrk_open(UBRK_LINE, "en", reinterpret_cast<const UChar*>(text.data()),
                                       int32_t(text.size()), &status);
        // On failure the table stays all zero, but it is not empty, so ICU is not tried again and
        // contributes no breaks.
        if (U_FAILURE(status)) return icu;
        for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it)) icu[size_t(b)] = 1;
        ubrk_close(it);
        return icu;
    };
    for (size_t i = 1; i < text.size(); i++) {
        const char16_t last = text[i - 1], ch = text[i];
        // A space never starts a line; the first non-space after a space always may.
        if (isSpace(ch)) continue;
        if (isSpace(last)) {
            breaks[i] = 1;
            continue;
        }
        if (isAscii(last) && isAscii(ch)) {
            breaks[i] = asciiBreak(i >= 2 ? text[i - 2] : 0, last, ch);
            continue;
        }
        if (needsIcu(ch) || needsIcu(last)) breaks[i] = icuBreaks()[i];
    }
}

// U+2010 is shown when the face has it, and otherwise the ASCII hyphen-minus.
char16_t hyphenShown(const TbrowserFace& face) { return face.has(0x2010) ? u'\u2010' : u'-'; }

// Greedy: from each start, every break candidate is tried and the farthest one that fits avail is
// kept. When even the first does not fit it is taken anyway, so each line advances. Lines record
// their start, width and whether a soft hyphen ends them.
void browserBreakLines(std::u16string_view text, const double* advance, const int32_t* span, const uint8_t* breaks,
                       int32_t avail, std::vector<TbrowserLine>& lines, const double* hyphen) {
    using namespace browserunit;
    const size_t n = text.size();
    size_t start = 0;
    while (start < n) {
        // The width up to each candidate end, pieces of spans rounded up on their own:
        // up to the last letter that is not a space, rounded only where a line may end.
        int32_t done = 0, inkDone = 0, bestWidth = 0, firstWidth = 0;
        double piece = 0;
        piece += advance[start];
        // Only U+0020 counts as a blank for the width; a tab counts as ink.
        bool ink = text[start] != u' ';
        double inkPiece = ink ? piece : 0;
        size_t best = 0, first = 0;
        bool bestHyphen = false, firstHyphen = false;
        for (size_t i = start + 1;; i++) {
            if (i == n || breaks[i]) {
                const bool hyphenated = hyphen && i < n && text[i - 1] == softHyphen;
                // The width runs to the last non-space letter. When the candidate follows a soft
                // hyphen and hyphen widths are given, the hyphen's width joins the last piece
                // before rounding.
                const int32_t width = ink ? inkDone + ceilUnits(inkPiece + (hyphenated ? hyphen[i - 1] : 0)) : 0;
                // 0 works as "none" here, because every candidate lies after start.
                if (!first) first = i, firstWidth = width, firstHyphen = hyphenated;
                if (!fits(width, avail)) break;
                best = i, bestWidth = width, bestHyphen = hyphenated;
                if (i == n) break;
            }
            // A span change closes the piece, which is rounded up on its own, so two spans add
            // their rounded widths rather than rounding their sum.
            if (span[i] != span[i - 1]) {
                done += ceilUnits(piece);
                piece = 0;
            }
            piece += advance[i];
            // inkDone and inkPiece are taken at the last non-space, so trailing spaces add nothing
            // and a line of only spaces has width 0.
            if (text[i] != u' ') inkDone = done, inkPiece = piece, ink = true;
        }
        // When nothing fits, the first candidate is used.
        if (!best) best = first, bestWidth = firstWidth, bestHyphen = firstHyphen;
        lines.push_back({int32_t(start), bestWidth, bestHyphen});
        start = best;
    }
}
