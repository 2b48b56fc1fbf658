// Vector graphics, text captions and the handle shapes.
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>

#include "ulayoutmath.h"
#include "upaint.h"
#include "upaint_impl.h"
#include "usvgpoints.h"

using namespace paint;

namespace {

// The dash pattern the writer gives a line, in pen widths: "w,0,w" dashed (an odd list
// repeats, so the zero-length dashes become dots under the round caps), "(w+1)/2,2w"
// dotted, w being the stroke width in whole CSS pixels. Empty for a solid line, and where
// the browser draws one too: a pattern of zeros.
QList<qreal> dashPattern(const TDocument& doc, const TSVG& g, double penWidth) {
    const int64_t w = toPixels(convertDimension(g.stroke_width, ut_px));
    if (g.dashStyle != 1 && g.dashStyle != 2) return {};
    const QList<qreal> css = g.dashStyle == 1 ? QList<qreal>{qreal(w), 0, qreal(w), qreal(w), 0, qreal(w)}
                                              : QList<qreal>{qreal((w + 1) / 2), qreal(2 * w)};
    if (w <= 0 || css[0] + css[1] <= 0 || penWidth <= 0) return {};
    QList<qreal> out;
    // Qt leaves out a dash of no length where a browser draws its caps: a dot.
    for (qreal v : css) out << std::max(v * doc.screenDPI() / 96 / penWidth, out.size() % 2 ? 0.0 : 1e-3);
    return out;
}

// A graphic's geometry in window pixels, drawn as the browser draws the file's SVG: the
// points' exact positions, the stroke centred on the outline, fill under stroke.
class Tgraphic {
public:
    Tgraphic(const TDocument& doc, const TSVG& g) : doc(doc), g(g), sw(doc.dimToPixels(g.stroke_width)) {}

    // Where the graphic may paint, pens and anti-aliasing included; empty where it paints nothing.
    QRectF area() const {
        const double pad = std::abs(sw) + 2;
        auto around = [](const QPolygonF& points, double more) {
            return points.isEmpty() ? QRectF() : points.boundingRect().adjusted(-more, -more, more, more);
        };
        switch (g.element) {
        case TSOT_LINE: return around({at(g.fromPoint), at(g.toPoint)}, pad);
        case TSOT_CIRCLE: return around({at(g.center)}, pad + std::abs(doc.dimToPixels(g.radius)));
        case TSOT_RECTANGLE: return around({at(g.topleft), at(g.bottomRight)}, pad);
        case TSOT_ROUNDRECTANGLE: return around({at(g.rrtopleft), at(g.rrbottomRight)}, pad);
        case TSOT_POLYLINE:  // a Bezier curve stays inside its control points
        case TSOT_SHAPE: return around(polyPoints(), pad);
        case TSOT_ARROW:
            // Shaft and head lie within a head's length (three half-widths) and breadth of the
            // segment from tail to tip: shaping the outline for every page costs more.
            return around({at(g.arrowfromPoint), at(g.arrowtoPoint)},
                          pad + 4.0 * std::abs(doc.dimToPixels(g.arrowWidth)) / 2 + 2);
        case TSOT_TEXT: {
            if (g.fill == clNone) return {};
            // Turned any way about its origin, anchored anywhere: within its advance and two ems.
            const QFont font = captionFont(doc, g);
            const int advance = QFontMetrics(font).horizontalAdvance(QString::fromStdString(g.labelText));
            return around({at(g.textorigin)}, advance + 2.0 * font.pixelSize());
        }
        }
        return {};
    }

protected:
    // A point's position is its grip's top-left corner; the caller has checked the index.
    QPointF at(int32_t index) const {
        const THandleBox& grip = doc.divs[size_t(index)].grip;
        return QPointF(grip.left, grip.top);
    }

    QPolygonF polyPoints() const {
        QPolygonF points;
        for (int32_t index : g.polydrawlist) points << at(index);
        return points;
    }

    // The arrow's closed outline from the shaper.
    QPainterPath arrowOutline() const {
        const QPointF a = at(g.arrowfromPoint), b = at(g.arrowtoPoint);
        const int dpi = doc.screenDPI();
        Tarrow shaper(dpi);
        const TarrowPath& outline = *shaper.transformPath({int32_t(a.x()), int32_t(a.y())},
                                                          {int32_t(b.x()), int32_t(b.y())},
                                                          doc.dimToPixels(g.arrowWidth), dpi);
        QPainterPath path(QPointF(outline[0].x, outline[0].y));
        for (size_t k = 1; k < outline.size(); ++k) path.lineTo(outline[k].x, outline[k].y);
        path.closeSubpath();
        return path;
    }

    const TDocument& doc;
    const TSVG& g;
    const int sw;
};

class TsvgPainter : Tgraphic {
public:
    TsvgPainter(QPainter& p, const TDocument& doc, const TSVG& g) : Tgraphic(doc, g), p(p) {}

