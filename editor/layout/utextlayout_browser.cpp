// The browser profile of the column layout: letters shaped by stretches that
// share a font, lines broken where Chromium breaks them, its line boxes and
// its alignment, written into the same run, line and letter tables as the
// GDI rules so that editing, writing and painting do not care which ran.
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "utextlayout.h"
#include "utextlayout_box.h"

namespace {

using namespace browserunit;

// One face per font file and one file per family and style, for the process:
// a face never changes once read.
TbrowserFace* browserFace(const std::string& family, bool bold, bool italic) {
    static std::map<std::string, TbrowserFace*> byFamily;
    static std::map<std::string, std::unique_ptr<TbrowserFace>> byFile;
    TbrowserFace*& face = byFamily[family + (bold ? "/b" : "/") + (italic ? "i" : "")];
    if (!face) {
        const TbrowserFontFile file = browserFontFile(family, bold, italic);
        std::unique_ptr<TbrowserFace>& slot = byFile[file.file + "#" + std::to_string(file.index)];
        if (!slot) slot = std::make_unique<TbrowserFace>(file.file, file.index);
        face = slot.get();
    }
    return face;
}

// The same through the letter's metric, which names one family and style.
TbrowserFace* browserFace(const Tletter& l) {
    static std::unordered_map<const THTMLmetric*, TbrowserFace*> byMetric;
    auto face = [&] { return browserFace(l.face, l.features.has(ffBold), l.features.has(ffItalic)); };
    if (!l.fontMetric) return face();
    TbrowserFace*& f = byMetric[l.fontMetric];
    if (!f) f = face();
    return f;
}

// A CSS length in LayoutUnits; lengths that went through inches come back a hair short.
int32_t units(double px) { return fromLength(px + 1e-9); }
double centipixels(double units) { return units * 100.0 / perPixel; }

// Chromium's computed size of a point size, in 1/64 px as its fonts are cut.
int32_t size26(int pointSize) { return int32_t(std::floor(pointSize * 96.0 / 72.0 * perPixel)); }

bool isRule(const Tletter& l) { return l.letter == ruleLetter && l.features.has(ffHR); }
// Letters with no character in the page's text: the mark after a line break, rules.
bool isHidden(const Tletter& l) { return l.letter == zeroWidthSpace || isRule(l); }
bool isOpportunity(char16_t c) { return c == u' ' || c == noBreakSpace; }

// A paragraph ends at a line break and where the fill mode changes (the writer
// starts a paragraph there); a break that opens a paragraph belongs to the one it ends.
bool startsParagraph(const std::vector<Tletter>& L, size_t k) {
    return k > 0 && (L[k - 1].isLineBreak() || (L[k].justification != L[k - 1].justification && !L[k].isLineBreak()));
}

// The default font and the writer's line-height: 8px of every paragraph make its strut.
TbrowserBoxHeight strutBox() {
    static const TbrowserBoxHeight box = [] {
        return browserInlineBox(browserFace("Times New Roman", false, false)->fontHeight(16), 8 * perPixel);
    }();
    return box;
}

}  // namespace

std::optional<TlayoutProfile> layoutProfileFromText(std::string_view text) {
    if (text == "browser") return TlayoutProfile::browser;
    if (text == "gdi") return TlayoutProfile::gdi;
    return std::nullopt;
}

bool TcolumnLayout::browserProfile() const { return doc && doc->view().layoutProfile == TlayoutProfile::browser; }

