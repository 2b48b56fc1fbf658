#include "utextlayout.h"

#include <algorithm>

#include "qwerror.h"
#include "uhtml5metrics.h"
#include "ulayoutmath.h"
#include "utextlayout_box.h"

std::vector<Trun> runs;
int32_t runCount = 0;
std::vector<Tline> lines;
int32_t lineCount = 0;

namespace {

// Which column and how many letters the tables were built for.
int laidOutDiv = -1;
size_t laidOutLetters = 0;

double px(const TDimension& d) { return convertDimension(d, ut_px); }

template <class T>
T& grow(std::vector<T>& table, int32_t index) {
    if (size_t(index) >= table.size()) table.resize(std::max<size_t>(64, table.size() * 2));
    return table[size_t(index)];
}

TDIV& checkedColumn(int divIndex) {
    TDIV* d = columnAt(divIndex);
    if (!d) throw ERangeError("Column index out of range");
    return *d;
}

// Face, metric and screen font first, so a failing size leaves nothing half built.
void measureFont(Tletter& l, const std::string& face, TfontFeatures features, int pointSize) {
    THTMLmetric* metric = documentMetrics().metrics(face, features, DEFAULT_CHARSET);
    HFONT font = metric->getlogfont(pointSize);
    l.face = face;
    l.features = features;
    l.pointSize = pointSize;
    l.fontMetric = metric;
    l.font = font;
}

void measureLine(Tletter& l) {
    l.descent = l.fontMetric->offsetBaseCSS(l.pointSize);
    l.height = l.fontMetric->lineheightCSS(l.pointSize);
}

bool sameRun(const Tletter& a, const Tletter& b) {
    return a.tagNumber == b.tagNumber && a.font == b.font && a.fontcolor == b.fontcolor;
}

// Closes the run of the c letters before end; letters learn their run index.
void closeRun(std::vector<Tletter>& L, int32_t end, int32_t c, bool space) {
    const int32_t index = runCount++;
    Trun& r = grow(runs, index);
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

void buildRuns(std::vector<Tletter>& L) {
    runCount = 0;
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

Tline& startLine(int32_t index, int32_t firstRun) {
    Tline& ln = grow(lines, index);
    ln = Tline{};
    ln.firstRun = firstRun;
    return ln;
}

// Each word run's x holds, until line breaking, the width of the rest of its word.
void storeWordRests() {
    double rest = 0;
    for (int32_t i = runCount - 1; i >= 0; --i) {
        Trun& r = runs[size_t(i)];
        rest = r.isSpace ? 0 : rest + r.width;
        if (!r.isSpace) r.x = rest;
    }
}

void takeBaseline(Tline& ln, const std::vector<Tletter>& L, const Trun& r) {
    for (int32_t k = r.start; k < r.start + r.count; ++k) {
        const Tletter& l = L[size_t(k)];
        if (l.descent > ln.baseline) {
            ln.baseline = l.descent;
            ln.height = l.height;
        }
    }
}

void breakLines(const std::vector<Tletter>& L, double avail) {
    lineCount = 0;
    Tline* ln = &startLine(0, 0);
    double w = 0;
    for (int32_t i = 0; i < runCount; ++i) {
        Trun& r = runs[size_t(i)];
        if (r.isSpace) {
            if (r.breaks > 1) ln->height *= r.breaks;
            ln->spaceRuns += 1;
            w += r.width;
        } else {
            if (w + r.x > avail) {
                ln = &startLine(++lineCount, i);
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
        r.line = lineCount;
    }
}

void placeLines(TDIV& div, const TcolumnBox& box) {
    double top = 100 * (box.padTop + box.borderTop + px(div.dCellTop));
    for (int32_t k = 0; k <= lineCount; ++k) {
        lines[size_t(k)].top = top;
        top += lines[size_t(k)].height;
    }
    const Tline& last = lines[size_t(lineCount)];
    div.lastlinegap = last.height;
    div.xheight = last.top + last.height;
}

void shiftWords(const Tline& ln, double dx) {
    for (int32_t i = ln.firstRun; i <= ln.lastWordRun; ++i)
        if (!runs[size_t(i)].isSpace) runs[size_t(i)].x += dx;
}

void alignLeft(const Tline& ln, const TcolumnBox& b) {
    if (b.padLeft != 0 || b.borderLeft != 0) shiftWords(ln, 100 * (b.borderLeft + b.padLeft));
}

void fillLine(const Tline& ln, const TcolumnBox& b, double W) {
    const int32_t next = ln.lastWordRun + 1;
    const bool lastOfParagraph = next >= runCount - 1 || runs[size_t(next)].breaks > 0;
    const double slack = W - ln.usedWidth - 100 * (b.borderRight + b.padRight + b.padLeft + b.borderLeft);
    if (lastOfParagraph || slack <= 0 || ln.spaceRuns <= 1) return alignLeft(ln, b);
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

void justifyLine(const Tline& ln, tFillMode mode, const TcolumnBox& b, double W) {
    const double d = W - ln.usedWidth;
    switch (mode) {
    case fmLJ: alignLeft(ln, b); break;
    case fmRJ:
        if (d > 0) shiftWords(ln, d - 100 * (b.padRight + b.borderRight));
        break;
    case fmCJ:
        if (d > 0) shiftWords(ln, d / 2);
        break;
    case fmFill: fillLine(ln, b, W); break;
    }
}

}  // namespace

TcolumnBox::TcolumnBox(const TDIV& d)
    : width(px(d.width)),
      padLeft(px(d.dpadding_Left)),
      padRight(px(d.dpadding_Right)),
      padTop(px(d.dpadding_Top)),
      padBottom(px(d.dpadding_Bottom)),
      borderLeft(px(d.dborder_Left.bWidth)),
      borderRight(px(d.dborder_Right.bWidth)),
      borderTop(px(d.dborder_Top.bWidth)) {}

TDIV* columnAt(int divIndex) {
    return divIndex >= 0 && size_t(divIndex) < divs.size() ? &divs[size_t(divIndex)] : nullptr;
}

void ensureLaidOut(int divIndex) {
    const TDIV* d = columnAt(divIndex);
    if (d && (laidOutDiv != divIndex || laidOutLetters != d->content.size())) layoutColumn(divIndex);
}

double addLetter(TletterMode mode, int divIndex, char16_t ch, const std::string& face, TfontFeatures features,
                 int pointSize, TColor colour, int tagNumber) {
    TDIV& div = checkedColumn(divIndex);
    const int32_t at = div.divCursor.insPos;
    if (mode == lmInsert && (at < 0 || size_t(at) > div.content.size()))
        throw ERangeError("Insertion point out of range");
    Tletter l;
    measureFont(l, face, features, pointSize);
    l.fontcolor = colour;
    l.tagNumber = tagNumber;
    l.justification = div.fillMode;
    const bool isBreak = ch == 13 || ch == 10;
    l.letter = isBreak && mode == lmInsert ? u' ' : ch;
    l.width = isBreak ? lineBreakWidth : l.fontMetric->widthCSS(ch, pointSize);
    if (mode == lmAppend || ch != ruleLetter) measureLine(l);
    const double width = l.width;
    if (mode == lmInsert)
        div.content.insert(div.content.begin() + at, std::move(l));
    else
        div.content.push_back(std::move(l));
    return width;
}

void setLetterFont(int divIndex, int letterIndex, const std::string& face, TColor colour, int pointSize,
                   TfontFeatures features) {
    TDIV& div = checkedColumn(divIndex);
    if (letterIndex < 0 || size_t(letterIndex) >= div.content.size()) throw ERangeError("Letter index out of range");
    Tletter& l = div.content[size_t(letterIndex)];
    measureFont(l, face, features, pointSize);
    l.fontcolor = colour;
    l.tagNumber = 0;
    if (l.letter == 13)
        l.width = lineBreakWidth;
    else if (l.width != lineBreakWidth)
        l.width = l.fontMetric->widthCSS(l.letter, pointSize);
    measureLine(l);
}

double layoutColumn(int divIndex) {
    TDIV* div = columnAt(divIndex);
    if (!div || div->content.empty()) return 1000;
    const TcolumnBox box(*div);
    buildRuns(div->content);
    storeWordRests();
    breakLines(div->content, 100 * box.innerWidth());
    placeLines(*div, box);
    laidOutDiv = divIndex;
    laidOutLetters = div->content.size();
    return 100 * box.padBottom + div->xheight;
}

void justifyColumn(int divIndex) {
    TDIV* div = columnAt(divIndex);
    if (!div || div->content.empty()) return;
    ensureLaidOut(divIndex);
    const TcolumnBox box(*div);
    const double W = roundHalfEven(box.width * 100);
    for (int32_t k = 0; k <= lineCount; ++k) {
        const Tline& ln = lines[size_t(k)];
        if (ln.lastWordRun < 0) continue;
        const tFillMode mode = div->content[size_t(runs[size_t(ln.firstRun)].start)].justification;
        justifyLine(ln, mode, box, W);
    }
}
