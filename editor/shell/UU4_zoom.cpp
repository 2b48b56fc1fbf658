// Zoom: the drawing area shows the view scaled; the document never sees it.
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "UU4.h"

namespace {

// The steps a browser offers, in percent.
constexpr int zoomLadder[] = {25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400};

}  // namespace

QMouseEvent unzoomed(const QMouseEvent& e, double zoom) {
    return QMouseEvent(e.type(), e.position() / zoom, e.scenePosition(), e.globalPosition(), e.button(), e.buttons(),
                       e.modifiers(), e.pointingDevice());
}

QRect TForm1::toArea(const QRect& r) const {
    const double z = zoom();
    const QPoint topLeft(int(std::lround(r.left() * z)), int(std::lround(r.top() * z)));
    const QPoint end(int(std::lround((r.left() + r.width()) * z)), int(std::lround((r.top() + r.height()) * z)));
    return {topLeft, QSize(std::max(end.x() - topLeft.x(), 1), std::max(end.y() - topLeft.y(), 1))};
}

QSize TForm1::viewSize() const {
    return {int(std::ceil(area->width() / zoom())), int(std::ceil(area->height() / zoom()))};
}

int TForm1::viewRight() const { return int((placeHolder->width() - Vscroll->width()) / zoom()) - 20; }

void TForm1::zoomStep(int step, std::optional<QPointF> anchor) {
    const QPointF middle = anchor.value_or(QPointF(area->width() / 2.0, area->height() / 2.0));
    if (step == 0) return setZoom(100, middle);
    const auto* first = std::begin(zoomLadder);
    const auto* last = std::end(zoomLadder);
    // The next step beyond the present zoom, which may lie between two steps.
    const auto* next = step > 0 ? std::upper_bound(first, last, zoomPercent) : std::lower_bound(first, last, zoomPercent);
    if (step > 0 && next != last) return setZoom(*next, middle);
    if (step < 0 && next != first) return setZoom(*(next - 1), middle);
    flashWindow();  // at the end of the ladder
}

void TForm1::setZoom(int percent, QPointF anchor) {
    percent = std::clamp(percent, zoomLadder[0], std::end(zoomLadder)[-1]);
    // The view point under the anchor before, in unscrolled view pixels.
    const QPointF seen = fromArea(anchor) + QPointF(hpos(), Vscroll->value());
    zoomPercent = percent;
    zoomPanel->setText(QString::number(percent) + "%");
    FormResize();  // scroll ranges in view pixels follow the area's new size in them
    const QPointF at = fromArea(anchor);
    if (Panel1->isVisible()) Hscroll->setValue(int(std::lround(seen.x() - at.x())));
    Vscroll->setValue(int(std::lround(seen.y() - at.y())));
    repaint();
}
