// The browser profile of the column layout: letters shaped by stretches that
// share a font, lines broken where Chromium breaks them, its line boxes and
// its alignment, written into the same run, line and letter tables as the
// GDI rules so that editing, writing and painting do not care which ran.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "utextlayout.h"
#include "utextlayout_box.h"

namespace {

using namespace browserunit;

// One face per font file and one file per family and style, for the process:
// a face never changes once read.
TbrowserFace* browserFace(const std::string& family, bool bold, bool italic) {
    static std::map<std::string, TbrowserFace*> byFamily;
    TbrowserFace*& face = byFamily[family + (bold ? "/b" : "/") + (italic ? "i" : "")];
    if (!face) face = &browserFaceOfFile(browserFontFile(family, bold, italic));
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

// A CSS length in LayoutUnits, truncated as Chromium does (lengths that went
// through inches come back a hair short). Absurd lengths are held where the
// sum of a box's few lengths stays within range.
int32_t units(double px) {
    constexpr double limit = double(1 << 27);
    const double u = std::trunc((px + 1e-9) * perPixel);
    return u == u ? int32_t(std::clamp(u, -limit, limit)) : 0;
}
double centipixels(double units) { return units * 100.0 / perPixel; }

// Chromium's computed size of a point size, in 1/64 px as its fonts are cut.
int32_t size26(int pointSize) { return int32_t(std::floor(pointSize * 96.0 / 72.0 * perPixel)); }

bool isRule(const Tletter& l) { return l.letter == ruleLetter && l.features.has(ffHR); }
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

// A face from the column's few, the process's table asked only for a new one.
TbrowserFace* TcolumnLayout::faceOf(const Tletter& l) {
    if (!l.fontMetric) return browserFace(l);
    for (const auto& [metric, face] : fFaces)
        if (metric == l.fontMetric) return face;
    if (fFaces.size() >= 16) fFaces.clear();
    fFaces.emplace_back(l.fontMetric, browserFace(l));
    return fFaces.back().second;
}

// A cell holds the letter's fontMetric..font and width..features as they lie in the letter.
static_assert(std::is_standard_layout_v<Tletter>);
static_assert(offsetof(Tletter, font) == offsetof(Tletter, fontMetric) + 8);
static_assert(offsetof(Tletter, fontcolor) == offsetof(Tletter, width) + 4 &&
              offsetof(Tletter, line) == offsetof(Tletter, width) + 8 &&
              offsetof(Tletter, element) == offsetof(Tletter, width) + 12 &&
              offsetof(Tletter, tagNumber) == offsetof(Tletter, width) + 16 &&
              offsetof(Tletter, pointSize) == offsetof(Tletter, width) + 20 &&
              offsetof(Tletter, letter) == offsetof(Tletter, width) + 22 &&
              offsetof(Tletter, justification) == offsetof(Tletter, width) + 24 &&
              offsetof(Tletter, features) == offsetof(Tletter, width) + 25 && sizeof(TfontFeatures) == 1);
constexpr size_t heldFonts = 16, heldPlaces = 26;

void TcolumnLayout::Tcell::hold(const Tletter& l) {
    static_assert(offsetof(Tcell, font) == offsetof(Tcell, metric) + 8 && offsetof(Tcell, width) == offsetof(Tcell, metric) + 16 &&
                  offsetof(Tcell, colour) == offsetof(Tcell, width) + 4 && offsetof(Tcell, line) == offsetof(Tcell, width) + 8 &&
                  offsetof(Tcell, element) == offsetof(Tcell, line) + 4 && offsetof(Tcell, tag) == offsetof(Tcell, width) + 16 &&
                  offsetof(Tcell, pointSize) == offsetof(Tcell, width) + 20 && offsetof(Tcell, letter) == offsetof(Tcell, width) + 22 &&
                  offsetof(Tcell, fill) == offsetof(Tcell, width) + 24 &&
                  offsetof(Tcell, features) == offsetof(Tcell, width) + heldPlaces - 1 && sizeof(Tcell) == 48 &&
                  std::endian::native == std::endian::little);
    std::memcpy(&metric, &l.fontMetric, heldFonts);
    std::memcpy(&width, &l.width, heldPlaces);
}

// Everything collecting reads of a letter, bit for bit; its face goes with its metric.
// In place: a relayout that finds nothing changed is mostly this.
inline bool TcolumnLayout::Tcell::holds(const Tletter& l) const {
    return std::memcmp(&metric, &l.fontMetric, heldFonts) == 0 && std::memcmp(&width, &l.width, heldPlaces) == 0;
}

// The text as the browser keeps it: line breaks and hidden letters left out,
// runs of spaces collapsed to one, none at a paragraph's start. Each letter's
// flags say whether it starts a paragraph and whether it starts a span. The
// only pass over the letters themselves: letters as the last pass found them
// are only compared, collecting resumes at the paragraph of the first that
// changed. Returns where the text first differs from the last shaping's.
int32_t TcolumnLayout::collectText(const std::vector<Tletter>& L) {
    const int32_t count = int32_t(L.size());
    // The font numbers of a layout reused for column after column start again now and then;
    // the text is then collected and shaped afresh.
    if (fFonts.size() > 1024) {
        fFonts.clear();
        fFontNumbers.clear();
        fCellCount = fShapedCount = 0;
    }
    int32_t same = 0;
    const int32_t held = std::min(count, fCellCount);
    while (same < held && fCells[size_t(same)].holds(L[size_t(same)])) ++same;
    if (same == count && count == fCellCount) return fTextCount;
    atLeast(fCells, size_t(count));
    atLeast(fText, size_t(count));
    atLeast(fKeys, size_t(count));
    atLeast(fSpan, size_t(count));
    size_t mark = fMarks.size();
    while (mark > 0 && fMarks[mark - 1].k > same) --mark;
    Tcollect s = mark > 0 ? fMarks[mark - 1] : Tcollect{};
    fMarks.resize(mark > 0 ? mark - 1 : 0);
    fParagraphs.resize(size_t(s.paragraphs));
    fSolid.resize(size_t(s.paragraphs));
    fBreakFont.resize(size_t(s.paragraphs));
    fParagraphs[0] = 0;
    if (s.k == 0) fSolid[0] = 0, fBreakFont[0] = {};
    fStretches.resize(size_t(s.stretches));
    fCellCount = 0;  // a pass that throws (a font missing) leaves the next one to start afresh
    int32_t prefix = -1;
    for (int32_t k = s.k; k < count; ++k) {
        const Tletter& l = L[size_t(k)];
        Tcell& c = fCells[size_t(k)];
        const bool paragraph = startsParagraph(L, size_t(k));
        if (k == 0 || paragraph) {
            s.k = k;
            s.paragraphs = int32_t(fParagraphs.size());
            s.stretches = int32_t(fStretches.size());
            fMarks.push_back(s);
        }
        c.hold(l);
        c.text = -1;
        // A tab is white space the browser collapses like a space: it breaks and stretches too.
        const char16_t ch = l.letter == u'\t' ? u' ' : l.letter;
        const bool space = ch == u' ', lineBreak = l.isLineBreak();
        uint8_t flags = (space ? Tcell::space : 0) | (lineBreak ? Tcell::lineBreak : 0) |
                        (isOpportunity(ch) ? Tcell::opportunity : 0) |
                        (k == 0 || space != s.lastSpaceLetter ? Tcell::opensRun : 0);
        s.lastSpaceLetter = space;
        if (k > 0 && !(sameRun(l, L[size_t(k) - 1]) && l.justification == L[size_t(k) - 1].justification)) {
            ++s.span;
            flags |= newSpan | (space ? 0 : Tcell::opensRun);
        }
        if (paragraph) {
            fParagraphs.push_back(s.t);
            fSolid.push_back(0);
            fBreakFont.push_back({});
            s.lastSpace = s.stretchBreak = s.paragraphStart = true;
            flags |= newParagraph;
        }
        c.flags = flags;
        // Letters with no character in the page's text: line breaks, the mark after one, rules.
        // A line break stands on the line it ends, in its own font.
        if (lineBreak) fSolid.back() = 1, fBreakFont.back() = {faceOf(l), size26(l.pointSize)};
        if (lineBreak || l.letter == zeroWidthSpace) continue;
        if (isRule(l)) {
            fSolid.back() = 1;
            c.flags = flags | Tcell::rule;
            continue;
        }
        if (ch == u' ' && s.lastSpace) continue;
        s.lastSpace = ch == u' ';
        if (l.fontMetric != s.metric || l.pointSize != s.metricSize || !l.fontMetric) {
            s.metric = l.fontMetric;
            s.metricSize = l.pointSize;
            const TfontKey next{faceOf(l), size26(l.pointSize)};
            // Chromium shapes a span together with the next only when their fonts
            // are described alike: the same face under another family name is apart.
            s.stretchBreak |= next.face != s.font.face || next.size26 != s.font.size26 || s.familyAt < 0 ||
                              L[size_t(s.familyAt)].face != l.face;
            s.familyAt = k;
            s.font = next;
            s.fontNumber = fontNumber(next);
        }
        const int32_t t = s.t++;
        const TshapeKey key{s.fontNumber, ch, s.stretchBreak, s.paragraphStart};
        if (prefix < 0 && !(t < fShapedCount && fShapedKeys[size_t(t)] == key)) prefix = t;
        if (s.stretchBreak) fStretches.push_back(t);
        if (s.span != s.textSpan) {
            c.flags = flags | Tcell::spanStart;
            s.textSpan = s.span;
        }
        c.text = t;
        fText[size_t(t)] = ch;
        fKeys[size_t(t)] = key;
        fSpan[size_t(t)] = s.span;
        s.stretchBreak = s.paragraphStart = false;
    }
    fCellCount = count;
    fTextCount = s.t;
    return prefix < 0 ? s.t : prefix;
}

// Shapes stretches of the text in [from, to) into fAdvance and fSafe; to ends a stretch.
void TcolumnLayout::shapeRange(int32_t from, int32_t to) {
    while (from < to) {
        int32_t end = from + 1;
        while (end < to && !fShapedKeys[size_t(end)].stretchStart) ++end;
        const TfontKey& k = fontOf(fShapedKeys[size_t(from)]);
        k.face->shape(std::u16string_view(fText).substr(size_t(from), size_t(end - from)), k.size26 / double(perPixel),
                      fPieceAdvance, &fPieceSafe);
        std::copy(fPieceAdvance.begin(), fPieceAdvance.end(), fAdvance.begin() + from);
        std::copy(fPieceSafe.begin(), fPieceSafe.end(), fSafe.begin() + from);
        from = end;
    }
}

// Advances for the text: those of the last shaping where nothing changed, the
// changed part reshaped from the safe cut before it to the safe cut after it.
// The text first differs from the last shaping's at prefix.
void TcolumnLayout::shapeText(int32_t prefix) {
    const int32_t n = fTextCount, old = fShapedCount;
    if (prefix == n && n == old) return;
    int32_t suffix = 0;
    while (suffix < std::min(n, old) - prefix && fKeys[size_t(n - 1 - suffix)] == fShapedKeys[size_t(old - 1 - suffix)])
        ++suffix;
    // The shaped keys become the collected ones (collecting wrote only from where
    // it resumed): the changed middle copied in, the same end moved.
    atLeast(fShapedKeys, size_t(n));
    const auto keys = fShapedKeys.begin();
    if (n > old) std::copy_backward(keys + (old - suffix), keys + old, keys + n);
    else if (n < old) std::copy(keys + (old - suffix), keys + old, keys + (n - suffix));
    std::copy(fKeys.begin() + prefix, fKeys.begin() + (n - suffix), keys + prefix);
    // A cut holds when the last shaping could be cut there and, next to the
    // change, the new text is cut there too (its stretch starts there).
    auto safeBefore = [&](int32_t i) { return i >= old || fShapedSafe[size_t(i)]; };
    auto startsStretch = [&](int32_t i) { return i >= n || fShapedKeys[size_t(i)].stretchStart; };
    int32_t from = prefix, to = n - suffix;
    while (from > 0 && !(safeBefore(from) && (from < prefix || startsStretch(from)))) --from;
    while (to < n && !(safeBefore(to - n + old) && (to > n - suffix || startsStretch(to)))) ++to;
    sized(fAdvance, size_t(n));
    sized(fSafe, size_t(n));
    std::copy(fShapedAdvance.begin(), fShapedAdvance.begin() + from, fAdvance.begin());
    std::copy(fShapedSafe.begin(), fShapedSafe.begin() + from, fSafe.begin());
    std::copy(fShapedAdvance.end() - (n - to), fShapedAdvance.end(), fAdvance.begin() + to);
    std::copy(fShapedSafe.end() - (n - to), fShapedSafe.end(), fSafe.begin() + to);
    shapeRange(from, to);
    std::swap(fAdvance, fShapedAdvance);
    std::swap(fSafe, fShapedSafe);
    // Break opportunities look at a paragraph's whole text: only a paragraph
    // the change reaches is looked at again.
    sized(fBreaks, size_t(n));
    for (size_t p = 0; p < fParagraphs.size(); ++p) {
        const int32_t start = fParagraphs[p], end = p + 1 < fParagraphs.size() ? fParagraphs[p + 1] : n;
        if (end < prefix) {
            std::copy(fShapedBreaks.begin() + start, fShapedBreaks.begin() + end, fBreaks.begin() + start);
        } else if (start >= n - suffix && start > 0) {
            std::copy(fShapedBreaks.begin() + (start - n + old), fShapedBreaks.begin() + (end - n + old),
                      fBreaks.begin() + start);
        } else {
            browserBreakOpportunities(std::u16string_view(fText).substr(size_t(start), size_t(end - start)), fPieceBreaks);
            std::copy(fPieceBreaks.begin(), fPieceBreaks.end(), fBreaks.begin() + start);
        }
    }
    std::swap(fBreaks, fShapedBreaks);
    fShapedCount = n;
}

// Lines of each paragraph; an empty paragraph holds an empty line when it has
// a line break or a rule, or is the only one (white space after a last break makes no line).
void TcolumnLayout::breakText(int32_t avail) {
    fTextLines.clear();
    fFirstLine.clear();
    const int32_t n = fTextCount;
    for (size_t p = 0; p < fParagraphs.size(); ++p) {
        const int32_t start = fParagraphs[p], end = p + 1 < fParagraphs.size() ? fParagraphs[p + 1] : n;
        if (start == end) {
            const bool trailing = p > 0 && p + 1 == fParagraphs.size() && !fSolid[p];
            fFirstLine.push_back(trailing ? -1 : int32_t(fTextLines.size()));
            if (!trailing) fTextLines.push_back({start, end, 0, 0, true, int32_t(p)});
            continue;
        }
        fFirstLine.push_back(int32_t(fTextLines.size()));
        fBreaker.clear();
        const std::u16string_view text = std::u16string_view(fText).substr(size_t(start), size_t(end - start));
        const double* hyphens = hyphenAdvances(start, end);
        browserBreakLines(text, fShapedAdvance.data() + start, fSpan.data() + start, fShapedBreaks.data() + start, avail,
                          fBreaker, hyphens);
        for (size_t k = 0; k < fBreaker.size(); ++k) {
            const int32_t from = start + fBreaker[k].start, to = k + 1 < fBreaker.size() ? start + fBreaker[k + 1].start : end;
            int32_t trimmed = to, opportunities = 0;
            while (trimmed > from && fText[size_t(trimmed - 1)] == u' ') --trimmed;
            for (int32_t i = from; i < trimmed; ++i) opportunities += isOpportunity(fText[size_t(i)]);
            const double hyphen = fBreaker[k].hyphen ? hyphens[to - 1 - start] : 0;
            fTextLines.push_back({from, to, fBreaker[k].width, opportunities, k + 1 == fBreaker.size(), int32_t(p), hyphen});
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
    const int32_t lines = int32_t(fTextLines.size());
    // The first letter finds its line as a paragraph's first letter does.
    int32_t line = -1, paragraph = 0, done = 0, nextStart = INT32_MIN, run = -1;
    double expansion = 0, piece = 0;
    int32_t hyphenAt = -1;  // the soft hyphen that ends the line, shown as a hyphen
    // The open run's width and line breaks, written when it closes.
    double runWidth = 0;
    int32_t runBreaks = 0;
    bool runSpace = false;
    const double* advance = fShapedAdvance.data();
    Tcell* cells = fCells.data();
    const int32_t count = int32_t(L.size());
    auto closeRun = [&](int32_t end) {
        Trun& r = fRuns[size_t(run)];
        r.count = end - r.start;
        r.width = runWidth;
        r.breaks = runBreaks;
    };
    for (int32_t k = 0; k < count; ++k) {
        Tcell& c = cells[k];
        const int32_t t = c.text;
        const uint8_t flags = c.flags;
        bool opens = flags & Tcell::opensRun;
        // The line changes where a paragraph starts and where the text reaches the next line's start.
        if ((flags & newParagraph) || t >= nextStart) {
            int32_t to = std::max(line, 0);
            if ((flags & newParagraph) && fFirstLine[size_t(++paragraph)] >= 0) to = fFirstLine[size_t(paragraph)];
            if (t >= 0)
                while (to + 1 < lines && fTextLines[size_t(to) + 1].start <= t) ++to;
            nextStart = to + 1 < lines ? fTextLines[size_t(to) + 1].start : INT32_MAX;
            if (to != line) {
                // Where the line starts, as its alignment puts it.
                line = to;
                const TtextLine& tl = fTextLines[size_t(line)];
                const int32_t room = std::max(avail - tl.width, 0);
                const tFillMode mode = c.fill;
                expansion = mode == fmFill && !tl.lastOfParagraph && tl.opportunities > 0 ? double(room) / perPixel / tl.opportunities : 0;
                done = contentLeft + (mode == fmRJ ? room : mode == fmCJ ? room / 2 : 0);
                piece = 0;
                hyphenAt = tl.hyphen > 0 ? tl.end - 1 : -1;
                opens = true;
            }
        }
        // Each span's piece of a line is placed at whole LayoutUnits (a line starts a piece).
        if (flags & Tcell::spanStart) {
            done += ceilUnits(piece);
            piece = 0;
        }
        const bool space = flags & Tcell::space;
        if (opens) {
            if (run >= 0) closeRun(k);
            run = fRunCount++;
            Trun& r = grow(fRuns, run);
            r = Trun{};
            r.isSpace = runSpace = space;
            r.start = k;
            r.line = line;
            r.x = 100 * (done / double(perPixel) + piece);
            r.tag = space ? 0 : c.tag;
            runWidth = 0;
            runBreaks = 0;
            Tline& ln = fLines[size_t(line)];
            if (ln.firstRun < 0) ln.firstRun = run;
            if (space) ++ln.spaceRuns;
            else ln.lastWordRun = run;
        }
        // A letter's width: its advance, a line break's own, 0 for a letter left out of the text.
        double width = 0;
        if (t >= 0) {
            const double a = t == hyphenAt ? fTextLines[size_t(line)].hyphen : advance[t];
            width = 100 * a;
            piece += a + (flags & Tcell::opportunity ? expansion : 0);
        } else if (flags & (Tcell::lineBreak | Tcell::rule)) {
            if (flags & Tcell::rule) fRuleLine[size_t(line)] = k + 1;
            else width = c.width;
        }
        if (!runSpace) {
            runWidth += width;
        } else if ((flags & Tcell::lineBreak) && runBreaks++ == 0) {
            runWidth = lineBreakWidth;  // a space run is as wide as its first space, or a line break
        } else if (opens) {
            runWidth = width;
        }
        // Letters are written only where they change: a relayout stays a read of the column.
        // (line and element lie side by side: one comparison.)
        uint64_t held;
        std::memcpy(&held, &c.line, sizeof held);
        // Compared as stored: a width that rounds to the letter's is no change.
        const float stored = float(width);
        if ((c.width != stored) | (held != (uint64_t(uint32_t(line)) | uint64_t(uint32_t(run)) << 32))) {
            Tletter& l = L[size_t(k)];
            if (c.width != stored) l.width = c.width = stored;
            if (c.element != run) l.element = c.element = run;
            if (c.line != line) l.line = c.line = line;
        }
    }
    if (run >= 0) closeRun(count);
    for (int32_t k = 0; k <= fLineCount; ++k) {
        Tline& ln = fLines[size_t(k)];
        if (ln.firstRun < 0) ln.firstRun = std::max(fRunCount - 1, 0);
        ln.usedWidth = centipixels(fTextLines[size_t(k)].width);
    }
}

// The hyphen a line ending at a soft hyphen shows, in the soft hyphen's font.
uint32_t TcolumnLayout::fontNumber(const TfontKey& key) {
    const auto [at, added] = fFontNumbers.try_emplace(key, uint32_t(fFonts.size()));
    if (added) fFonts.push_back(key);
    return at->second;
}

double TcolumnLayout::hyphenAdvance(const TfontKey& key) {
    for (const ThyphenFont& h : fHyphenFonts)
        if (h.face == key.face && h.size26 == key.size26) return h.advance;
    const char16_t hyphen = hyphenShown(*key.face);
    key.face->shape(std::u16string_view(&hyphen, 1), key.size26 / double(perPixel), fPieceAdvance);
    if (fHyphenFonts.size() >= 16) fHyphenFonts.clear();
    fHyphenFonts.push_back({key.face, key.size26, fPieceAdvance[0]});
    return fPieceAdvance[0];
}

// For the text [start, end): the hyphen each soft hyphen would show; null when it has none.
const double* TcolumnLayout::hyphenAdvances(int32_t start, int32_t end) {
    const std::u16string_view text = std::u16string_view(fText).substr(size_t(start), size_t(end - start));
    if (text.find(softHyphen) == text.npos) return nullptr;
    fHyphen.assign(text.size(), 0);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == softHyphen) fHyphen[i] = hyphenAdvance(fontOf(fShapedKeys[size_t(start) + i]));
    return fHyphen.data();
}

// The inline box of a font, from a few kept: a column has few fonts.
TbrowserBoxHeight TcolumnLayout::boxOf(const TfontKey& key) {
    for (const TfontBox& b : fBoxes)
        if (b.face == key.face && b.size26 == key.size26) return b.box;
    const TbrowserBoxHeight box = browserInlineBox(key.face->fontHeight(key.size26 / double(perPixel)), -1);
    if (fBoxes.size() >= 16) fBoxes.clear();
    fBoxes.push_back({key.face, key.size26, box});
    return box;
}

// Line boxes: the strut, every font with a letter on the line (fallback faces
// included) and that of the line break ending it, all on one baseline. A rule is a line as high as the rule.
void TcolumnLayout::lineBoxes(const std::vector<Tletter>& L) {
    const TbrowserBoxHeight strut = strutBox();
    size_t stretch = 0;
    for (int32_t k = 0; k <= fLineCount; ++k) {
        const TtextLine& t = fTextLines[size_t(k)];
        TbrowserLineBox lb;
        lb.add(strut);
        // The font changes only where a stretch starts.
        if (t.start < t.end) lb.add(boxOf(fontOf(fShapedKeys[size_t(t.start)])));
        if (t.lastOfParagraph && fBreakFont[size_t(t.paragraph)].face) lb.add(boxOf(fBreakFont[size_t(t.paragraph)]));
        // A span's line-height is normal: the faces its letters fell back to count too.
        for (int32_t i = t.start; i < t.end; ++i) {
            const char16_t c = fText[size_t(i)];
            if (c < 0x80 || (c >= 0xD800 && c < 0xE000)) continue;
            const TfontKey& key = fontOf(fShapedKeys[size_t(i)]);
            if (key.face->has(c)) continue;
            if (TbrowserFace* fallback = browserFallbackFace(c)) lb.add(boxOf({fallback, key.size26}));
        }
        while (stretch < fStretches.size() && fStretches[stretch] <= t.start) ++stretch;
        for (; stretch < fStretches.size() && fStretches[stretch] < t.end; ++stretch)
            lb.add(boxOf(fontOf(fShapedKeys[size_t(fStretches[stretch])])));
        Tline& ln = fLines[size_t(k)];
        ln.baseline = centipixels(lb.baseline());
        ln.height = centipixels(lb.height());
        if (const int32_t rule = fRuleLine[size_t(k)]) ln.height = ln.baseline = L[size_t(rule - 1)].height;
    }
}

std::pair<double, double> TcolumnLayout::glyphBox(const Tletter& l) {
    if (!browserProfile() || !l.fontMetric) return {l.descent, double(l.height) - l.descent};
    const TbrowserFontHeight h = faceOf(l)->fontHeight(size26(l.pointSize) / double(perPixel));
    return {100.0 * h.ascent, 100.0 * h.descent};
}

void TcolumnLayout::layoutBrowser(TDIV& div, const TcolumnBox& box) {
    shapeText(collectText(div.content));
    const int32_t avail = units(box.width) - units(box.padLeft) - units(box.padRight) - units(box.borderLeft) -
                          units(box.borderRight);
    breakText(avail);
    placeRuns(div.content, box, avail);
    lineBoxes(div.content);
    const double top = centipixels(units(box.padTop) + units(box.borderTop)) + 100 * convertDimension(div.dCellTop, ut_px);
    placeLines(div, top, fLines, fLineCount);
}
