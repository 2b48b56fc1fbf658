/*
 * Edits a column's letters and lays them out for the non-browser profile. addLetter, setLetterFont
 * and setFillMode change letters measured from font metrics, and each bumps the column's revision.
 * TcolumnLayout keys its tables by column index, revision, letter count and width, so a changed
 * column counts as stale and justify lays it out again. Layout runs in order: buildRuns groups
 * letters into word and space runs, storeWordRests puts each word's remaining width in x, and
 * breakLines uses that to wrap and then overwrites x with line offsets. placeLines stacks the
 * lines, and justify shifts word runs once per layout.
 */
#include "utextlayout.h"

#include <algorithm>

#include "qwerror.h"
#include "uhtml5metrics.h"
#include "ulayoutmath.h"
#include "utextlayout_box.h"

namespace {

double px(const TDimension& d) { return convertDimension(d, ut_px); }

// Face, metric and screen font first, so a failing size leaves nothing half built.
void measureFont(Tletter& l, const std::string& face, TfontFeatures features, int pointSize, int dpi) {
    THTMLmetric* metric = documentMetrics().metrics(face, features, DEFAULT_CHARSET, dpi);
    HFONT font = metric->getlogfont(pointSize);
    l.face = face;
    l.features = features;
    l.pointSize = int16_t(pointSize);  // getlogfont took it: 4..144
    l.fontMetric = metric;
    l.font = font;
}

// Needs measureFont first, since it reads fontMetric at the letter's pointSize.
void measureLine(Tletter& l) {
    l.descent = l.fontMetric->offsetBaseCSS(l.pointSize);
    l.height = l.fontMetric->lineheightCSS(l.pointSize);
}

}  // namespace

// lineCount is the last line's index, so the loop is inclusive. Example: top 500 with heights 1800
// and 2000 gives tops 500 and 2300, and xheight 4300.
void placeLines(TDIV& div, double top, std::vector<Tline>& lines, int32_t lineCount) {
    for (int32_t k = 0; k <= lineCount; ++k) {
        lines[size_t(k)].top = top;
        top += lines[size_t(k)].height;
    }
    const Tline& last = lines[size_t(lineCount)];
    div.lastlinegap = last.height;
    div.xheight = last.top + last.height;
}

namespace {

// Justification of one line: shifts the laid-out offsets of its word runs.
struct Tjustifier {
    std::vector<Trun>& runs;
    int32_t runCount;
    const TcolumnBox& b;
    // Full box width in centipixels, borders and padding included.
    double W;

    void shiftWords(const Tline& ln, double dx) {
        for (int32_t i = ln.firstRun; i <= ln.lastWordRun; ++i)
            if (!runs[size_t(i)].isSpace) runs[size_t(i)].x += dx;
    }

    void alignLeft(const Tline& ln) {
        // Box sizes are CSS px, so ×100 gives centipixels.
        if (b.padLeft != 0 || b.borderLeft != 0) shiftWords(ln, 100 * (b.borderLeft + b.padLeft));
    }

    void fillLine(const Tline& ln) {
        const int32_t next = ln.lastWordRun + 1;
        // Word runs always have breaks 0, so only a space run holding a line break, or the end of
        // the text, ends a paragraph.
        const bool lastOfParagraph = next >= runCount - 1 || runs[size_t(next)].breaks > 0;
        // Example: W 20000, used 17000 and 10 px of horizontal border and padding leave 2000.
        const double slack = W - ln.usedWidth - 100 * (b.borderRight + b.padRight + b.padLeft + b.borderLeft);
        // With one space run or fewer there is no gap to widen.
        if (lastOfParagraph || slack <= 0 || ln.spaceRuns <= 1) return alignLeft(ln);
        // With slack 2000 and 5 space runs each gap gets 500, and the word after the k-th space
        // run moves by k·500 plus the indent.
        const double gap = slack / (ln.spaceRuns - 1);
        const double indent = 100 * (b.padLeft + b.borderLeft);
        double a = 0;
        for (int32_t i = ln.firstRun; i <= ln.lastWordRun; ++i) {
            Trun& r = runs[size_t(i)];
            if (r.isSpace)
                a += gap;
            else
                r.x += a + indent;
        }
    }

    void line(const Tline& ln, tFillMode mode) {
        const double d = W - ln.usedWidth;
        switch (mode) {
        case fmLJ: alignLeft(ln); break;
        case fmRJ:
            // Example: W 20000, used 15000 and 5 px right padding shift the words by 4500.
            if (d > 0) shiftWords(ln, d - 100 * (b.padRight + b.borderRight));
            break;
        case fmCJ:
            if (d > 0) shiftWords(ln, d / 2);
            break;
        case fmFill: fillLine(ln); break;
        }
    }
};

}  // namespace

