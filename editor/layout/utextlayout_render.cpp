// Rendering of a laid-out column into its work image at the display's resolution.
#include <QFont>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include "uhtml5metrics.h"
#include "upaint.h"
#include "ustr.h"
#include "ulayoutmath.h"
#include "utextlayout.h"
#include "utextlayout_box.h"

namespace {


constexpr TColor silver = 0xC0C0C0;

// The work image shows the editor's own marks (no-break spaces, line ends, field tags)
// with letters on whole pixels; paper shows none of them and takes letters at the
// layout's own fractional positions and the exact size of their points.
enum class Ttarget { workImage, paper };

// A font file as a raw font at one pixel size, made once. Paper takes it through a QFont
// of the file's family: a raw font loaded from the file alone carries no file name, and a
// PDF then gets its letters as outlines instead of embedded, searchable text.
const QRawFont& rawFontOfFile(const TbrowserFontFile& file, double pixels, Ttarget target, bool bold, bool italic) {
    using Tkey = std::tuple<std::string, int64_t, Ttarget, bool, bool>;
    static std::map<Tkey, std::unique_ptr<QRawFont>> fonts;
    std::unique_ptr<QRawFont>& slot = fonts[{file.file, int64_t(std::llround(pixels * 64)), target, bold, italic}];
    if (slot) return *slot;
    if (target == Ttarget::paper && !file.family.empty()) {
        QFont f(QString::fromStdString(file.family));
        f.setBold(bold);
        f.setItalic(italic);
        f.setPixelSize(std::max(1, int(std::lround(pixels))));
        f.setStyleStrategy(QFont::NoFontMerging);
        QRawFont raw = QRawFont::fromFont(f);
        if (raw.isValid() && raw.familyName() == f.family()) {
            raw.setPixelSize(pixels);
            slot = std::make_unique<QRawFont>(raw);
            return *slot;
        }
    }
    slot = std::make_unique<QRawFont>(QString::fromStdString(file.file), pixels);
    return *slot;
}

// The face the browser profile measured a letter in, or, for a letter that face
// lacks, the one Chromium falls back to; at this resolution, at the size Chromium cuts
// for the screen or at the exact size of the points on paper.
const QRawFont& browserRawFont(const Tletter& l, int dpi, Ttarget target) {
    static std::unordered_map<const THTMLmetric*, TbrowserFontFile> files;
    static std::unordered_map<char16_t, TbrowserFontFile> fallbacks;
    auto it = files.find(l.fontMetric);
    if (it == files.end())
        it = files.emplace(l.fontMetric, browserFontFile(l.face, l.features.has(ffBold), l.features.has(ffItalic))).first;
    const double pixels = target == Ttarget::paper ? l.pointSize * dpi / 72.0
                                                   : TbrowserFace::shapingSize(l.pointSize * 96.0 / 72.0) * dpi / 96.0;
    const bool bold = l.features.has(ffBold), italic = l.features.has(ffItalic);
    const QRawFont& raw = rawFontOfFile(it->second, pixels, target, bold, italic);
    if (raw.supportsCharacter(QChar(l.letter))) return raw;
    auto fb = fallbacks.find(l.letter);
    if (fb == fallbacks.end()) fb = fallbacks.emplace(l.letter, browserFallbackFile(l.letter)).first;
    return fb->second.file.empty() ? raw : rawFontOfFile(fb->second, pixels, target, false, false);
}


// The text's background where a field tag is drawn opaque.
TColor columnBackground(const TDIV& div) {
    return div.dbackGround_Color == clNone ? 0xFFFFFF : div.dbackGround_Color;
}

// Lines [from, to] of a walk are drawn; all of them by default.
struct TlineRange {
    int32_t from = 0, to = INT32_MAX;
    bool holds(int32_t line) const { return line >= from && line <= to; }
};

class TcolumnPainter {
public:
    // placing: the walk writes each letter's place; without it the places are those written.
    TcolumnPainter(TDIV& div, const TcolumnLayout& layout, QPainter* painter, int dpi, Ttarget target,
                   bool placing = true, TlineRange drawn = {})
        : L(div.content), lines(layout.lines()), box(div), p(painter), dpi(dpi), target(target),
          marks(target == Ttarget::workImage), browser(layout.browserProfile()), placing(placing), drawn(drawn) {
        background = columnBackground(div);
        select(L[0]);
    }

