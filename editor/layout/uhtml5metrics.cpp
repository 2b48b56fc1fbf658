/*
 * Measures one font face through FreeType for the layout. Fontconfig turns a face name and feature
 * set into a file, and the face's head, hhea and OS/2 tables give GDI-style outline metrics.
 * Per-character advances are read lazily in blocks of 256 code units. A point size then scales
 * these from design units to centipixels for widths, line heights and baseline offsets. Each
 * THTMLmetric also builds and keeps Qt fonts per point size for drawing, and THTMLmetrics holds
 * one metric per name, features, character set and resolution, checking the last one found first.
 */
#include "uhtml5metrics.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <QFont>
#include <QRawFont>
#include <algorithm>
#include <cmath>

#include "qwerror.h"
#include "ulayoutmath.h"

namespace {

// Faces outlive any one metric's creation order, so each metric keeps the library alive.
std::shared_ptr<FT_LibraryRec_> freetype() {
    // Built on the first call and shared after that; if the start throws, the static is left
    // uninitialized and the next call tries again.
    static std::shared_ptr<FT_LibraryRec_> lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l)) throw Exception("Could not start FreeType");
        return std::shared_ptr<FT_LibraryRec_>(l, FT_Done_FreeType);
    }();
    return lib;
}

struct FontFile {
    std::string path, family;
    int index = 0;
};