// Bottom border is not read.
TcolumnBox::TcolumnBox(const TDIV& d)
    : width(px(d.width)),
      padLeft(px(d.dpadding_Left)),
      padRight(px(d.dpadding_Right)),
      padTop(px(d.dpadding_Top)),
      padBottom(px(d.dpadding_Bottom)),
      borderLeft(px(d.dborder_Left.bWidth)),
      borderRight(px(d.dborder_Right.bWidth)),
      borderTop(px(d.dborder_Top.bWidth)) {}

TDIV* columnAt(TDocument& doc, int divIndex) {
    return divIndex >= 0 && size_t(divIndex) < doc.divs.size() ? &doc.divs[size_t(divIndex)] : nullptr;
}

double addLetter(TDocument& doc, TletterMode mode, int divIndex, char16_t ch, const std::string& face,
                 TfontFeatures features, int pointSize, TColor colour, int tagNumber) {
    TDIV& div = doc.divAt(divIndex);
    const int32_t at = div.divCursor.insPos;
    // insPos equal to the size inserts at the end. The check runs before any letter is built.
    if (mode == lmInsert && (at < 0 || size_t(at) > div.content.size()))
        throw ERangeError("Insertion point out of range");
    Tletter l;
    measureFont(l, face, features, pointSize, doc.screenDPI());
    l.fontcolor = colour;
    l.tagNumber = tagNumber;
    l.justification = div.fillMode;
    const bool isBreak = ch == 13 || ch == 10;
    // An inserted break is stored as a space whose lineBreakWidth marks it. closeRun counts breaks
    // by that width.
    l.letter = isBreak && mode == lmInsert ? u' ' : ch;
    l.width = isBreak ? lineBreakWidth : l.fontMetric->widthCSS(ch, pointSize);
    // Only an inserted ruleLetter goes without line metrics.
    if (mode == lmAppend || ch != ruleLetter) measureLine(l);
    const double width = l.width;
    if (mode == lmInsert)
        div.content.insert(div.content.begin() + at, std::move(l));
    else
        div.content.push_back(std::move(l));
    // Stales every layout keyed to the old revision.
    ++div.revision;
    return width;
}

void setLetterFont(TDocument& doc, int divIndex, int letterIndex, const std::string& face, TColor colour,
                   int pointSize, TfontFeatures features) {
    TDIV& div = doc.divAt(divIndex);
    if (letterIndex < 0 || size_t(letterIndex) >= div.content.size()) throw ERangeError("Letter index out of range");
    Tletter& l = div.content[size_t(letterIndex)];
    measureFont(l, face, features, pointSize, doc.screenDPI());
    ++div.revision;
    l.fontcolor = colour;
    l.tagNumber = 0;
    // A letter already carrying lineBreakWidth, such as an inserted break, keeps it and is not
    // remeasured.
    if (l.letter == 13)
        l.width = lineBreakWidth;
    else if (l.width != lineBreakWidth)
        l.width = l.fontMetric->widthCSS(l.letter, pointSize);
    measureLine(l);
}

void setFillMode(TDocument& doc, int divIndex, int from, int to, tFillMode mode) {
    TDIV& div = doc.divAt(divIndex);
    div.fillMode = mode;
    // from is clamped to 0 and to to the letter count. The column's mode changes even when no
    // letter is in range.
    for (int k = std::max(from, 0); k < to && size_t(k) < div.content.size(); ++k) div.content[size_t(k)].justification = mode;
    ++div.revision;
}

// Closes the run of the c letters before end; letters learn their run index.
void TcolumnLayout::closeRun(std::vector<Tletter>& L, int32_t end, int32_t c, bool space) {
    const int32_t index = fRunCount++;
    // Word run widths sum their letters. A space run counts as one space's width, or
    // lineBreakWidth when it holds a break.
    Trun& r = grow(fRuns, index);
    r = Trun{};
    r.isSpace = space;
    r.start = end - c;
    r.count = c;
    double sum = 0;
    for (int32_t k = r.start; k < end; ++k) {
        L[size_t(k)].element = index;
        sum += L[size_t(k)].width;
        r.breaks += L[size_t(k)].width == lineBreakWidth;
    }
    if (space) {
        r.width = r.breaks ? lineBreakWidth : L[size_t(r.start)].width;
    } else {
        r.width = sum;
        r.breaks = 0;
        r.tag = L[size_t(r.start)].tagNumber;
    }
}

// L must not be empty. A word run also ends where sameRun fails, but spaces of differing fonts
// stay one run. Example: "ab  c" gives "ab", "  ", "c".
void TcolumnLayout::buildRuns(std::vector<Tletter>& L) {
    fRunCount = 0;
    const int32_t n = int32_t(L.size());
    int32_t c = 0;
    bool inSpaces = L[0].isSpace();
    for (int32_t j = 0; j < n; ++j) {
        const Tletter& l = L[size_t(j)];
        if (l.isSpace() != inSpaces) {
            closeRun(L, j, c, inSpaces);
            inSpaces = l.isSpace();
            c = 1;
        } else if (!inSpaces && j > 0 && !sameRun(l, L[size_t(j - 1)])) {
            closeRun(L, j, c, false);
            c = 1;
        } else {
            ++c;
        }
    }
    closeRun(L, n, c, inSpaces);
}

