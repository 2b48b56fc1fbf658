// Vector graphics, text captions and the handle shapes.
#include <QFontMetrics>
#include <QPainterPath>
#include <cmath>

#include "ulayoutmath.h"
#include "upaint.h"
#include "upaint_impl.h"

using namespace paint;

namespace {

// The fixed point buffer of polylines and shapes.
constexpr size_t maxDrawPoints = 131;

// A graphic's geometry in window pixels.
class Tgraphic {
public:
    Tgraphic(const TDocument& doc, const TSVG& g) : doc(doc), g(g), sw(doc.dimToPixels(g.stroke_width)) {}

    // Where the graphic may paint, pens and anti-aliasing included; empty where it paints nothing.
    QRectF area() const {
        const double pad = std::abs(sw) + 2;
        QPoint a, b;
        auto around = [](const QPolygon& points, double more) {
            return points.isEmpty() ? QRectF() : QRectF(points.boundingRect()).adjusted(-more, -more, more, more);
        };
        switch (g.element) {
        case TSOT_LINE: return at(g.fromPoint, a) && at(g.toPoint, b) ? around({a, b}, pad) : QRectF();
        case TSOT_CIRCLE: return at(g.center, a) ? around({a}, pad + std::abs(doc.dimToPixels(g.radius))) : QRectF();
        case TSOT_RECTANGLE: return at(g.topleft, a) && at(g.bottomRight, b) ? around({a, b}, pad) : QRectF();
        case TSOT_ROUNDRECTANGLE:
            return at(g.rrtopleft, a) && at(g.rrbottomRight, b) ? around({a, b}, pad) : QRectF();
        case TSOT_POLYLINE:  // a Bezier curve stays inside its control points
        case TSOT_SHAPE: return around(polyPoints(), pad);
        case TSOT_ARROW: {
            // Shaft and head lie within a head's length (three half-widths) and breadth of the
            // segment from tail to tip: shaping the outline for every page costs more.
            if (!at(g.arrowfromPoint, a) || !at(g.arrowtoPoint, b)) return {};
            return around({a, b}, pad + 4.0 * std::abs(doc.dimToPixels(g.arrowWidth)) / 2 + 2);
        }
        case TSOT_TEXT: {
            if (!at(g.textorigin, a) || g.fill == clNone) return {};
            // Turned any way about its origin, anchored anywhere: within its advance and two ems.
            const QFont font = captionFont(doc, g);
            const int advance = QFontMetrics(font).horizontalAdvance(QString::fromStdString(g.labelText));
            return around({a}, advance + 2.0 * font.pixelSize());
        }
        }
        return {};
    }

protected:
    // A point's position is its grip's top-left corner; false for an index that names no column.
    bool at(int32_t index, QPoint& out) const {
        if (index < 0 || size_t(index) >= doc.divs.size()) return false;
        const THandleBox& grip = doc.divs[size_t(index)].grip;
        out = QPoint(grip.left, grip.top);
        return true;
    }

    // A polyline's or shape's points; empty when it is not drawn.
    QPolygon polyPoints() const {
        if (g.polydrawlist.size() > maxDrawPoints) return {};  // more than the buffer holds: not drawn
        QPolygon points;
        for (int32_t index : g.polydrawlist) {
            QPoint q;
            if (!at(index, q)) return {};
            points << q;
        }
        return points;
    }