// Resolves a face name the way fontconfig does for a browser: aliases such as
// Arial map to their metric-compatible substitutes; bold and italic pick the face file.
bool resolveFace(const std::string& faceName, TfontFeatures features, FontFile& out) {
    // FcInit runs once per process; if it fails, every later resolve returns false without
    // retrying.
    static const bool ready = FcInit();
    if (!ready) return false;
    FcPattern* pat = FcPatternCreate();
    if (!faceName.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, features.has(ffBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, features.has(ffItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Configuration substitution runs before default substitution, and both run before matching,
    // so aliases and default values take part in the match.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!match) return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    // A match without a file name is unusable; family and index are optional, and the index falls
    // back to the first face in the file.
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (ok) {
        out.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
            out.family = reinterpret_cast<const char*>(family);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
    }
    FcPatternDestroy(match);
    return ok;
}

// The GDI quantities from the face's head, hhea and OS/2 tables.
bool readOutlineMetrics(FT_Face face, TOutlineMetrics& m) {
    auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Faces that lack one of the three tables, have an em of zero or carry an OS/2 version of
    // 0xFFFF are refused; the em is a divisor in every CSS conversion.
    if (!head || !hhea || !os2 || os2->version == 0xFFFF || head->Units_Per_EM == 0) return false;
    const int32_t win = int32_t(os2->usWinAscent) + int32_t(os2->usWinDescent);
    const int32_t hheaHeight = int32_t(hhea->Ascender) - int32_t(hhea->Descender);
    m.otmEMSquare = head->Units_Per_EM;
    m.tmHeight = win;
    m.tmInternalLeading = win - m.otmEMSquare;
    // External leading is the hhea line gap minus how far the Windows extent already exceeds the
    // hhea extent: a win extent of 2288, an hhea extent of 1854 + 434 = 2288 and a gap of 67 give
    // 67, while a win extent 100 larger gives 0, never a negative value.
    m.tmExternalLeading = std::max(0, int32_t(hhea->Line_Gap) - (win - hheaHeight));
    m.otmAscent = os2->sTypoAscender;
    return true;
}

}  // namespace

THTMLmetric::THTMLmetric(const std::string& faceName, TfontFeatures features, int charSet, int ppi)
    : ppi(ppi), fFaceName(faceName), FFeatures(features), fCharSet(charSet) {
    FontFile file;
    auto lib = freetype();
    // The FreeType handle is taken before the face is opened, so it outlives the face; a name
    // fontconfig cannot resolve, or a file FreeType cannot open, throws.
    if (!resolveFace(faceName, features, file) ||
        FT_New_Face(lib.get(), file.path.c_str(), file.index, &fnt))
        throw Exception("Could not get metrics (size) for " + faceName);
    fLibrary = lib;
    MetricPtr = std::make_unique<TOutlineMetrics>();
    // A constructor that throws runs no destructor, so the face is closed here by hand before the
    // exception.
    if (!readOutlineMetrics(fnt, *MetricPtr)) {
        FT_Done_Face(fnt);
        fnt = nullptr;
        throw Exception("Could not get metrics for " + faceName);
    }
    fResolvedFamily = file.family.empty() ? faceName : file.family;
    fFile = file.path;
    fIndex = file.index;
    // Block 0 (code units below 256) is read now; every other block waits for widthCSS to need it.
    ems = uint32_t(MetricPtr->otmEMSquare);
    fillBlock(0);
}

THTMLmetric::~THTMLmetric() {
    if (fnt) FT_Done_Face(fnt);
}

// One pass over 256 code units, in design units as GDI gives them at em-square height.
void THTMLmetric::fillBlock(unsigned block) {
    auto plane = std::make_unique<TplaneMetric>();
    for (unsigned i = 0; i < 256; ++i) {
        // Code units the face lacks get glyph 0 and so measure as its missing-glyph advance; a
        // failed advance read counts as 0.
        FT_UInt glyph = FT_Get_Char_Index(fnt, block * 256 + i);
        FT_Fixed adv = 0;
        if (FT_Get_Advance(fnt, glyph, FT_LOAD_NO_SCALE, &adv)) adv = 0;
        (*plane)[i] = int32_t(adv);
    }
    unicodeMetrics[block] = std::move(plane);
    ++fBlocksRead;
}

double THTMLmetric::widthCSS(char16_t ch, int fontPointSize) {
    if (ch == zeroWidthSpace) return 0;
    if (ch == noBreakSpace) ch = u' ';
    // The high byte picks the block, which is read on first use; the low byte indexes within it.
    const unsigned block = ch >> 8;
    if (!unicodeMetrics[block]) fillBlock(block);
    const double adv = (*unicodeMetrics[block])[ch & 0xFF];
    double width;
    // Both branches use a size truncated to whole centipixels per em (10pt gives 1333).
    // chromeStyle leaves the width unrounded, and the other branch rounds it to centipixels: an
    // advance of 1139 in a 2048 em gives 741.35 against 741. The dots member is overwritten on
    // every call.
    if (chromeStyle) {
        dots = std::trunc(fontPointSize * 96.0 * 100.0 / 72.0);
        width = adv * dots / ems;
    } else {
        dots = std::trunc(fontPointSize * 9600.0 / 72.0) / 100.0;
        width = roundHalfEven(adv * dots * 100.0 / ems);
    }
    // Below 12pt the width is then rounded to whole pixels, ties to even: 741.35 becomes 700.
    if (smallRound && fontPointSize < 12) width = roundHalfEven(width / 100.0) * 100.0;
    return width;
}

double THTMLmetric::lineheightCSS(int fontPointSize) const {
    const TOutlineMetrics& m = *MetricPtr;
    // Height plus external leading is scaled like a width and rounded: 10pt with 2355 units in a
    // 2048 em gives 1533 centipixels.
    return roundHalfEven(fontPointSize * 9600.0 / 72.0 * (m.tmHeight + m.tmExternalLeading) / ems);
}

double THTMLmetric::offsetBaseCSS(int fontPointSize) const {
    const TOutlineMetrics& m = *MetricPtr;
    // The baseline lies the ascent plus both leadings below the top, and the result is left
    // unrounded.
    return fontPointSize * 9600.0 / 72.0 * (m.otmAscent + m.tmInternalLeading + m.tmExternalLeading) / ems;
}

bool THTMLmetric::identical(const std::string& faceName, TfontFeatures features, int charSet, int ppi) const {
    return fFaceName == faceName && FFeatures == features && fCharSet == charSet && this->ppi == ppi;
}

HFONT THTMLmetric::getlogfont(int pointSize) {
    if (pointSize < minPointSize || pointSize > maxPointSize) throw Exception("Point size range error");
    // The range check comes first because the slot index is pointSize - minPointSize; each size
    // builds its QFont once and keeps it for the metric's lifetime.
    std::unique_ptr<QFont>& slot = logfonts[size_t(pointSize - minPointSize)];
    if (!slot) {
        auto f = std::make_unique<QFont>();
        f->setFamilies({QString::fromStdString(fResolvedFamily)});
        // The pixel size is rounded from points: 10pt at 96 ppi gives 13.
        f->setPixelSize(mulDiv(pointSize, ppi, 72));
        f->setWeight(FFeatures.has(ffBold) ? QFont::Bold : QFont::Normal);
        f->setItalic(FFeatures.has(ffItalic));
        f->setUnderline(FFeatures.has(ffUnderline));
        f->setStrikeOut(FFeatures.has(ffStrikeOut));
        f->setKerning(false);  // letters are placed one by one, as GDI draws them
        slot = std::move(f);
    }
    return slot.get();
}

const QRawFont& THTMLmetric::getrawfont(int pointSize) {
    // Calling getlogfont first also checks the range before rawfonts is indexed.
    HFONT font = getlogfont(pointSize);
    std::unique_ptr<QRawFont>& slot = rawfonts[size_t(pointSize - minPointSize)];
    if (!slot) slot = std::make_unique<QRawFont>(QRawFont::fromFont(*font));
    return *slot;
}

const QRawFont& THTMLmetric::getpaperfont(int pointSize) {
    const QRawFont& screen = getrawfont(pointSize);
    std::unique_ptr<QRawFont>& slot = paperfonts[size_t(pointSize - minPointSize)];
    if (!slot) {
        slot = std::make_unique<QRawFont>(screen);
        // The copy is set to the exact size, 13.333 px for 10pt at 96 ppi, while the screen font
        // keeps its whole-pixel size.
        slot->setPixelSize(pointSize * double(ppi) / 72);
    }
    return *slot;
}

THTMLmetric* THTMLmetrics::metrics(const std::string& faceName, TfontFeatures features, int charSet, int ppi) {
    // The last metric returned is checked first. A miss clears it, so a constructor that throws
    // leaves current null and the cache unchanged.
    if (current && current->identical(faceName, features, charSet, ppi)) return current;
    current = nullptr;
    for (auto& m : cache)
        if (m->identical(faceName, features, charSet, ppi)) return current = m.get();
    // Metrics are held by unique_ptr, so pointers already handed out stay valid when the vector
    // grows.
    cache.push_back(std::make_unique<THTMLmetric>(faceName, features, charSet, ppi));
    return current = cache.back().get();
}

THTMLmetrics& documentMetrics() {
    static THTMLmetrics instance;
    return instance;
}