Tline& TcolumnLayout::startLine(int32_t index, int32_t firstRun) {
    Tline& ln = grow(fLines, index);
    ln = Tline{};
    ln.firstRun = firstRun;
    return ln;
}

// Each word run's x holds, until line breaking, the width of the rest of its word.
void TcolumnLayout::storeWordRests() {
    double rest = 0;
    // Walks backwards, resetting at each space run, so word runs split by a font change add up.
    // Widths 300 and 200 before a space give x 500 and 200.
    for (int32_t i = fRunCount - 1; i >= 0; --i) {
        Trun& r = fRuns[size_t(i)];
        rest = r.isSpace ? 0 : rest + r.width;
        if (!r.isSpace) r.x = rest;
    }
}

// The letter with the largest descent sets baseline and height. On a tie the first one stays.
static void takeBaseline(Tline& ln, const std::vector<Tletter>& L, const Trun& r) {
    for (int32_t k = r.start; k < r.start + r.count; ++k) {
        const Tletter& l = L[size_t(k)];
        if (l.descent > ln.baseline) {
            ln.baseline = l.descent;
            ln.height = l.height;
        }
    }
}

void TcolumnLayout::breakLines(const std::vector<Tletter>& L, double avail) {
    fLineCount = 0;
    Tline* ln = &startLine(0, 0);
    double w = 0;
    for (int32_t i = 0; i < fRunCount; ++i) {
        Trun& r = fRuns[size_t(i)];
        if (r.isSpace) {
            // A run of n line breaks makes the current line n times as tall.
            if (r.breaks > 1) ln->height *= r.breaks;
            ln->spaceRuns += 1;
            w += r.width;
        } else {
            if (w + r.x > avail) {
                ln = &startLine(++fLineCount, i);
                r.x = 0;
                w = r.width;
            } else {
                r.x = w;
                w += r.width;
            }
            takeBaseline(*ln, L, r);
            ln->usedWidth = r.x + r.width;
            ln->lastWordRun = i;
        }
        // Every run, space runs too, records the line it ended on.
        r.line = fLineCount;
    }
}


TcolumnLayout::Tkey TcolumnLayout::keyOf(int divIndex) const {
    const TDIV* d = doc ? columnAt(*doc, divIndex) : nullptr;
    // The default key has divIndex -1, which current() treats as never current.
    if (!d) return {};
    return {divIndex, d->revision, d->content.size(), px(d->width)};
}

TDIV* TcolumnLayout::column() const { return doc ? columnAt(*doc, key.divIndex) : nullptr; }

bool TcolumnLayout::current() const { return key.divIndex >= 0 && keyOf(key.divIndex) == key; }

void TcolumnLayout::ensureLaidOut() {
    if (!current() && doc) layout(*doc, key.divIndex);
}

double TcolumnLayout::layout(TDocument& document, int divIndex) {
    doc = &document;
    key = keyOf(divIndex);
    justified = placed = false;
    TDIV* div = columnAt(document, divIndex);
    if (!div || div->content.empty()) return 1000;  // the tables are left as they were, and unused
    const TcolumnBox box(*div);
    if (browserProfile()) {
        layoutBrowser(*div, box);
    } else {
        buildRuns(div->content);
        storeWordRests();
        breakLines(div->content, 100 * box.innerWidth());
        // Lines start below top padding, top border and dCellTop.
        placeLines(*div, 100 * (box.padTop + box.borderTop + px(div->dCellTop)), fLines, fLineCount);
    }
    return 100 * box.padBottom + div->xheight;
}

void TcolumnLayout::justify() {
    ensureLaidOut();
    // layout clears justified, so the next layout allows one more shift.
    if (justified) return;  // the offsets are shifted once per layout
    TDIV* div = column();
    if (!div || div->content.empty()) return;
    justified = true;
    // Offsets moved, so letters must be placed again.
    placed = false;
    if (browserProfile()) return;  // the browser's alignment is part of its layout
    const TcolumnBox box(*div);
    // Uses the full box width rounded half-even, not the innerWidth that breakLines wrapped to.
    Tjustifier j{fRuns, fRunCount, box, roundHalfEven(box.width * 100)};
    for (int32_t k = 0; k <= fLineCount; ++k) {
        const Tline& ln = fLines[size_t(k)];
        if (ln.lastWordRun < 0) continue;
        // Each line takes the fill mode of its first run's first letter.
        j.line(ln, div->content[size_t(fRuns[size_t(ln.firstRun)].start)].justification);
    }
}
