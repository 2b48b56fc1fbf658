// One column: selection, picture or work image, background and borders.
#include <QGuiApplication>
#include <QPalette>
#include <cctype>
#include <cmath>

#include "ulayoutmath.h"
#include "upaint.h"
#include "upaint_impl.h"
#include "ustr.h"

using namespace paint;

namespace {

struct Tsides {
    double top, right, bottom, left;
};

Tsides borderPixels(const TDocument& doc, const TDIV& d) {
    return {pixelsOf(doc, d.dborder_Top.bWidth), pixelsOf(doc, d.dborder_Right.bWidth),
            pixelsOf(doc, d.dborder_Bottom.bWidth), pixelsOf(doc, d.dborder_Left.bWidth)};
}

Tsides paddingPixels(const TDocument& doc, const TDIV& d) {
    return {pixelsOf(doc, d.dpadding_Top), pixelsOf(doc, d.dpadding_Right), pixelsOf(doc, d.dpadding_Bottom),
            pixelsOf(doc, d.dpadding_Left)};
}

// A column's content starts at its grip's bottom-right corner: a grip at (100, 50) sized 10 x 10
// puts the content at (110, 60).
QPoint contentOrigin(const TDIV& d) { return {d.grip.left + d.grip.width, d.grip.top + d.grip.height}; }

// An image column's picture size and border box.
struct TimageBox {
    QSize picture;
    QRect box;  // right and bottom exclusive, as GDI has them
    QPoint pictureAt;
};

// Border and padding are summed unrounded and rounded once, so 1.4 + 1.4 gives 3 pixels, not 1 +
// 1. The picture scales by d.scale times screenDPI/96: 200 pixels wide at scale 1 and 144 dpi
// draws 300 wide.
TimageBox imageBox(const TDocument& doc, const TDIV& d) {
    const Tsides b = borderPixels(doc, d), pad = paddingPixels(doc, d);
    const double s = d.scale * doc.screenDPI() / 96;
    TimageBox r;
    r.picture = QSize(toPixels(d.xbmp.width() * s), toPixels(d.xbmp.height() * s));
    const QPoint o = contentOrigin(d);
    const int w = toPixels(b.left + pad.left + b.right + pad.right) + r.picture.width();
    const int h = toPixels(b.top + pad.top + b.bottom + pad.bottom) + r.picture.height();
    r.box = QRect(o.x(), o.y(), w, h);
    r.pictureAt = o + QPoint(toPixels(b.left + pad.left), toPixels(b.top + pad.top));
    return r;
}

// An explicit height places the bottom border; with unit unknown or reserved the work image's
// height does.
bool hasHeight(const TDIV& d) { return d.columnHeight.u != ut_unknown && d.columnHeight.u != ut_reserved; }

// Fills each selected letter's cell, from insPos (a negative one taken as 0) for selectionRange
// letters, cut at the content's end. Letters whose line is outside the layout's lines are skipped,
// since the layout's tables may be stale.
void selection(QPainter& p, TDocument& doc, TcolumnLayouts& layouts, int i) {
    TDIV& d = doc.divAt(i);
    const TcolumnLayout& l = layouts.at(doc, i);
    const int dpi = doc.screenDPI();
    const QPoint o = contentOrigin(d);
    const int widest = toScreen(lineBreakWidth, dpi);
    const int64_t from = std::max(d.divCursor.insPos, 0);
    const int64_t to = std::min<int64_t>(from + d.selectionRange, int64_t(d.content.size()));
    // The desktop's own selection colour, as every other editor shows a selection.
    const QColor colour = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    for (int64_t k = from; k < to; ++k) {
        const Tletter& c = d.content[size_t(k)];
        if (c.line < 0 || c.line >= int32_t(l.lines().size())) continue;
        const Tline& ln = l.line(size_t(c.line));
        const int left = o.x() + toScreen(c.hoffs, dpi);
        int right = left + 1 + toScreen(c.width, dpi);
        if (right - left > widest) right = left + 3;  // a line break shows as a bar
        // Two pixels above the line's top, which is why columnArea and inClip reach two pixels
        // above the origin.
        const int top = o.y() - 2 + toScreen(ln.top, dpi);
        p.fillRect(QRect(left, top, right - left, toScreen(ln.height, dpi)), colour);
    }
}

// Dotted and dashed get Qt's dot and dash lines; any other style is solid.
Qt::PenStyle dashOf(TborderStyle st) {
    return st == bsDotted ? Qt::DotLine : st == bsDashed ? Qt::DashLine : Qt::SolidLine;
}

// One side, anti-aliased.
void side(QPainter& p, const TDocument& doc, const TBorder& b, QPointF from, QPointF to) {
    // The width is rounded to whole pixels so that onPixels can put odd widths on pixel centres.
    const int width = doc.dimToPixels(b.bWidth);
    p.setPen(linePen(b.bColor, width, dashOf(b.bStyle)));
    p.drawLine(onPixels(from, width), onPixels(to, width));
}

// Right and bottom are exclusive edges, and each side is drawn half its width inside the box so
// the stroke stays within it: a top border 4 wide runs at top + 2 and covers top to top + 4. Sides
// of zero pixels are skipped.
void imageBorders(QPainter& p, const TDocument& doc, const TDIV& d, const QRect& r) {
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    auto half = [&](const TBorder& b) { return doc.dimToPixels(b.bWidth) / 2; };
    if (doc.dimToPixels(d.dborder_Top.bWidth))
        side(p, doc, d.dborder_Top, QPointF(left, top + half(d.dborder_Top)), QPointF(right, top + half(d.dborder_Top)));
    if (doc.dimToPixels(d.dborder_Bottom.bWidth)) {
        const double y = bottom - half(d.dborder_Bottom);
        side(p, doc, d.dborder_Bottom, QPointF(left, y), QPointF(right, y));
    }
    if (doc.dimToPixels(d.dborder_Right.bWidth)) {
        const double x = right - half(d.dborder_Right);
        side(p, doc, d.dborder_Right, QPointF(x, bottom), QPointF(x, top));
    }
    if (doc.dimToPixels(d.dborder_Left.bWidth)) {
        const double x = left + half(d.dborder_Left);
        side(p, doc, d.dborder_Left, QPointF(x, bottom), QPointF(x, top));
    }
}

// B: where the bottom border goes, from the work image or an explicit height.
int textBottom(const TDocument& doc, const TDIV& d, int workHeight) {
    const QPoint o = contentOrigin(d);
    // With an explicit height the bottom line sits half its own width above the column's end;
    // otherwise it follows the work image.
    if (hasHeight(d)) return o.y() + doc.dimToPixels(d.columnHeight) - doc.dimToPixels(d.dborder_Bottom.bWidth) / 2;
    return o.y() + workHeight;
}

// Top and left borders lie half inside the work image, the bottom one below B, and the side
// borders reach down to B plus the bottom width so the corners meet.
void textBorders(QPainter& p, const TDocument& doc, const TDIV& d, QSize work) {
    const QPoint o = contentOrigin(d);
    const int W = work.width(), B = textBottom(doc, d, work.height());
    const int bb = doc.dimToPixels(d.dborder_Bottom.bWidth);
    if (int b = doc.dimToPixels(d.dborder_Top.bWidth))
        side(p, doc, d.dborder_Top, QPointF(o.x(), o.y() + b / 2), QPointF(o.x() + W, o.y() + b / 2));
    if (bb) side(p, doc, d.dborder_Bottom, QPointF(o.x(), B + bb / 2.0), QPointF(o.x() + W, B + bb / 2.0));
    if (int b = doc.dimToPixels(d.dborder_Right.bWidth)) {
        // Integer halves keep the stroke inside the width: for b = 3, x is W - 2 from the origin,
        // and after onPixels the line covers pixels W - 3 to W - 1.
        const double x = o.x() + W + b / 2 - b;
        side(p, doc, d.dborder_Right, QPointF(x, o.y()), QPointF(x, B + bb));
    }
    if (int b = doc.dimToPixels(d.dborder_Left.bWidth))
        side(p, doc, d.dborder_Left, QPointF(o.x() + b / 2, B + bb), QPointF(o.x() + b / 2, o.y()));
}

// Image columns pass their border box, text columns their work image's size.
void borders(QPainter& p, const TDocument& doc, const TDIV& d, const QRect* imageBorderBox, QSize work = {}) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (imageBorderBox)
        imageBorders(p, doc, d, *imageBorderBox);
    else
        textBorders(p, doc, d, work);
    p.restore();
}