    void wordRun(const Trun& r) {
        line = r.line;
        const Tline& ln = lines[size_t(line)];
        y = ln.top + ln.baseline;
        if (placing) {
            x = r.x;
            for (int32_t k = r.start; k < r.start + r.count; ++k) {
                Tletter& l = L[size_t(k)];
                l.hoffs = x;
                l.line = line;
                x += l.width;
                // A rule letter that does not stand alone is drawn, and kept, as "_".
                if (r.tag == 0 && l.letter == ruleLetter && !validRule(k)) l.letter = u'_';
            }
        } else {
            const Tletter& last = L[size_t(r.start + r.count - 1)];
            x = double(last.hoffs) + last.width;
        }
        if (!p || !drawn.holds(line)) return;
        select(L[size_t(r.start)]);
        if (r.tag > 0 && marks) {
            drawTagged(r);
        } else {
            // The glyph run stays open: the next word of the line may join it.
            for (int32_t k = r.start; k < r.start + r.count; ++k) drawLetter(k, ln);
        }
    }

    void finish() { flushGlyphs(); }

    // next: the run after r, if any.
    void spaceRun(const Trun& r, const Trun* next) {
        for (int32_t k = r.start; placing && k < r.start + r.count; ++k) {
            L[size_t(k)].hoffs = x;
            L[size_t(k)].line = line;
        }
        if (!p || !drawn.holds(r.line)) return;
        const Tletter& space = L[size_t(r.start)];
        const bool between = r.breaks == 0 && r.line == line && next && !next->isSpace && next->line == line;
        // Words of a line in one font and colour, the spaces between them too, make one
        // glyph run (far less for a PDF to hold); its decoration covers the gaps itself.
        if (between && (next->tag == 0 || !marks) && !glyphChars.isEmpty() && space.font == font && space.fontcolor == colour &&
            L[size_t(next->start)].font == font && L[size_t(next->start)].fontcolor == colour)
            return;
        flushGlyphs();
        if (between) decorateGap(space, next->x);
    }

private:
    // Underline and strike-out go on under the spaces between two words of a line, as in
    // the browser (not under spaces that end a line). Two space glyphs at the gap's ends
    // let Qt draw the decoration exactly as it does for the words.
    void decorateGap(const Tletter& space, double toX) {
        if (!space.font || !space.fontMetric || !(space.font->underline() || space.font->strikeOut())) return;
        const QRawFont& raw = rawFont(space);
        const QChar blank(u' ');
        quint32 glyph = 0;
        int n = 1;
        if (!raw.glyphIndexesForChars(&blank, 1, &glyph, &n) || n != 1) return;
        const QList<QPointF> advance = raw.advancesForGlyphIndexes(QList<quint32>{glyph});
        const double X0 = at(x), X1 = at(toX);
        if (X1 <= X0 || advance.isEmpty()) return;
        select(space);  // the decoration takes the pen's colour
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes({glyph, glyph});
        // Half a pixel past the next word's start: Qt floors the line's end.
        run.setPositions({QPointF(0, 0), QPointF(std::max(0.0, X1 - X0 - advance[0].x() + (marks ? 0.5 : 0)), 0)});
        run.setUnderline(space.font->underline());
        run.setStrikeOut(space.font->strikeOut());
        p->drawGlyphRun(QPointF(X0, at(y)), run);
    }

    void select(const Tletter& l) {
        if (l.font == font && l.fontcolor == colour) return;
        flushGlyphs();  // drawn with the pen they were gathered under
        font = l.font;
        colour = l.fontcolor;
        if (!p) return;
        if (font) p->setFont(*font);
        p->setPen(qcolor(colour));
    }

    void drawTagged(const Trun& r) {
        flushGlyphs();
        QString text;
        for (int32_t k = r.start; k < r.start + r.count; ++k) text += QChar(L[size_t(k)].letter);
        const int X = toScreen(r.x, dpi), Y = toScreen(y, dpi);
        p->setBackgroundMode(Qt::OpaqueMode);
        p->setBackground(qcolor(background));
        p->drawText(X, Y, text);
        p->setBackgroundMode(Qt::TransparentMode);
        const int tw = QFontMetrics(p->font()).horizontalAdvance(text);
        p->save();
        p->setPen(QPen(Qt::blue, 1, Qt::DotLine));
        p->drawLine(X, Y + 2, X + tw, Y + 2);
        p->drawLine(X + 3, Y + 3, X + tw, Y + 3);
        p->restore();
        lastX = X + tw;
        lastY = Y;
    }

