// Font metrics in CSS units: advance widths, line heights and baseline
// offsets in centipixels, computed from a face's own tables as GDI reports
// them at a character height equal to the em square.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "u4defs.h"

class QRawFont;

struct FT_FaceRec_;
struct FT_LibraryRec_;

constexpr int DEFAULT_CHARSET = 1;

// Advances, in design units, of the 256 code units sharing one high byte.
using TplaneMetric = std::array<int32_t, 256>;
using PTplaneMetric = TplaneMetric*;
using TunicodePlane = std::array<std::unique_ptr<TplaneMetric>, 256>;

// The text metrics GDI gives for a font whose height is its em square.
struct TOutlineMetrics {
    int32_t otmEMSquare = 0;
    int32_t tmHeight = 0;           // usWinAscent + usWinDescent
    int32_t tmInternalLeading = 0;  // tmHeight - em square
    int32_t tmExternalLeading = 0;
    int32_t otmAscent = 0;          // sTypoAscender
};

// One face with one feature set.
class THTMLmetric {
public:
    static constexpr int minPointSize = 4, maxPointSize = 144;

    // ppi: the display resolution of the screen fonts (widths are in CSS units at any resolution).
    THTMLmetric(const std::string& faceName, TfontFeatures features, int charSet, int ppi = 96);
    ~THTMLmetric();
    THTMLmetric(const THTMLmetric&) = delete;
    THTMLmetric& operator=(const THTMLmetric&) = delete;

    double widthCSS(char16_t ch, int fontPointSize);
    double lineheightCSS(int fontPointSize) const;
    double offsetBaseCSS(int fontPointSize) const;
    bool identical(const std::string& faceName, TfontFeatures features, int charSet, int ppi = 96) const;
    HFONT getlogfont(int pointSize);
    // The screen font as a raw font, for drawing glyphs without shaping.
    const QRawFont& getrawfont(int pointSize);
    // The same at the exact size of the points (not rounded to whole pixels), for paper.
    const QRawFont& getpaperfont(int pointSize);

    const TOutlineMetrics& outlineMetrics() const { return *MetricPtr; }
    // The family and file fontconfig chose for the face name.
    const std::string& resolvedFamily() const { return fResolvedFamily; }
    const std::string& fontFile() const { return fFile; }
    int fontIndex() const { return fIndex; }
    // How many width blocks have been read from the face.
    int blocksRead() const { return fBlocksRead; }

    FT_FaceRec_* fnt = nullptr;  // measuring face, unscaled
    int32_t ppi = 96;
    uint32_t ems = 0;
    TunicodePlane unicodeMetrics;
    std::string fFaceName;
    TfontFeatures FFeatures;
    int32_t fCharSet = DEFAULT_CHARSET;
    std::array<std::unique_ptr<QFont>, maxPointSize - minPointSize + 1> logfonts;
    bool chromeStyle = true;
    bool smallRound = true;
    double dots = 0;
    std::unique_ptr<TOutlineMetrics> MetricPtr;
    std::array<std::unique_ptr<QRawFont>, maxPointSize - minPointSize + 1> rawfonts, paperfonts;

private:
    void fillBlock(unsigned block);

    std::shared_ptr<FT_LibraryRec_> fLibrary;
    std::string fResolvedFamily;
    std::string fFile;
    int fIndex = 0;
    int fBlocksRead = 0;
};

// The process-wide cache: one metric per face, feature set, character set and
// display resolution; shared by every document, since a metric never changes.
class THTMLmetrics {
public:
    THTMLmetric* metrics(const std::string& faceName, TfontFeatures features, int charSet, int ppi = 96);
    int count() const { return int(cache.size()); }

    std::vector<std::unique_ptr<THTMLmetric>> cache;
    THTMLmetric* current = nullptr;
};

// The one cache, created on first use and kept until exit.
THTMLmetrics& documentMetrics();