// A selection is drawn over the background: the column keeps its colour while text in it is selected.
bool hasBackground(const TDIV& d) { return d.dbackGround_Color != clNone; }

// A JPEG picture; any other came lossless (PNG, GIF, BMP).
bool cameAsJpeg(const TDIV& d) {
    // The MIME type's part before its first comma is checked when present, the URL otherwise. Both
    // are lowercased first, so ".JPG" counts as JPEG.
    std::string source = d.mime.empty() ? d.url : d.mime.substr(0, d.mime.find(','));
    for (char& c : source) c = char(std::tolower(static_cast<unsigned char>(c)));
    return startsWith(source, "data:image/jpeg") || startsWith(source, "data:image/jpg") || endsWith(source, ".jpg") ||
           endsWith(source, ".jpeg") || endsWith(source, ".jfif");
}

// The background fills the whole border box, padding included. With a null picture only the
// background and borders are drawn.
void imageColumn(QPainter& p, TDocument& doc, const TDIV& d) {
    const TimageBox r = imageBox(doc, d);
    if (hasBackground(d)) p.fillRect(r.box, qcolor(d.dbackGround_Color));
    // A PDF stores a picture as JPEG unless told otherwise: barcodes must stay sharp.
    p.setRenderHint(QPainter::LosslessImageRendering, !cameAsJpeg(d));
    if (!d.xbmp.isNull()) p.drawImage(QRect(r.pictureAt, r.picture), d.xbmp);
    borders(p, doc, d, &r.box);
}