    // A rule letter stands alone between line breaks; anywhere else it becomes "_".
    bool validRule(int32_t k) const {
        const size_t i = size_t(k);
        return i + 1 < L.size() && L[i + 1].isLineBreak() && (k == 0 || L[i - 1].isLineBreak());
    }

    void drawRule(const Tletter& l, const Tline& ln) {
        const int top = toScreen(y, dpi) - toScreen(ln.baseline, dpi);
        p->fillRect(cssToScreen(box.borderLeft + box.padLeft, dpi), top, cssToScreen(box.innerWidth(), dpi),
                    toScreen(ln.baseline, dpi), qcolor(l.fontcolor));
    }

    void drawMarkAfterLast() {
        if (lastX < 0) return;
        p->save();
        p->setPen(QPen(qcolor(silver), 1));
        p->drawLine(lastX + 5, lastY - 3, lastX + 5, lastY + 5);
        p->drawLine(lastX + 5, lastY + 5, lastX, lastY + 5);
        p->restore();
    }

    // A centipixel measure in the painter's pixels: rounded for the work image, exact on paper.
    double at(double centipixels) const { return marks ? toScreen(centipixels, dpi) : centipixels * dpi / 9600; }

    const QRawFont& rawFont(const Tletter& l) const {
        return marks ? l.fontMetric->getrawfont(l.pointSize) : l.fontMetric->getpaperfont(l.pointSize);
    }

    // Ordinary letters are gathered into one glyph run per stretch, drawn without shaping.
    void addGlyph(int32_t k, double X, double Y) {
        const Tletter& l = L[size_t(k)];
        const QRawFont* raw = browser ? &browserFont(l) : &rawFont(l);
        // A soft hyphen shows only where it ends a line (then it has a width), as a hyphen.
        char16_t shown = l.letter;
        if (browser && shown == softHyphen) {
            if (l.width <= 0) return;
            shown = raw->supportsCharacter(QChar(0x2010)) ? u'\u2010' : u'-';
        }
        if (!glyphChars.isEmpty() && (raw != glyphFont || Y != glyphOrigin.y())) flushGlyphs();
        if (glyphChars.isEmpty()) {
            glyphFont = raw;
            glyphOrigin = QPointF(X, Y);
        }
        glyphChars += QChar(shown);
        glyphPositions.append(QPointF(X - glyphOrigin.x(), Y - glyphOrigin.y()));
    }

    // The face of the font last asked for holds every ASCII letter: only others are looked up.
    const QRawFont& browserFont(const Tletter& l) {
        if (l.fontMetric != memoMetric || l.pointSize != memoSize) {
            memoMetric = l.fontMetric;
            memoSize = l.pointSize;
            memoFont = nullptr;
        }
        if (l.letter >= 0x80 || !memoFont) {
            const QRawFont& raw = browserRawFont(l, dpi, target);
            if (l.letter < 0x80) memoFont = &raw;
            return raw;
        }
        return *memoFont;
    }

    void flushGlyphs() {
        if (glyphChars.isEmpty()) return;
        glyphIndexes.resize(glyphChars.size());
        int n = int(glyphIndexes.size());
        glyphFont->glyphIndexesForChars(glyphChars.constData(), int(glyphChars.size()), glyphIndexes.data(), &n);
        QGlyphRun run;
        run.setRawFont(*glyphFont);
        run.setGlyphIndexes(glyphIndexes);
        run.setPositions(glyphPositions);
        run.setUnderline(font && font->underline());
        run.setStrikeOut(font && font->strikeOut());
        p->drawGlyphRun(glyphOrigin, run);
        glyphChars.clear();
        glyphPositions.clear();
    }

    // Surrogate pairs need shaping; control codes have no glyph.
    void drawText(int32_t k, double X, double Y) {
        const char16_t c = L[size_t(k)].letter;
        if (c < 32 || (isLow(c) && k > 0 && isHigh(L[size_t(k) - 1].letter))) return;
        flushGlyphs();
        if (isHigh(c) && size_t(k) + 1 < L.size() && isLow(L[size_t(k) + 1].letter)) {
            const QChar pair[2] = {QChar(c), QChar(L[size_t(k) + 1].letter)};
            p->drawText(QPointF(X, Y), QString(pair, 2));
        } else {
            p->drawText(QPointF(X, Y), QString(QChar(c)));
        }
    }