    // The arrow's outline, closed; empty for an index that names no column.
    QPolygon arrowOutline() const {
        QPoint a, b;
        if (!at(g.arrowfromPoint, a) || !at(g.arrowtoPoint, b)) return {};
        const int dpi = doc.screenDPI();
        Tarrow shaper(dpi);
        const TarrowPath& outline =
            *shaper.transformPath({a.x(), a.y()}, {b.x(), b.y()}, doc.dimToPixels(g.arrowWidth), dpi);
        QPolygon eight;
        for (const TPoint& q : outline) eight << QPoint(q.x, q.y);
        eight << eight[0];
        return eight;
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
        case TSOT_LINE: return lineKind();
        case TSOT_CIRCLE: return circle();
        case TSOT_RECTANGLE: return rectangle(g.topleft, g.bottomRight, false);
        case TSOT_ROUNDRECTANGLE: return rectangle(g.rrtopleft, g.rrbottomRight, true);
        case TSOT_POLYLINE: return poly(true);
        case TSOT_SHAPE: return poly(false);
        case TSOT_ARROW: return arrow();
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

    void gdiPenAndBrush() {
        antialias(false);
        if (g.stroke == clNone)
            pen(Qt::NoPen);
        else
            pen(QPen(qcolor(g.stroke), std::max(sw, 1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QBrush brush = g.fill == clNone ? QBrush(Qt::NoBrush) : QBrush(qcolor(g.fill));
        if (p.brush() != brush) p.setBrush(brush);
    }

    void lineKind() {
        QPoint a, b;
        if (!at(g.fromPoint, a) || !at(g.toPoint, b) || g.stroke == clNone) return;
        const Qt::PenStyle dash = g.dashStyle == 1 ? Qt::DashLine : g.dashStyle == 2 ? Qt::DotLine : Qt::SolidLine;
        antialias(true);
        pen(linePen(g.stroke, sw, dash));
        p.drawLine(onPixels(a, sw), onPixels(b, sw));
    }

    void circle() {
        QPoint c;
        if (!at(g.center, c)) return;
        const int r = doc.dimToPixels(g.radius);
        gdiPenAndBrush();
        p.drawEllipse(QRect(c.x() - r, c.y() - r, 2 * r, 2 * r));
    }

    void rectangle(int32_t from, int32_t to, bool rounded) {
        QPoint a, b;
        if (!at(from, a) || !at(to, b)) return;
        gdiPenAndBrush();
        // GDI leaves out the right and bottom edge; Qt draws a w x h outline w + 1 wide.
        const QRect r = QRect(a, b - QPoint(1, 1)).normalized();
        if (!rounded) return p.drawRect(r);
        const double inches = convertDimension(g.rrcorner, ut_inch);
        const double ew = doc.inchesToPixels(2 * inches), eh = 2 * doc.inchesToPixels(inches);
        p.drawRoundedRect(r, ew / 2, eh / 2);
    }

    void poly(bool bezier) {
        const QPolygon points = polyPoints();
        if (points.isEmpty()) return;
        gdiPenAndBrush();
        QPainterPath path(points[0]);
        if (bezier) {
            for (qsizetype k = 1; k + 2 < points.size(); k += 3) path.cubicTo(points[k], points[k + 1], points[k + 2]);
        } else {
            for (qsizetype k = 1; k < points.size(); ++k) path.lineTo(points[k]);
        }
        path.setFillRule(Qt::WindingFill);
        p.strokePath(path, p.pen());
        if (g.fill == clNone) return;
        path.closeSubpath();
        p.fillPath(path, p.brush());
    }

    void arrow() {
        const QPolygon eight = arrowOutline();
        if (eight.isEmpty()) return;
        gdiPenAndBrush();
        if (g.fill != clNone) {
            QPainterPath path;
            path.addPolygon(eight);
            path.setFillRule(Qt::WindingFill);
            p.fillPath(path, p.brush());
        }
        if (g.stroke != clNone) p.drawPolyline(eight);
    }

    void text() {
        QPoint o;
        if (!at(g.textorigin, o) || g.fill == clNone) return;
        const QTransform t = p.worldTransform();
        drawCaption(p, doc, g, o);
        p.setWorldTransform(t);
    }

    QPainter& p;
};

}  // namespace

void drawsvg(QPainter& p, const TDocument& doc, int ni) {
    p.save();
    drawsvgKeeping(p, doc, ni);
    p.restore();
}

void drawsvgKeeping(QPainter& p, const TDocument& doc, int ni) {
    if (ni < 0 || size_t(ni) >= doc.svgs.size()) return;
    const TSVG& g = doc.svgs[size_t(ni)];
    if (g.visibility != visibility_visible) return;
    TsvgPainter(p, doc, g).draw();
}

QRectF graphicArea(const TDocument& doc, int ni) {
    if (ni < 0 || size_t(ni) >= doc.svgs.size()) return {};
    const TSVG& g = doc.svgs[size_t(ni)];
    if (g.visibility != visibility_visible) return {};
    return Tgraphic(doc, g).area();
}

QPoint rotatePoint(QPoint point, QPoint origin, double degrees) {
    const double a = degrees * M_PI / 180, dx = point.x() - origin.x(), dy = point.y() - origin.y();
    return {origin.x() + toPixels(dx * std::cos(a) - dy * std::sin(a)),
            origin.y() + toPixels(dx * std::sin(a) + dy * std::cos(a))};
}

QFont captionFont(const TDocument& doc, const TSVG& g) {
    const TCStyle& css = g.textFontCSS;
    QFont font(QString::fromStdString(css.fontName));
    font.setItalic(css.fontStyle.has(ffItalic));
    font.setWeight(css.fontStyle.has(ffBold) ? QFont::Bold : QFont::Normal);
    font.setPixelSize(std::max(1, mulDiv(toPixels(css.fontSize.v), doc.screenDPI(), 72)));
    return font;
}

void drawCaption(QPainter& p, const TDocument& doc, const TSVG& g, QPoint origin) {
    const QFont font = captionFont(doc, g);
    p.setFont(font);
    p.setPen(qcolor(g.fill));
    const QString caption = QString::fromStdString(g.labelText);
    const int tw = QFontMetrics(font).horizontalAdvance(caption);
    QPoint at = origin;
    if (g.Anchor == AT_Middle) at = rotatePoint({origin.x() - toPixels(tw / 2.0), origin.y()}, origin, -g.rotation);
    if (g.Anchor == AT_End) at = rotatePoint({origin.x() - tw, origin.y()}, origin, -g.rotation);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.translate(at);
    p.rotate(-g.rotation);  // escapement turns counter-clockwise
    p.drawText(0, 0, caption);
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