// The text as the browser keeps it: line breaks and hidden letters left out,
// runs of spaces collapsed to one, none at a paragraph's start.
void TcolumnLayout::collectText(const std::vector<Tletter>& L) {
    fText.clear();
    fKeys.clear();
    fSpan.clear();
    fParagraphs.assign(1, 0);
    fSolid.assign(1, 0);
    fTextOf.resize(L.size());
    bool lastSpace = true, stretchBreak = true;
    int32_t span = 0;
    const THTMLmetric* metric = nullptr;
    const std::string* family = nullptr;
    int32_t metricSize = -1;
    TshapeKey font;
    for (size_t k = 0; k < L.size(); ++k) {
        const Tletter& l = L[k];
        fTextOf[k] = -1;
        if (k > 0 && !(sameRun(l, L[k - 1]) && l.justification == L[k - 1].justification)) ++span;
        if (startsParagraph(L, k)) {
            fParagraphs.push_back(int32_t(fText.size()));
            fSolid.push_back(0);
            lastSpace = stretchBreak = true;
        }
        if (l.isLineBreak() || isRule(l)) fSolid.back() = 1;
        if (l.isLineBreak() || isHidden(l)) continue;
        const char16_t ch = l.letter == u'\t' ? u' ' : l.letter;
        if (ch == u' ' && lastSpace) continue;
        lastSpace = ch == u' ';
        if (l.fontMetric != metric || l.pointSize != metricSize || !l.fontMetric) {
            metric = l.fontMetric;
            metricSize = l.pointSize;
            const TshapeKey next{browserFace(l), size26(l.pointSize)};
            // Chromium shapes a span together with the next only when their fonts
            // are described alike: the same face under another family name is apart.
            stretchBreak |= next.face != font.face || next.size26 != font.size26 || !family || *family != l.face;
            family = &l.face;
            font = next;
        }
        fTextOf[k] = int32_t(fText.size());
        fText.push_back(ch);
        fKeys.push_back({font.face, font.size26, ch, stretchBreak});
        fSpan.push_back(span);
        stretchBreak = false;
    }
}

// Shapes stretches of the text in [from, to) into fAdvance and fSafe; to ends a stretch.
void TcolumnLayout::shapeRange(int32_t from, int32_t to) {
    while (from < to) {
        int32_t end = from + 1;
        while (end < to && !fKeys[size_t(end)].stretchStart) ++end;
        const TshapeKey& k = fKeys[size_t(from)];
        k.face->shape(std::u16string_view(fText).substr(size_t(from), size_t(end - from)), k.size26 / double(perPixel),
                      fPieceAdvance, &fPieceSafe);
        std::copy(fPieceAdvance.begin(), fPieceAdvance.end(), fAdvance.begin() + from);
        std::copy(fPieceSafe.begin(), fPieceSafe.end(), fSafe.begin() + from);
        from = end;
    }
}

// Advances for the text: those of the last shaping where nothing changed, the
// changed part reshaped from the safe cut before it to the safe cut after it.
void TcolumnLayout::shapeText() {
    const int32_t n = int32_t(fKeys.size()), old = int32_t(fShapedKeys.size());
    int32_t prefix = 0, suffix = 0;
    while (prefix < std::min(n, old) && fKeys[size_t(prefix)] == fShapedKeys[size_t(prefix)]) ++prefix;
    while (suffix < std::min(n, old) - prefix && fKeys[size_t(n - 1 - suffix)] == fShapedKeys[size_t(old - 1 - suffix)])
        ++suffix;
    const bool changed = prefix != n || n != old;
    if (changed) {
        // A cut holds when the last shaping could be cut there and, next to the
        // change, the new text is cut there too (its stretch starts there).
        auto safeBefore = [&](int32_t i) { return i >= old || fShapedSafe[size_t(i)]; };
        auto startsStretch = [&](int32_t i) { return i >= n || fKeys[size_t(i)].stretchStart; };
        int32_t from = prefix, to = n - suffix;
        while (from > 0 && !(safeBefore(from) && (from < prefix || startsStretch(from)))) --from;
        while (to < n && !(safeBefore(to - n + old) && (to > n - suffix || startsStretch(to)))) ++to;
        fAdvance.resize(size_t(n));
        fSafe.resize(size_t(n));
        std::copy(fShapedAdvance.begin(), fShapedAdvance.begin() + from, fAdvance.begin());
        std::copy(fShapedSafe.begin(), fShapedSafe.begin() + from, fSafe.begin());
        std::copy(fShapedAdvance.end() - (n - to), fShapedAdvance.end(), fAdvance.begin() + to);
        std::copy(fShapedSafe.end() - (n - to), fShapedSafe.end(), fSafe.begin() + to);
        shapeRange(from, to);
        std::swap(fAdvance, fShapedAdvance);
        std::swap(fSafe, fShapedSafe);
        fShapedKeys = fKeys;
        // Break opportunities look at a paragraph's whole text.
        fBreaks.resize(size_t(n));
        for (size_t p = 0; p < fParagraphs.size(); ++p) {
            const int32_t start = fParagraphs[p], end = p + 1 < fParagraphs.size() ? fParagraphs[p + 1] : n;
            browserBreakOpportunities(std::u16string_view(fText).substr(size_t(start), size_t(end - start)), fPieceBreaks);
            std::copy(fPieceBreaks.begin(), fPieceBreaks.end(), fBreaks.begin() + start);
        }
    }
}