    void drawLetter(int32_t k, const Tline& ln) {
        Tletter& l = L[size_t(k)];
        const double X = at(l.hoffs), Y = at(y);
        if (l.letter == zeroWidthSpace) {
            flushGlyphs();
            if (marks) drawMarkAfterLast();
            return;
        }
        if (l.letter == ruleLetter && validRule(k)) {
            flushGlyphs();
            drawRule(l, ln);
        } else if (l.letter == noBreakSpace) {
            if (!marks) return;
            flushGlyphs();
            p->save();
            p->setPen(QPen(qcolor(silver), 1));
            p->drawLine(QPointF(X + 3, Y), QPointF(X + toScreen(l.width, dpi), Y));
            p->restore();
        } else {
            if (!l.fontMetric)
                ;  // a letter not built by addLetter has no font to draw with
            else if (l.letter < 32 || isHigh(l.letter) || isLow(l.letter))
                drawText(k, X, Y);
            else
                addGlyph(k, X, Y);
        }
        lastX = toScreen(double(l.hoffs) + l.width, dpi);
        lastY = int(Y);
    }

    std::vector<Tletter>& L;
    const std::vector<Tline>& lines;
    const TcolumnBox box;
    QPainter* p;
    const int dpi;
    const Ttarget target;
    const bool marks;
    const bool browser;  // drawn in the faces the browser profile measured
    const bool placing;
    const TlineRange drawn;
    const THTMLmetric* memoMetric = nullptr;
    int32_t memoSize = 0;
    const QRawFont* memoFont = nullptr;
    TColor background;
    HFONT font = nullptr;
    TColor colour = 0xFFFFFFFF;
    double x = 0, y = 0;
    int32_t line = 0;
    int lastX = -1, lastY = 0;
    const QRawFont* glyphFont = nullptr;
    QPointF glyphOrigin;
    QString glyphChars;
    QList<quint32> glyphIndexes;
    QList<QPointF> glyphPositions;
};

// Larger work images are cut to this many pixels (rows go first): a page is far smaller.
constexpr int64_t maxWorkPixels = int64_t(1) << 26;

// Pixels of work images. A column that grows a line at a time while typing gets its next
// image from the buffer its last one left, whose pages are already in memory, instead of
// fresh pages that fault in one by one. Freed buffers wait here up to a bound.
class TpixelPool {
public:
    QImage make(int w, int h) {
        if (w <= 0 || h <= 0) return QImage(w, h, QImage::Format_RGB32);
        const qsizetype bpl = qsizetype(w) * 4;
        const size_t need = size_t(bpl) * size_t(h);
        Tbuffer* b = take(need);
        if (!b) {
            const size_t size = need + need / 4;  // room for the next few lines
            auto* data = static_cast<uchar*>(std::malloc(size));
            if (!data) return QImage(w, h, QImage::Format_RGB32);
            std::memset(data, 0xFF, size);  // the spare rows fault in now, not on a later keystroke
            b = new Tbuffer{this, data, size};
        }
        return QImage(b->data, w, h, bpl, QImage::Format_RGB32, &TpixelPool::release, b);
    }

private:
    struct Tbuffer {
        TpixelPool* pool;
        uchar* data;
        size_t size;
    };
    static constexpr size_t keptBytes = size_t(64) << 20;

    Tbuffer* take(size_t need) {
        std::lock_guard<std::mutex> lock(mutex);
        auto best = waiting.end();
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
            if ((*it)->size >= need && (best == waiting.end() || (*it)->size < (*best)->size)) best = it;
        if (best == waiting.end()) return nullptr;
        Tbuffer* b = *best;
        waiting.erase(best);
        waitingBytes -= b->size;
        return b;
    }

    static void release(void* info) {
        auto* b = static_cast<Tbuffer*>(info);
        TpixelPool& pool = *b->pool;
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.waiting.push_back(b);
        pool.waitingBytes += b->size;
        while (pool.waitingBytes > keptBytes) {
            Tbuffer* old = pool.waiting.front();
            pool.waiting.erase(pool.waiting.begin());
            pool.waitingBytes -= old->size;
            std::free(old->data);
            delete old;
        }
    }