void textColumn(QPainter& p, TDocument& doc, TcolumnLayouts& layouts, int i, bool vectorText) {
    const TDIV& d = doc.divAt(i);
    const QPoint o = contentOrigin(d);
    const QSize work = layouts.workSize(doc, i);
    // The background reaches below the work image by the bottom border's width, under the border
    // textBorders draws there.
    if (hasBackground(d))
        p.fillRect(QRect(o.x(), o.y(), work.width(), doc.dimToPixels(d.dborder_Bottom.bWidth) + work.height()),
                   qcolor(d.dbackGround_Color));
    // Only the focused column with a positive range shows a selection, painted after the
    // background and before the text.
    if (i == doc.focusedDiv && d.selectionRange > 0) selection(p, doc, layouts, i);
    // Paper takes the column where it was read, to the browser's 1/64 pixel, as long as it was not moved.
    if (vectorText)
        layouts.at(doc, i).paintText(p, QPointF(o) + QPointF(d.gripAbsoluteX == d.paperGripX ? d.paperShiftX : 0, 0));
    else
        p.drawImage(o, layouts.transparent(doc, i));
    borders(p, doc, d, nullptr, work);
}

}  // namespace

void drawdiv(QPainter& p, TDocument& doc, TcolumnLayouts& layouts, int i) { drawdivWith(p, doc, layouts, i, false); }

void drawdivWith(QPainter& p, TDocument& doc, TcolumnLayouts& layouts, int i, bool vectorText) {
    // Out-of-range indices, hidden, down and point columns draw nothing. A non-empty URL makes an
    // image column.
    if (i < 0 || size_t(i) >= doc.divs.size()) return;
    TDIV& d = doc.divs[size_t(i)];
    if (d.visibility != visibility_visible || d.down || isPoint(d)) return;
    const bool image = !d.url.empty();
    // Text drawn as text needs the layout, not the work image.
    if (!image && vectorText)
        layouts.refreshLayout(doc, i);
    else if (!image)
        layouts.refresh(doc, i);
    if (image)
        imageColumn(p, doc, d);
    else
        textColumn(p, doc, layouts, i, vectorText);
}

QRect columnArea(TDocument& doc, TcolumnLayouts& layouts, int i) {
    TDIV& d = doc.divAt(i);
    const QPoint o = contentOrigin(d);
    // An image column's border box, grown by a pixel each side for anti-aliased edges.
    if (!d.url.empty()) return imageBox(doc, d).box.adjusted(-1, -1, 1, 1);
    // The wider of the work image and the declared width, so an empty or narrow column still
    // covers its set width.
    const int w = std::max(layouts.workSize(doc, i).width(), doc.dimToPixels(d.width));
    // Below the area the height need not be known: nothing is laid out for it.
    const int bottom = textBottom(doc, d, layouts.workHeight(doc, i)) + doc.dimToPixels(d.dborder_Bottom.bWidth);
    // The top starts two pixels above the origin for the selection. The bottom is at least the
    // origin, so a negative height gives an empty band, not an inverted rectangle.
    return QRect(QPoint(o.x(), o.y() - 2), QPoint(o.x() + w + 1, std::max(bottom, o.y()) + 1));
}

bool inClip(TDocument& doc, TcolumnLayouts& layouts, const TZorderElement& z, const QRect& clip, TgraphicAreas* areas) {
    // Graphics are tested by their area, from the kept areas when given.
    if (z.ZO == ZO_SVG) return (areas ? areas->at(doc, z.entry) : graphicArea(doc, z.entry)).intersects(QRectF(clip));
    // An index with no column answers true, so the entry is never clipped away here.
    if (z.entry < 0 || size_t(z.entry) >= doc.divs.size()) return true;
    const TDIV& d = doc.divs[size_t(z.entry)];
    if (d.visibility != visibility_visible || isPoint(d)) return false;
    const QPoint o = contentOrigin(d);
    // Cheap tests come first, because columnArea may lay the column out to learn its height.
    if (o.y() - 2 > clip.bottom() || o.x() > clip.right()) return false;
    // A column that starts inside the clip's rows needs no height to know.
    if (o.y() >= clip.top() && o.x() + doc.dimToPixels(d.width) + 1 >= clip.left()) return true;
    return columnArea(doc, layouts, z.entry).intersects(clip);
}