// Lines of each paragraph; an empty paragraph holds an empty line when it has
// a line break or a rule, or is the only one (white space after a last break makes no line).
void TcolumnLayout::breakText(int32_t avail) {
    fTextLines.clear();
    fFirstLine.clear();
    const int32_t n = int32_t(fText.size());
    for (size_t p = 0; p < fParagraphs.size(); ++p) {
        const int32_t start = fParagraphs[p], end = p + 1 < fParagraphs.size() ? fParagraphs[p + 1] : n;
        if (start == end) {
            const bool trailing = p > 0 && p + 1 == fParagraphs.size() && !fSolid[p];
            fFirstLine.push_back(trailing ? -1 : int32_t(fTextLines.size()));
            if (!trailing) fTextLines.push_back({start, end, 0, 0, true});
            continue;
        }
        fFirstLine.push_back(int32_t(fTextLines.size()));
        fBreaker.clear();
        const std::u16string_view text = std::u16string_view(fText).substr(size_t(start), size_t(end - start));
        browserBreakLines(text, fShapedAdvance.data() + start, fSpan.data() + start, fBreaks.data() + start, avail, fBreaker);
        for (size_t k = 0; k < fBreaker.size(); ++k) {
            const int32_t from = start + fBreaker[k].start, to = k + 1 < fBreaker.size() ? start + fBreaker[k + 1].start : end;
            int32_t trimmed = to, opportunities = 0;
            while (trimmed > from && fText[size_t(trimmed - 1)] == u' ') --trimmed;
            for (int32_t i = from; i < trimmed; ++i) opportunities += isOpportunity(fText[size_t(i)]);
            fTextLines.push_back({from, to, fBreaker[k].width, opportunities, k + 1 == fBreaker.size()});
        }
    }
}

// Every letter's line and width, the runs cut at line ends, each run's x as
// the browser aligns the line (centipixels from the border box's left).
void TcolumnLayout::placeRuns(std::vector<Tletter>& L, const TcolumnBox& box, int32_t avail) {
    fRunCount = 0;
    fLineCount = int32_t(fTextLines.size()) - 1;
    fRuleLine.assign(fTextLines.size(), 0);
    for (int32_t k = 0; k <= fLineCount; ++k) startLine(k, -1);
    const int32_t contentLeft = units(box.borderLeft) + units(box.padLeft);
    int32_t line = 0, paragraph = 0, runStart = 0, runLine = 0, done = 0, lastSpan = -1;
    double runX = 0, expansion = 0, piece = 0;
    auto startLineAt = [&](int32_t index, tFillMode mode) {
        line = index;
        const TtextLine& t = fTextLines[size_t(line)];
        const int32_t space = std::max(avail - t.width, 0);
        expansion = mode == fmFill && !t.lastOfParagraph && t.opportunities > 0 ? double(space) / perPixel / t.opportunities : 0;
        done = contentLeft + (mode == fmRJ ? space : mode == fmCJ ? space / 2 : 0);
        piece = 0;
        lastSpan = -1;
    };
    auto close = [&](int32_t end) {
        if (end == runStart) return;
        const bool space = L[size_t(runStart)].isSpace();
        const int32_t index = fRunCount;
        closeRun(L, end, end - runStart, space);
        Trun& r = fRuns[size_t(index)];
        r.line = runLine;
        r.x = runX;
        Tline& ln = fLines[size_t(runLine)];
        if (ln.firstRun < 0) ln.firstRun = index;
        if (space)
            ++ln.spaceRuns;
        else
            ln.lastWordRun = index;
        runStart = end;
    };
    startLineAt(0, L[0].justification);
    for (int32_t k = 0; k < int32_t(L.size()); ++k) {
        Tletter& l = L[size_t(k)];
        const int32_t t = fTextOf[size_t(k)];
        int32_t to = line;
        if (startsParagraph(L, size_t(k)) && fFirstLine[size_t(++paragraph)] >= 0) to = fFirstLine[size_t(paragraph)];
        if (t >= 0)
            while (size_t(to) + 1 < fTextLines.size() && fTextLines[size_t(to) + 1].start <= t) ++to;
        if (to != line) {
            close(k);
            startLineAt(to, l.justification);
        }
        if (k > runStart && (l.isSpace() != L[size_t(runStart)].isSpace() || (!l.isSpace() && !sameRun(l, L[size_t(k - 1)]))))
            close(k);
        // Each span's piece of a line is placed at whole LayoutUnits.
        if (t >= 0 && fSpan[size_t(t)] != lastSpan) {
            done += ceilUnits(piece);
            piece = 0;
            lastSpan = fSpan[size_t(t)];
        }
        if (k == runStart) {
            runLine = line;
            runX = 100 * (done / double(perPixel) + piece);
        }
        if (isRule(l)) fRuleLine[size_t(line)] = k + 1;
        if (t >= 0) {
            l.width = 100 * fShapedAdvance[size_t(t)];
            piece += fShapedAdvance[size_t(t)] + (isOpportunity(l.letter) ? expansion : 0);
        } else if (!l.isLineBreak()) {
            l.width = 0;
        }
        l.line = line;
    }
    close(int32_t(L.size()));
    for (int32_t k = 0; k <= fLineCount; ++k) {
        Tline& ln = fLines[size_t(k)];
        if (ln.firstRun < 0) ln.firstRun = std::max(fRunCount - 1, 0);
        ln.usedWidth = centipixels(fTextLines[size_t(k)].width);
    }
}