    void draw() {
        switch (g.element) {
        case TSOT_LINE: return line();
        case TSOT_CIRCLE: {
            const double r = doc.dimToPixels(g.radius);
            QPainterPath path;
            path.addEllipse(at(g.center), r, r);
            return outline(path, Qt::FlatCap);
        }
        case TSOT_RECTANGLE: return rectangle(g.topleft, g.bottomRight, false);
        case TSOT_ROUNDRECTANGLE: return rectangle(g.rrtopleft, g.rrbottomRight, true);
        case TSOT_POLYLINE: return poly(true);
        case TSOT_SHAPE: return poly(false);
        case TSOT_ARROW: return outline(arrowOutline(), Qt::RoundCap);
        case TSOT_TEXT: return text();
        }
    }

private:
    // State is only changed when it differs: a PDF repeats every change in its content.
    void antialias(bool on) {
        if (p.testRenderHint(QPainter::Antialiasing) != on) p.setRenderHint(QPainter::Antialiasing, on);
    }
    void pen(const QPen& pen) {
        if (p.pen() != pen) p.setPen(pen);
    }
    void brush(const QBrush& brush) {
        if (p.brush() != brush) p.setBrush(brush);
    }

    // The stroke; none for the colour none or a width of nothing (the browser draws none
    // either), at least a pixel for a width that rounds to none. Paths and lines get the
    // round caps of the file's style sheet; joins are SVG's miters (Qt's limit is half).
    QPen strokePen(Qt::PenCapStyle cap) const {
        if (g.stroke == clNone || g.stroke_width.v == 0) return QPen(Qt::NoPen);
        return QPen(qcolor(g.stroke), std::max(sw, 1), Qt::SolidLine, cap, Qt::MiterJoin);
    }

    // Filled first, then stroked, as SVG paints; an open path is filled as if closed.
    void outline(const QPainterPath& path, Qt::PenCapStyle cap) {
        antialias(true);
        pen(strokePen(cap));
        brush(g.fill == clNone ? QBrush(Qt::NoBrush) : QBrush(qcolor(g.fill)));
        p.drawPath(path);
    }

    void line() {
        QPen stroke = strokePen(Qt::RoundCap);
        if (stroke.style() == Qt::NoPen) return;
        const QList<qreal> dashes = dashPattern(doc, g, stroke.widthF());
        if (!dashes.isEmpty()) stroke.setDashPattern(dashes);
        antialias(true);
        pen(stroke);
        p.drawLine(at(g.fromPoint), at(g.toPoint));
    }

    void rectangle(int32_t from, int32_t to, bool rounded) {
        QPainterPath path;
        const QRectF r = QRectF(at(from), at(to)).normalized();
        if (rounded) {
            // The corner's ellipse as GDI would size it: round(2 x radius) wide, 2 x round(radius) high.
            const double inches = convertDimension(g.rrcorner, ut_inch);
            path.addRoundedRect(r, doc.inchesToPixels(2 * inches) / 2.0, doc.inchesToPixels(inches));
        } else {
            path.addRect(r);
        }
        outline(path, Qt::FlatCap);
    }

    void poly(bool bezier) {
        const QPolygonF points = polyPoints();
        if (points.isEmpty()) return;
        QPainterPath path(points[0]);
        if (bezier) {
            for (qsizetype k = 1; k + 2 < points.size(); k += 3) path.cubicTo(points[k], points[k + 1], points[k + 2]);
        } else {
            for (qsizetype k = 1; k < points.size(); ++k) path.lineTo(points[k]);
        }
        path.setFillRule(Qt::WindingFill);
        outline(path, Qt::RoundCap);
    }

    void text() {
        if (g.fill == clNone) return;
        const QTransform t = p.worldTransform();
        drawCaption(p, doc, g, at(g.textorigin).toPoint());
        p.setWorldTransform(t);
    }

    QPainter& p;
};

// Whether g is drawn: visible, on points that are there, within the point limit.
bool drawn(const TDocument& doc, const TSVG& g) {
    return g.visibility == visibility_visible && !tooManyPoints(g) && graphicPointsLive(doc, g);
}

}  // namespace

void drawsvg(QPainter& p, const TDocument& doc, int ni) {
    p.save();
    drawsvgKeeping(p, doc, ni);
    p.restore();
}

void drawsvgKeeping(QPainter& p, const TDocument& doc, int ni) {
    if (ni < 0 || size_t(ni) >= doc.svgs.size()) return;
    const TSVG& g = doc.svgs[size_t(ni)];
    if (drawn(doc, g)) TsvgPainter(p, doc, g).draw();
}

QRectF graphicArea(const TDocument& doc, int ni) {
    if (ni < 0 || size_t(ni) >= doc.svgs.size()) return {};
    const TSVG& g = doc.svgs[size_t(ni)];
    return drawn(doc, g) ? Tgraphic(doc, g).area() : QRectF();
}