    std::mutex mutex;
    std::vector<Tbuffer*> waiting;
    size_t waitingBytes = 0;
};

QImage workImage(int w, int h) {
    static auto* pool = new TpixelPool;  // lives as long as the images it hands out
    return pool->make(w, h);
}

QSize workImageSize(const TDIV& div, double height, int dpi) {
    const int w = std::clamp(cssToScreen(convertDimension(div.width, ut_px), dpi), 0, 32767);
    const int64_t rows = std::clamp<int64_t>(int64_t(toScreen(height, dpi)) + 1, 0, 32767);
    return {w, int(w > 0 ? std::min(rows, maxWorkPixels / w) : rows)};
}

// A work image of the size, white. keep: its rows the old image has stay as they were (only
// when the width is the same); false when the image is white all over.
bool sizeWorkImage(TDIV& div, QSize size, bool keep) {
    const int w = std::max(size.width(), 0), h = std::max(size.height(), 0);
    if (div.xbmp.width() == w && div.xbmp.height() == h && div.xbmp.format() == QImage::Format_RGB32) {
        if (keep) return true;
        div.xbmp.fill(Qt::white);
        return false;
    }
    if (keep && div.xbmp.width() == w && div.xbmp.format() == QImage::Format_RGB32 && w > 0) {
        QImage next = workImage(w, h);
        const int rows = std::min(h, div.xbmp.height());
        const QImage& old = div.xbmp;
        for (int y = 0; y < rows; ++y) std::memcpy(next.scanLine(y), old.constScanLine(y), size_t(w) * 4);
        div.xbmp = next;
        for (int y = rows; y < h; ++y) std::memset(div.xbmp.scanLine(y), 0xFF, size_t(w) * 4);
        return true;
    }
    div.xbmp = QImage();  // its buffer goes back first and may fit the new size
    div.xbmp = workImage(w, h);
    div.xbmp.fill(Qt::white);
    return false;
}

// Letters' places without a painter, or the text drawn as well.
void walkRuns(TDIV& div, const TcolumnLayout& layout, QPainter* painter, int dpi,
              Ttarget target = Ttarget::workImage, bool placing = true, TlineRange drawn = {}) {
    TcolumnPainter cp(div, layout, painter, dpi, target, placing, drawn);
    for (int32_t i = 0; i < layout.runCount(); ++i) {
        const Trun& r = layout.runs()[size_t(i)];
        if (r.isSpace)
            cp.spaceRun(r, i + 1 < layout.runCount() ? &layout.runs()[size_t(i) + 1] : nullptr);
        else
            cp.wordRun(r);
    }
    cp.finish();
}

}  // namespace

void TcolumnLayout::place() {
    if (!current() || !justified) justify();
    TDIV* div = column();
    if (!div || div->content.empty() || placed) return;
    walkRuns(*div, *this, nullptr, doc->screenDPI());
    placed = true;
}

namespace {

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
}

uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Everything of a letter that its drawing reads.
uint64_t letterDigest(uint64_t h, const Tletter& l) {
    h = mix(h, uint64_t(l.letter) | uint64_t(l.pointSize) << 16 | uint64_t(l.fontcolor) << 32);
    h = mix(h, reinterpret_cast<uintptr_t>(l.font) ^ reinterpret_cast<uintptr_t>(l.fontMetric) << 1);
    h = mix(h, bitsOf(l.hoffs) ^ bitsOf(l.width) << 1 ^ uint64_t(l.features.bits) << 3);
    return h;
}

}  // namespace

uint64_t TcolumnLayout::frameOf(const TDIV& div, int dpi) const {
    const TcolumnBox box(div);
    uint64_t h = mix(uint64_t(dpi), uint64_t(columnBackground(div)) << 1 | uint64_t(browserProfile()));
    for (double v : {box.width, box.padLeft, box.padRight, box.borderLeft, box.borderRight}) h = mix(h, bitsOf(v));
    return mix(h, uint64_t(uint32_t(div.xbmp.width())));
}

// A line's digest takes in the letter before it too: a zero-width space's mark goes after it.
void TcolumnLayout::inkOfLines(const TDIV& div, int dpi, std::vector<Tink>& ink) const {
    const std::vector<Tletter>& L = div.content;
    ink.resize(size_t(fLineCount) + 1);
    for (int32_t i = 0; i <= fLineCount; ++i) {
        const Tline& ln = fLines[size_t(i)];
        const int32_t top = toScreen(ln.top, dpi);
        ink[size_t(i)] = {mix(bitsOf(ln.top), bitsOf(ln.baseline) ^ bitsOf(ln.height) << 1), top,
                          top + std::max(1, toScreen(ln.height, dpi))};
    }
    for (int32_t i = 0; i < fRunCount; ++i) {
        const Trun& r = fRuns[size_t(i)];
        if (r.count <= 0 || r.line < 0 || r.line > fLineCount) continue;
        uint64_t& h = ink[size_t(r.line)].digest;
        h = mix(h, uint64_t(r.tag) << 2 | uint64_t(r.isSpace) | uint64_t(r.breaks) << 40);
        if (r.start > 0 && (i == 0 || fRuns[size_t(i) - 1].line != r.line)) h = letterDigest(h, L[size_t(r.start) - 1]);
        for (int32_t k = r.start; k < r.start + r.count; ++k) h = letterDigest(h, L[size_t(k)]);
    }
}