// Line boxes: the strut, every font with a letter on the line, and the font of
// a span that begins the next line, whose box opens at this line's end. A rule
// is a line as high as the rule.
void TcolumnLayout::lineBoxes(const std::vector<Tletter>& L) {
    const TbrowserBoxHeight strut = strutBox();
    TshapeKey font;
    TbrowserBoxHeight box;
    TbrowserLineBox before, lb;
    for (int32_t k = 0; k <= fLineCount; ++k) {
        const TtextLine& t = fTextLines[size_t(k)];
        lb = TbrowserLineBox{};
        lb.add(strut);
        for (int32_t i = t.start; i < t.end; ++i) {
            const TshapeKey& key = fKeys[size_t(i)];
            if (key.face != font.face || key.size26 != font.size26) {
                font = key;
                box = browserInlineBox(font.face->fontHeight(font.size26 / double(perPixel)), -1);
            }
            lb.add(box);
            if (i == t.start && k > 0 && !fTextLines[size_t(k - 1)].lastOfParagraph && fSpan[size_t(i)] != fSpan[size_t(i - 1)])
                before.add(box);
        }
        if (k > 0) {
            fLines[size_t(k - 1)].baseline = centipixels(before.baseline());
            fLines[size_t(k - 1)].height = centipixels(before.height());
        }
        before = lb;
    }
    fLines[size_t(fLineCount)].baseline = centipixels(before.baseline());
    fLines[size_t(fLineCount)].height = centipixels(before.height());
    for (int32_t k = 0; k <= fLineCount; ++k)
        if (const int32_t rule = fRuleLine[size_t(k)]) {
            fLines[size_t(k)].height = fLines[size_t(k)].baseline = L[size_t(rule - 1)].height;
        }
}

void TcolumnLayout::layoutBrowser(TDIV& div, const TcolumnBox& box) {
    collectText(div.content);
    shapeText();
    const int32_t avail = units(box.width) - units(box.padLeft) - units(box.padRight) - units(box.borderLeft) -
                          units(box.borderRight);
    breakText(avail);
    placeRuns(div.content, box, avail);
    lineBoxes(div.content);
    const double top = centipixels(units(box.padTop) + units(box.borderTop)) + 100 * convertDimension(div.dCellTop, ut_px);
    placeLines(div, top, fLines, fLineCount);
}