QRectF TgraphicAreas::at(const TDocument& doc, int ni) {
    if (ni < 0 || size_t(ni) >= doc.svgs.size()) return {};
    const TView& v = doc.view();
    const QPointF scroll(v.hScrollPos, v.vScrollPos - v.clientTopMemo);
    if (fKnown.size() != doc.svgs.size()) fKnown.assign(doc.svgs.size(), 0), fAreas.assign(doc.svgs.size(), {});
    if (!fKnown[size_t(ni)]) {
        fAreas[size_t(ni)] = graphicArea(doc, ni).translated(scroll);
        fKnown[size_t(ni)] = 1;
    }
    return fAreas[size_t(ni)].translated(-scroll);
}

QFont captionFont(const TDocument& doc, const TSVG& g) {
    const TCStyle& css = g.textFontCSS;
    QFont font(QString::fromStdString(css.fontName));
    font.setItalic(css.fontStyle.has(ffItalic));
    font.setWeight(css.fontStyle.has(ffBold) ? QFont::Bold : QFont::Normal);
    font.setPixelSize(std::max(1, mulDiv(toPixels(css.fontSize.v), doc.screenDPI(), 72)));
    // Unhinted advances, so that a turned or anchored caption keeps the browser's letter spacing.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

// Larger captions than this (a thousand inches at 96 dpi) are not drawn: nothing of them fits.
constexpr double maxCaptionPixels = 96000;

// The caption laid out in font (fallback faces included), its glyphs then set at the exact
// size of its points, unrounded, as the browser sizes them: font's pixel size is whole.
// Positions relative to the start of the baseline; advance is the caption's width.
QList<QGlyphRun> captionGlyphs(const QFont& font, double pixels, const QString& caption, qreal& advance) {
    QTextLayout layout(caption, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const double k = pixels / font.pixelSize();
    advance = line.isValid() ? line.horizontalAdvance() * k : 0;
    QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
    for (QGlyphRun& run : runs) {
        QRawFont raw = run.rawFont();
        raw.setPixelSize(raw.pixelSize() * k);
        QList<QPointF> positions = run.positions();
        for (QPointF& q : positions) q = QPointF(q.x() * k, (q.y() - line.ascent()) * k);
        run.setRawFont(raw);
        run.setPositions(positions);
    }
    return runs;
}

}  // namespace

void drawCaption(QPainter& p, const TDocument& doc, const TSVG& g, QPoint origin) {
    const QFont font = captionFont(doc, g);
    p.setPen(qcolor(g.fill));
    qreal tw = 0;
    const double pixels = convertDimension(g.textFontCSS.fontSize, ut_pt) * doc.screenDPI() / 72;
    if (!(pixels > 0 && pixels <= maxCaptionPixels)) return;
    const QList<QGlyphRun> runs = captionGlyphs(font, pixels, QString::fromStdString(g.labelText), tw);
    // The anchor moves the caption back along its own turned baseline, by its whole
    // advance or half of it, as the browser's text-anchor does.
    const qreal back = g.Anchor == AT_Middle ? tw / 2 : g.Anchor == AT_End ? tw : 0;
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.translate(origin);
    p.rotate(-g.rotation);  // escapement turns counter-clockwise
    for (const QGlyphRun& run : runs) p.drawGlyphRun(QPointF(-back, 0), run);
}

void paintGripShape(QPainter& p, const TDIV& column, bool hasUserId) {
    p.save();
    if (isPoint(column)) {
        const QColor c = qcolor(column.svgSelected ? clRed : 0xF0CAA6);
        p.setBrush(c);
        p.setPen(QPen(c, 2));
        p.drawLine(0, 0, 10, 10);
        p.setPen(QPen(c, 4));
        p.drawPolyline(QPolygon({QPoint(0, 0), QPoint(0, 5), QPoint(5, 0), QPoint(0, 5)}));
    } else {
        p.setPen(QPen(qcolor(clBlue), 2));
        p.drawLine(10, 10, 10, 0);
        p.drawLine(10, 10, 0, 10);
        if (hasUserId) {
            p.setPen(QPen(qcolor(clRed), 2));
            p.drawLine(0, 0, 10, 10);
        }
    }
    p.restore();
}

void paintResizeShape(QPainter& p) {
    p.save();
    p.setPen(QPen(qcolor(clBlue), 2));
    p.drawPolyline(QPolygon({QPoint(0, 0), QPoint(0, 10), QPoint(10, 10)}));
    p.restore();
}

void paintMarginShape(QPainter& p) { p.fillRect(0, 0, 16, 16, p.brush()); }

void paintMarginShape(QPainter& p, const QImage& smallDown) {
    paintMarginShape(p);
    p.drawImage(0, 0, smallDown);
}
