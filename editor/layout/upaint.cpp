/*
 * Paints the editor's document and renders single pages to images. TcolumnLayouts keeps per div
 * index, in parallel vectors that at grows together: a column layout, whether it was only laid out
 * or also rendered into the div's work image, the height a retired layout left, and a copy of the
 * work image with white made transparent. paintDocument draws the pages with their guides or
 * overlays, then the z-ordered SVG graphics and divs. renderPage reuses it with the view scrolled
 * to one page and afterwards restores the view and the handle positions.
 */
#include "upaint.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "ulayoutmath.h"
#include "upaint_impl.h"

using namespace paint;

QPen paint::linePen(TColor c, double width, Qt::PenStyle style) {
    QPen pen(qcolor(c), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash pattern entries are measured in pen widths: dots are one on and one off, dashes three
    // on and one off; any other style gives a solid pen.
    if (style == Qt::DotLine) pen.setDashPattern({1, 1});
    if (style == Qt::DashLine) pen.setDashPattern({3, 1});
    return pen;
}

TcolumnLayout& TcolumnLayouts::at(TDocument& doc, int i) {
    if (size_t(i) >= entries.size()) {
        // All parallel vectors grow together to at least the document's div count, so every index
        // below entries.size() is valid in each of them.
        entries.resize(doc.divs.size() > size_t(i) ? doc.divs.size() : size_t(i) + 1);
        rendered.resize(entries.size(), false);
        laidOut.resize(entries.size(), false);
        keyed.resize(entries.size());
        retiredHeight.resize(entries.size(), 0);
    }
    return entries[size_t(i)];
}

bool TcolumnLayouts::holds(int i) const {
    // A column counts as holding a layout only when that layout is current and the column was laid
    // out or rendered.
    return size_t(i) < entries.size() && (rendered[size_t(i)] || laidOut[size_t(i)]) && entries[size_t(i)].current();
}

// The flags stay: the work image and the size of the height it had are still the column's.
void TcolumnLayouts::retire(TDocument& doc, int i) {
    if (!holds(i)) return;
    // The height is read before the layout is reset, while it can still be measured.
    retiredHeight[size_t(i)] = workHeight(doc, i);
    entries[size_t(i)] = TcolumnLayout();
    // The transparent copy and its pixel buffer are dropped along with the layout.
    keyed[size_t(i)] = Tkeyed();
}

void TcolumnLayouts::refresh(TDocument& doc, int i) {
    TcolumnLayout& l = at(doc, i);
    // A current, rendered column needs nothing; a column that was only laid out is rendered again
    // through relayout.
    if (l.current() && rendered[size_t(i)]) return;
    relayout(doc, i);
}

void TcolumnLayouts::relayout(TDocument& doc, int i) {
    TcolumnLayout& l = at(doc, i);
    TDIV& d = doc.divAt(i);
    // Divs with a URL are not laid out here, and their flags stay as they were.
    if (!d.url.empty()) return;
    // layout returns the height in centipixels, which is kept on the div; justify has to follow
    // it, and render uses the height to size the work image.
    d.xheight = l.layout(doc, i);
    l.justify();
    l.render(d.xheight);
    rendered[size_t(i)] = true;
    laidOut[size_t(i)] = false;
}

void TcolumnLayouts::refreshLayout(TDocument& doc, int i) {
    TcolumnLayout& l = at(doc, i);
    // Lays out and justifies without rendering; laidOut then tells workSize and workHeight that
    // the work image no longer matches the layout.
    if (l.current() && (rendered[size_t(i)] || laidOut[size_t(i)])) return;
    TDIV& d = doc.divAt(i);
    if (!d.url.empty()) return;
    d.xheight = l.layout(doc, i);
    l.justify();
    rendered[size_t(i)] = false;
    laidOut[size_t(i)] = true;
}

QSize TcolumnLayouts::workSize(TDocument& doc, int i) {
    at(doc, i);
    const TDIV& d = doc.divAt(i);
    // Without a fresh layout, the size of the work image itself is the answer.
    if (!laidOut[size_t(i)]) return d.xbmp.size();
    // As render sizes the work image.
    const int dpi = doc.screenDPI();
    const int w = std::clamp(cssToScreen(convertDimension(d.width, ut_px), dpi), 0, 32767);
    // The height is one row more than the layout's screen height, capped at 32767 per side and
    // 2^26 pixels in all: a column 4000 pixels wide is cut to 16777 rows.
    const int64_t rows = std::clamp<int64_t>(int64_t(toScreen(d.xheight, dpi)) + 1, 0, 32767);
    return QSize(w, int(w > 0 ? std::min<int64_t>(rows, (int64_t(1) << 26) / w) : rows));
}

int32_t TcolumnLayouts::workHeight(TDocument& doc, int i) {
    TcolumnLayout& l = at(doc, i);
    // A retired column reports its last height until it is laid out again.
    if (retiredHeight[size_t(i)] > 0 && !l.current()) return retiredHeight[size_t(i)];
    TDIV& d = doc.divAt(i);
    // An unrendered column gives the height its image will get, with the same extra row as
    // workSize, and lays out first when its layout is stale.
    if (!(l.current() && rendered[size_t(i)])) {
        if (!l.current()) d.xheight = l.layout(doc, i);
        return toScreen(d.xheight, doc.screenDPI()) + 1;
    }
    return d.xbmp.height();
}

// The work image's white is not drawn: a copy with white made transparent,
// made again whenever the work image changed.
const QImage& TcolumnLayouts::transparent(TDocument& doc, int i) {
    at(doc, i);
    const QImage& src = doc.divAt(i).xbmp;
    Tkeyed& k = keyed[size_t(i)];
    // cacheKey changes whenever the work image does, so an equal key means the copy is still good.
    if (k.key == src.cacheKey() && !k.image.isNull()) return k.image;
    // A render that changed some rows of the image this copy was made of: those rows only.
    const TcolumnLayout::TinkChange& change = entries[size_t(i)].lastChange();
    // Copying only the changed rows requires that this copy was made from the image before the
    // last ink change, that the source is that change's result, and that neither size nor format
    // differs.
    const bool rowsOnly = k.key == change.before && src.cacheKey() == change.after && k.image.size() == src.size() &&
                          src.format() == QImage::Format_RGB32;
    k.key = src.cacheKey();
    const QImage rgb = src.format() == QImage::Format_RGB32 ? src : src.convertToFormat(QImage::Format_RGB32);
    // One pass, into the previous copy's pixels when the size is the same (every keystroke).
    const int w = rgb.width(), h = rgb.height();
    // Rows outside the change already hold the right pixels in the reused buffer.
    const int from = rowsOnly ? std::clamp(change.first, 0, h) : 0, to = rowsOnly ? std::clamp(change.last, from, h) : h;
    if (k.image.size() != rgb.size()) {
        const size_t need = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
        // Fresh pages fault in one by one on first touch: grow ahead, never shrink.
        if (k.pixels.size() < need) k.pixels.resize(need + need / 4);
        k.image = QImage(reinterpret_cast<uchar*>(k.pixels.data()), w, h, qsizetype(w) * 4,
                         QImage::Format_ARGB32_Premultiplied);
    }
    const qsizetype inStride = rgb.bytesPerLine(), outStride = k.image.bytesPerLine();
    const uchar* in = rgb.constBits();
    uchar* out = k.image.bits();
    for (int y = from; y < to; ++y) {
        const QRgb* source = reinterpret_cast<const QRgb*>(in + y * inStride);
        QRgb* target = reinterpret_cast<QRgb*>(out + y * outStride);
        // Only pure white becomes fully transparent. RGB32 pixels carry full alpha, so every other
        // pixel is already a valid premultiplied value.
        for (int x = 0; x < w; ++x) target[x] = source[x] == 0xFFFFFFFFu ? 0u : source[x];
    }
    return k.image;
}

TpageRect pageRect(const TDocument& doc, int page) {
    const TView& v = doc.view();
    TpageRect r;
    r.pw = doc.dimToPixels(doc.paper.width);
    r.ph = doc.dimToPixels(doc.paper.height);
    // Pages stack down the view with a 10-pixel margin and a 20-pixel gap: on 1123-pixel paper,
    // page 2 starts 1143 pixels below page 1.
    r.x0 = 10 - v.hScrollPos;
    r.y0 = v.clientTopMemo + 10 - v.vScrollPos + (page - 1) * (r.ph + 20);
    return r;
}

void placeHandles(TDocument& doc) {
    const TView& v = doc.view();
    for (TDIV& d : doc.divs) {
        d.grip.top = d.gripAbsoluteY + v.clientTopMemo - v.vScrollPos;
        d.grip.left = d.gripAbsoluteX - v.hScrollPos;
        d.sizer.top = d.grip.top;
        // A point keeps its sizer's left position; any other div places it 10 pixels past the
        // div's right edge.
        if (!isPoint(d)) d.sizer.left = d.grip.left + 10 + doc.dimToPixels(d.width);
    }
}

namespace {

void line(QPainter& p, int x1, int y1, int x2, int y2) { p.drawLine(x1, y1, x2, y2); }

void gridDots(QPainter& p, const TDocument& doc, const TpageRect& r) {
    const int step = doc.view().gridStep;
    // A zero or negative step draws no grid, and dots fall strictly inside the page.
    if (step <= 0) return;
    p.setPen(QPen(qcolor(clBlue), 1));
    for (int x = step; x < r.pw; x += step)
        for (int y = step; y < r.ph; y += step) p.drawPoint(r.x0 + x, r.y0 + y);
}

void overlay(QPainter& p, const TDocument& doc, int k, const TpageRect& r) {
    // k is 1-based, so it indexes overlays at k - 1.
    if (size_t(k) > doc.overlays.size()) return;
    const ToverlayDef& o = doc.overlays[size_t(k) - 1];
    if (!o.hasOverlay() || o.od_BMP.isNull()) return;
    // An overlay is a PNG picture of a page: a PDF keeps it lossless, as the browser's does.
    p.save();
    p.setRenderHint(QPainter::LosslessImageRendering, true);
    p.drawImage(QRect(r.x0, r.y0, r.pw, r.ph), o.od_BMP);
    p.restore();
}

void pageNumbers(QPainter& p, const TDocument& doc, int k, const TpageRect& r) {
    p.setPen(qcolor(clSilver));
    const int ascent = QFontMetrics(p.font()).ascent();
    const QString n = QString::number(k);
    const double inches = convertDimension(doc.paper.height, ut_inch);
    p.drawText(r.x0 + r.pw + 10, r.y0 + 10 + ascent, n);
    // The number appears beside the page, once at its top and again halfway down.
    p.drawText(r.x0 + r.pw + 10, r.y0 + doc.inchesToPixels(inches / 2) + ascent, n);
}

void page(QPainter& p, const TDocument& doc, int k, const TpaintOptions& options) {
    const TpageRect r = pageRect(doc, k);
    const TView& v = doc.view();
    const QPen silver(qcolor(clSilver), 1);
    // Grid and overlay are drawn first so that the borders and margin guides lie over them.
    if (options.grid) gridDots(p, doc, r);
    overlay(p, doc, k, r);
    p.setPen(silver);
    line(p, r.x0, r.y0, r.x0 + r.pw, r.y0);
    if (options.pageNumbers) pageNumbers(p, doc, k, r);
    const int lm = doc.dimToPixels(v.leftMargin), rm = doc.dimToPixels(v.rightMargin);
    p.setPen(linePen(0xF0F0B0, 1, Qt::DotLine));
    line(p, r.x0 + lm, r.y0, r.x0 + lm, r.y0 + r.ph);
    p.setPen(silver);
    line(p, r.x0, r.y0, r.x0, r.y0 + r.ph);
    p.setPen(linePen(0xF0F0D0, 1, Qt::DotLine));
    line(p, r.x0 + r.pw - rm, r.y0, r.x0 + r.pw - rm, r.y0 + r.ph);
    p.setPen(silver);
    line(p, r.x0 + r.pw, r.y0, r.x0 + r.pw, r.y0 + r.ph);
    line(p, r.x0, r.y0 + r.ph, r.x0 + r.pw, r.y0 + r.ph);
    // A 4-pixel grey shadow runs along the right and bottom edges, 3 pixels outside them.
    p.setPen(linePen(0xC8C8C8, 4));
    line(p, r.x0 + r.pw + 3, r.y0 + 4, r.x0 + r.pw + 3, r.y0 + r.ph + 3);
    line(p, r.x0 + 4, r.y0 + r.ph + 3, r.x0 + r.pw, r.y0 + r.ph + 3);
}

// Page k with its shadow and numbers, in window pixels.
QRect pageArea(const TDocument& doc, int k) {
    const TpageRect r = pageRect(doc, k);
    // The extra width and height leave room for the numbers beside the page and the shadow below
    // it, so the clip test in paintDocument keeps them.
    return QRect(r.x0, r.y0, r.pw + 60, r.ph + 6);
}

}  // namespace

void paintDocument(QPainter& p, TDocument& doc, TcolumnLayouts& layouts, const TpaintOptions& options) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::white);
    QFont font("Segoe UI");
    font.setPointSize(10);
    p.setFont(font);
    for (int k = 1; k <= doc.pages; ++k) {
        // An empty clip paints every page.
        if (!options.clip.isEmpty() && !options.clip.intersects(pageArea(doc, k))) continue;
        if (options.guides)
            page(p, doc, k, options);
        else
            overlay(p, doc, k, pageRect(doc, k));
    }
    p.setBrush(Qt::NoBrush);
    // A run of graphics shares one saved state, so that graphics of one style set it once.
    bool inRun = false;
    // Entries already marked in options.passed, entries outside the clip and the hidden div are
    // skipped.
    for (size_t j = 0; j < doc.zorderList.size(); ++j) {
        const TZorderElement& z = doc.zorderList[j];
        if (options.passed && j < options.passed->size() && (*options.passed)[j]) continue;
        if (!options.clip.isEmpty() && !inClip(doc, layouts, z, options.clip, options.graphicAreas)) continue;
        if (z.ZO == ZO_DIV && z.entry == options.hidden) continue;
        // The painter state is saved on entering a run of SVG entries and restored on leaving it,
        // so divs never inherit a graphic's settings; the last open run is closed after the loop.
        if (inRun != (z.ZO == ZO_SVG)) {
            inRun ? p.restore() : p.save();
            inRun = !inRun;
        }
        if (z.ZO == ZO_SVG)
            drawsvgKeeping(p, doc, z.entry);
        else
            drawdivWith(p, doc, layouts, z.entry, options.vectorText);
    }
    if (inRun) p.restore();
    p.restore();
}