bool TcolumnLayout::changedRows(const std::vector<Tink>& now, int32_t pad, int32_t& first, int32_t& last) const {
    first = INT32_MAX;
    last = INT32_MIN;
    const size_t n = std::max(now.size(), fInk.size());
    for (size_t i = 0; i < n; ++i) {
        const bool was = i < fInk.size(), is = i < now.size();
        if (was && is && fInk[i].digest == now[i].digest && fInk[i].top == now[i].top && fInk[i].bottom == now[i].bottom)
            continue;
        for (const Tink* t : {was ? &fInk[i] : nullptr, is ? &now[i] : nullptr}) {
            if (!t) continue;
            first = std::min(first, t->top - pad);
            last = std::max(last, t->bottom + pad);
        }
    }
    return first < last;
}

void TcolumnLayout::render(double height) {
    TDIV* div = column();
    if (!div || !div->url.empty()) return;
    const int dpi = doc->screenDPI();
    fChange.before = div->xbmp.cacheKey();
    const bool drawn = fInkImage != 0 && fInkImage == fChange.before && !div->content.empty();
    const bool kept = sizeWorkImage(*div, workImageSize(*div, height, dpi), drawn);
    fInkImage = 0;
    fChange.after = div->xbmp.cacheKey();
    fChange.first = 0;
    fChange.last = div->xbmp.height();
    if (div->content.empty()) return;
    if (!current() || !justified) justify();
    walkRuns(*div, *this, nullptr, dpi);  // letters' places first: the digests read them
    placed = true;
    if (div->xbmp.isNull()) return;

    // Ink spills past a line's box (accents, descenders, the marks): lines drawn again cover
    // what their neighbours may have spilled into the rows cleared.
    int32_t pad = 8;
    for (int32_t i = 0; i <= fLineCount; ++i) pad = std::max(pad, toScreen(fLines[size_t(i)].height, dpi));
    inkOfLines(*div, dpi, fNewInk);
    const uint64_t frame = frameOf(*div, dpi);
    int32_t first = 0, last = div->xbmp.height();
    TlineRange lines;
    if (kept && frame == fInkFrame) {
        if (!changedRows(fNewInk, pad, first, last)) first = last = 0;
        first = std::clamp(first, 0, div->xbmp.height());
        last = std::clamp(last, first, div->xbmp.height());
        lines = {INT32_MAX, -1};
        for (int32_t i = 0; i <= fLineCount; ++i)
            if (fNewInk[size_t(i)].bottom + pad > first && fNewInk[size_t(i)].top - pad < last)
                lines = {std::min(lines.from, i), i};
    } else if (kept) {
        div->xbmp.fill(Qt::white);
    }
    if (first < last) {
        QPainter painter;
        if (painter.begin(&div->xbmp)) {
            painter.setBackgroundMode(Qt::TransparentMode);
            if (kept && frame == fInkFrame) {
                painter.fillRect(0, first, div->xbmp.width(), last - first, Qt::white);
                painter.setClipRect(0, first, div->xbmp.width(), last - first);
            }
            walkRuns(*div, *this, &painter, dpi, Ttarget::workImage, false, lines);
        }
    }
    std::swap(fInk, fNewInk);
    fInkFrame = frame;
    fInkImage = div->xbmp.cacheKey();
    fChange = {fChange.before, fInkImage, first, last};
}

void TcolumnLayout::paintText(QPainter& p, QPointF origin) {
    TDIV* div = column();
    if (!div || !div->url.empty() || div->content.empty()) return;
    if (!current() || !justified) justify();
    p.save();
    p.translate(origin);
    p.setBackgroundMode(Qt::TransparentMode);
    walkRuns(*div, *this, &p, doc->screenDPI(), Ttarget::paper);
    p.restore();
    placed = true;
}
