#include "upaint.h"

#include <algorithm>

TcolumnLayout& TcolumnLayouts::at(TDocument& doc, int i) {
    if (size_t(i) >= entries.size()) {
        entries.resize(doc.divs.size() > size_t(i) ? doc.divs.size() : size_t(i) + 1);
        rendered.resize(entries.size(), false);
    }
    return entries[size_t(i)];
}

void TcolumnLayouts::refresh(TDocument& doc, int i) {
    TcolumnLayout& l = at(doc, i);
    if (l.current() && rendered[size_t(i)]) return;
    relayout(doc, i);
}

void TcolumnLayouts::relayout(TDocument& doc, int i) {
    TcolumnLayout& l = at(doc, i);
    TDIV& d = doc.divAt(i);
    if (!d.url.empty()) return;
    d.xheight = l.layout(doc, i);
    l.justify();
    l.render(d.xheight);
    rendered[size_t(i)] = true;
}

TpageRect pageRect(const TDocument& doc, int page) {
    const TView& v = doc.view();
    TpageRect r;
    r.pw = doc.dimToPixels(doc.paper.width);
    r.ph = doc.dimToPixels(doc.paper.height);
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
        if (!isPoint(d)) d.sizer.left = d.grip.left + 10 + doc.dimToPixels(d.width);
    }
}

void paintDocument(QPainter& p, TDocument& doc, TcolumnLayouts& layouts, const TpaintOptions& options) {
    p.save();
    for (int k = 1; options.guides && k <= doc.pages; ++k) {
        const TpageRect r = pageRect(doc, k);
        p.setPen(QColor(192, 192, 192));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.x0, r.y0, r.pw, r.ph);
    }
    for (const TZorderElement& z : doc.zorderList) {
        if (z.ZO == ZO_SVG)
            drawsvg(p, doc, z.entry);
        else
            drawdivWith(p, doc, layouts, z.entry, options.vectorText);
    }
    p.restore();
}

void drawdiv(QPainter& p, TDocument& doc, TcolumnLayouts& layouts, int i) { drawdivWith(p, doc, layouts, i, false); }

void drawdivWith(QPainter& p, TDocument& doc, TcolumnLayouts& layouts, int i, bool vectorText) {
    if (i < 0 || size_t(i) >= doc.divs.size()) return;
    TDIV& d = doc.divs[size_t(i)];
    if (d.visibility != visibility_visible || d.down) return;
    layouts.refresh(doc, i);
    const QPoint o(d.grip.left + d.grip.width, d.grip.top + d.grip.height);
    if (vectorText && d.url.empty())
        layouts.at(doc, i).paintText(p, o);
    else
        p.drawImage(o, d.xbmp);
}

void drawsvg(QPainter&, const TDocument&, int) {}

void paintGripShape(QPainter& p, const TDIV&, bool) {
    p.setPen(QPen(Qt::blue, 2));
    p.drawLine(10, 10, 10, 0);
    p.drawLine(10, 10, 0, 10);
}

void paintResizeShape(QPainter& p) {
    p.setPen(QPen(Qt::blue, 2));
    p.drawPolyline(QPolygon({QPoint(0, 0), QPoint(0, 10), QPoint(10, 10)}));
}

void paintMarginShape(QPainter& p) { p.fillRect(0, 0, 16, 16, p.brush()); }

QImage renderPage(TDocument& doc, int page) {
    if (page < 1 || page > doc.pages) return {};
    TView& v = doc.view();
    const TView saved = v;
    v.clientTopMemo = 0;
    v.hScrollPos = 10;
    v.vScrollPos = 10 + (page - 1) * doc.pageStride();
    placeHandles(doc);
    const TpageRect r = pageRect(doc, page);
    QImage image(std::max(r.pw, 1), std::max(r.ph, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    TcolumnLayouts layouts;
    {
        QPainter p(&image);
        TpaintOptions o;
        o.pageNumbers = false;
        paintDocument(p, doc, layouts, o);
    }
    v = saved;
    placeHandles(doc);
    return image;
}