QSizeF renderSize(const TDocument& doc) {
    const double dpi = doc.screenDPI();
    return {std::round(convertDimension(doc.paper.width, ut_inch) * dpi),
            std::round(convertDimension(doc.paper.height, ut_inch) * dpi)};
}

bool renderable(const TDocument& doc) {
    const QSizeF s = renderSize(doc);
    return s.width() <= maxRenderSide && s.height() <= maxRenderSide &&
           s.width() * s.height() <= double(maxRenderPixels);
}

QImage renderPage(TDocument& doc, int page) {
    // A page outside the document, or paper too large to render, gives a null image.
    if (page < 1 || page > doc.pages || !renderable(doc)) return {};
    TView& v = doc.view();
    const TView saved = v;
    v.clientTopMemo = 0;
    v.hScrollPos = 10;
    // The view is scrolled to this page and the handles are placed again for that view, so grips
    // match what is painted.
    v.vScrollPos = 10 + (page - 1) * doc.pageStride();
    placeHandles(doc);
    const TpageRect r = pageRect(doc, page);
    QImage image(std::max(r.pw, 1), std::max(r.ph, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    // A fresh layout cache means nothing laid out for the screen is reused and the screen's own
    // cache stays untouched.
    TcolumnLayouts layouts;
    {
        QPainter p(&image);
        TpaintOptions o;
        o.pageNumbers = false;
        // Clipping to the image skips the other pages and every element outside this one.
        o.clip = image.rect();
        paintDocument(p, doc, layouts, o);
    }
    // The view, and the handle positions derived from it, are put back as they were.
    v = saved;
    placeHandles(doc);
    return image;
}
