// Mouse editing: clicks, selection, grip and sizer drags, margin markers, points.
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>

#include "UU4.h"
#include "Uvle.h"
#include "Usvg.h"
#include "u4defs_moves.h"

namespace {

// The Create menu's header: "Create" in white on sky blue, with an "x" that closes the menu.
class TcreateHeader : public QWidget {
public:
    explicit TcreateHeader(QMenu& m) : QWidget(&m), menu(m) {}

    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance("Create") + 40, fm.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xA6, 0xCA, 0xF0));  // sky blue, 0xF0CAA6 as a Windows colour
        p.setPen(Qt::white);
        const int baseline = (height() + fontMetrics().ascent() - fontMetrics().descent()) / 2;
        p.drawText(8, baseline, "Create");
        p.drawText(width() - 12, baseline, "x");
    }
    void mousePressEvent(QMouseEvent*) override { menu.close(); }

private:
    QMenu& menu;
};

// A press outside the open Create menu closes it and then counts as the press it was, where
// it was: X11 gives the press to the menu, which would otherwise swallow it.
class TpressPastMenu : public QObject {
public:
    TpressPastMenu(QMenu& m, QWidget& w) : QObject(&m), menu(m), window(w) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress) return false;
        const auto* press = static_cast<QMouseEvent*>(e);
        if (menu.rect().contains(press->position().toPoint())) return false;
        menu.setAttribute(Qt::WA_NoMouseReplay);  // where Qt would replay it too: once only
        menu.close();
        QWindow* handle = window.windowHandle();
        const QPointF global = press->globalPosition();
        if (!handle || !window.rect().contains(window.mapFromGlobal(global.toPoint()))) return true;
        const QPointF local = handle->mapFromGlobal(global);
        QMouseEvent again(QEvent::MouseButtonPress, local, local, global, press->button(), press->buttons(),
                          press->modifiers(), press->pointingDevice());
        QCoreApplication::sendEvent(handle, &again);
        return true;
    }

private:
    QMenu& menu;
    QWidget& window;
};

// Where a menu of size opens at global point at: below and right of it where there is room,
// else above or left, and always on the screen's free area.
QPoint menuPlace(QPoint at, QSize size, const QRect& screen) {
    QPoint p = at;
    if (p.y() + size.height() > screen.bottom() + 1) p.ry() -= size.height();
    if (p.x() + size.width() > screen.right() + 1) p.rx() -= size.width();
    p.setX(std::clamp(p.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    p.setY(std::clamp(p.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return p;
}

// Pixels of a bitmap dimension drawn at `scale` (an image's own size is at 96 dpi).
int scaledPixels(int bitmapPixels, double scale, int dpi) { return toPixels(bitmapPixels * scale / 96 * dpi); }

// A length in window pixels as a length in `unit`.
TDimension pixelsAs(const TDocument& doc, int pixels, TUnitType unit) {
    const TDimension css{double(pixels) * 96 / doc.screenDPI(), ut_px};
    return {convertDimension(css, unit), unit};
}

}  // namespace

int TForm1::hitTest(int x, int y, bool pointsCount) const {
    const double toCenti = 9600.0 / view.screenDPI;
    // The column painted last is on top: it takes the click.
    for (auto z = doc.zorderList.rbegin(); z != doc.zorderList.rend(); ++z) {
        if (z->ZO != ZO_DIV || z->entry < 0 || size_t(z->entry) >= doc.divs.size()) continue;
        const size_t i = size_t(z->entry);
        const TDIV& d = doc.divs[i];
        if (d.visibility != visibility_visible || (!pointsCount && isPoint(d))) continue;
        const double dy = (y - (d.grip.top + d.grip.height)) * toCenti;
        const double dx = (x - (d.grip.left + d.grip.width)) * toCenti;
        const double width = std::nearbyint(convertDimension(d.width, ut_px) * 100);
        if (dy > -960 && dy < d.xheight && dx > 0 && dx < width) return int(i);
    }
    return -1;
}

// The selection between the insertion point and e, from whichever comes first.
static void selectTo(TDIV& d, int e) {
    d.selectionRange = std::abs(e - d.divCursor.insPos);
    if (e < d.divCursor.insPos) d.divCursor.insPos = std::max(e, 0);
}

void TForm1::showCaretAtLocated(int divIndex) {
    const TanimateCursor& c = doc.divAt(divIndex).divCursor;
    showCaret(QRect(c.screenX, c.screenY, curs.width(), c.screenHeight));
    cursorTimer->start();
    placeHolder->setFocus();
}

// A hidden grip or sizer gets no more mouse events, so while one is dragged the
// drawing area holds the mouse and hands the events on in the handle's coordinates.
bool TForm1::forwardDrag(QMouseEvent* e) {
    for (size_t i = 0; i < doc.divs.size(); ++i) {
        const TDIV& d = doc.divs[i];
        if (!d.down && !d.sizerDown) continue;
        const THandleBox& box = d.down ? d.grip : d.sizer;
        QMouseEvent local(e->type(), e->position() - QPointF(box.left, box.top), e->globalPosition(), e->button(),
                          e->buttons(), e->modifiers());
        const bool release = e->type() == QEvent::MouseButtonRelease;
        if (d.down)
            release ? gripMouseUp(int(i), &local) : gripMouseMove(int(i), &local);
        else
            release ? sizerMouseUp(int(i), &local) : sizerMouseMove(int(i), &local);
        return true;
    }
    return false;
}

void TForm1::FormMouseMove(QMouseEvent* e) {
    if (forwardDrag(e)) return;
    XUP = int(e->position().x());
    YUP = int(e->position().y());
    const int hit = hitTest(XUP, YUP, false);
    if ((e->buttons() & Qt::LeftButton) && hitTest(view.downX, view.downY, true) < 0) {
        // A drag on empty page area draws the rubber band.
        xfr = QRect(QPoint(view.downX, view.downY), QPoint(XUP, YUP)).normalized();
        focusRectVisible = true;
        area->update();
        return;
    }
    if (hit < 0)
        area->setCursor(Qt::ArrowCursor);
    else
        area->setCursor(isImage(doc.divs[size_t(hit)]) ? Qt::CrossCursor : Qt::IBeamCursor);
    if ((e->buttons() & Qt::RightButton) || hit < 0 || !(e->buttons() & Qt::LeftButton)) return;
    updatePanel(hit);
    const int f = doc.focusedDiv;
    if (f < 0 || !locateInsertionPoint(f, XUP, YUP)) return;
    TDIV& d = doc.divAt(f);
    const int end = d.divCursor.insPos;
    if (!locateInsertionPoint(f, view.downX, view.downY)) return;
    validateMenu();
    selectTo(d, end);
    relayout(f);
    showCaretAtLocated(f);
}

void TForm1::FormMouseDown(QMouseEvent* e) {
    view.downX = int(e->position().x());
    view.downY = int(e->position().y());
    xButton = e->button();
    Shift = e->modifiers();
    // The right button acts on its press.
    if (xButton == Qt::RightButton) FormClick();
}

void TForm1::FormMouseUp(QMouseEvent* e) {
    if (forwardDrag(e)) return;
    XUP = int(e->position().x());
    YUP = int(e->position().y());
    if (focusRectVisible) {
        focusRectVisible = false;
        area->update();
    }
}

void TForm1::popupCreateMenu(QPoint at) {
    if (!createHeader) {
        createHeader = new QWidgetAction(createMenu);
        createHeader->setDefaultWidget(new TcreateHeader(*createMenu));
        createMenu->insertAction(createMenu->actions().value(0), createHeader);
        createMenu->installEventFilter(new TpressPastMenu(*createMenu, *this));
    }
    const QPoint global = area->mapToGlobal(toArea(QRect(at, QSize(1, 1))).topLeft());
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen) screen = area->screen();
    createMenu->ensurePolished();
    createMenu->popup(menuPlace(global, createMenu->sizeHint(), screen->availableGeometry()));
}

void TForm1::FormClick() {
    const int hit = hitTest(view.downX, view.downY, true);
    if (hit < 0) {
        // A drag on empty area is the rubber band, not a click.
        const bool dragged = std::abs(XUP - view.downX) > 3 || std::abs(YUP - view.downY) > 3;
        if (xButton == Qt::RightButton) return engageVLE();
        if (xButton == Qt::LeftButton && !dragged) {
            dialogs->svg->hide();
            dialogs->vle->hide();
            popupCreateMenu({view.downX, view.downY});
        }
        return;
    }
    const bool refocused = hit != doc.focusedDiv;
    if (refocused) {
        doc.focusedDiv = hit;
        placeHolder->setFocus();
        const THandleBox& g = doc.divs[size_t(hit)].grip;
        showCaret(QRect(g.left + g.width, g.top + g.height, curs.width(), 18));
        cursorTimer->start();
    }
    doc.validateIDs();
    updatePanel(hit);
    if (Shift & Qt::ShiftModifier) {
        // The pages dialog, as its command runs it (an unnamed document is saved first).
        {
            TeditScope scope(*this, TundoKind::document);
            Pages1Click();
        }
        FormResize();
        return;
    }
    if (xButton == Qt::RightButton) return engageVLE();
    if (refocused) refreshVLE();
    if (xButton != Qt::LeftButton) return;
    layouts.refresh(doc, hit);
    TDIV& d = doc.divAt(hit);
    const bool releaseHit = locateInsertionPoint(hit, XUP, YUP);
    const int end = d.divCursor.insPos;
    if (!locateInsertionPoint(hit, view.downX, view.downY)) return;
    breakRun();
    selectionAnchor = -1;
    validateMenu();
    d.selectionRange = 0;
    if (releaseHit) selectTo(d, end);
    relayout(hit);
    showCaretAtLocated(hit);
}

void TForm1::selectWord(int x, int y) {
    const int hit = hitTest(x, y, false);
    if (hit < 0 || hit != doc.focusedDiv || !editedColumn()) return;
    if (!locateInsertionPoint(hit, x, y)) return;
    TDIV& d = doc.divAt(hit);
    const auto inWord = [&d](int k) {
        const Tletter& l = d.content[size_t(k)];
        return !l.isSpace() && l.letter != noBreakSpace && l.letter != zeroWidthSpace && l.letter != 13;
    };
    const int n = int(d.content.size());
    int from = std::min(d.divCursor.insPos, n), to = from;
    if (to < n && !inWord(to) && from > 0 && inWord(from - 1)) --from, --to;  // just after a word
    while (from > 0 && inWord(from - 1)) --from;
    while (to < n && inWord(to)) ++to;
    d.divCursor.insPos = from;
    selectionAnchor = from;
    d.selectionRange = to - from;
    breakRun();
    relayout(hit);
    showCaretAtLocated(hit);
    displayCursoratIP();
    validateMenu();
}

// ---------------------------------------------------------------- grips

// A press on a grip or sizer: the right button focuses the column and opens the properties
// editor; the left one starts the drag, hiding the caret and the handle.
void TForm1::pressHandle(int tag, QMouseEvent* e, bool TDIV::*dragging, THandleBox TDIV::*handle) {
    TDIV& d = doc.divAt(tag);
    if (e->button() == Qt::RightButton) {
        focusColumn(tag);
        return engageVLE();
    }
    if (e->button() != Qt::LeftButton) return;
    d.*dragging = true;
    d.storX = int(e->position().x());
    d.storY = int(e->position().y());
    gripPressedAt = e->position().toPoint();
    gripMoved = false;
    if (dragging == &TDIV::sizerDown) focusColumn(tag);
    cursVisible = false;
    cursorTimer->stop();
    (d.*handle).visible = false;
    repaint();
    area->grabMouse();
}

void TForm1::gripMouseDown(int tag, QMouseEvent* e) { pressHandle(tag, e, &TDIV::down, &TDIV::grip); }

// Keeps the dragged point in view by scrolling toward it.
void TForm1::autoScroll(int px, int py) {
    if (Vscroll->isVisible()) {
        if (py > viewSize().height() && Vscroll->value() < Vscroll->maximum())
            Vscroll->setValue(std::min(Vscroll->value() + 30, Vscroll->maximum()));
        else if (py < 0 && Vscroll->value() > 0)
            Vscroll->setValue(std::max(Vscroll->value() - 30, 0));
    }
    if (Panel1->isVisible()) {
        if (px > viewRight() && Hscroll->value() < Hscroll->maximum())
            Hscroll->setValue(std::min(Hscroll->value() + 10, Hscroll->maximum()));
        else if (px < 0 && Hscroll->value() > 0)
            Hscroll->setValue(std::max(Hscroll->value() - 10, 0));
    }
}

void TForm1::gripMouseMove(int tag, QMouseEvent* e) {
    if (e->buttons() & Qt::RightButton) return;
    TDIV& d = doc.divAt(tag);
    autoScroll(d.grip.left + int(e->position().x()), d.grip.top + int(e->position().y()));
    if (!d.down) return;
    // Scrolling may have moved the grip: the point is taken again.
    const int px = d.grip.left + int(e->position().x());
    const int py = d.grip.top + int(e->position().y());
    QSize size = d.xbmp.size();
    if (isImage(d)) size = {scaledPixels(size.width(), d.scale, view.screenDPI),
                            scaledPixels(size.height(), d.scale, view.screenDPI)};
    xfr = QRect(QPoint(px - gripPressedAt.x() + 10, py - gripPressedAt.y() + 10), size);
    focusRectVisible = true;
    d.storX = int(e->position().x());
    d.storY = int(e->position().y());
    if ((e->position().toPoint() - gripPressedAt).manhattanLength() > 0) gripMoved = true;
    area->update();
}

void TForm1::gripMouseUp(int tag, QMouseEvent* e) {
    TDIV& d = doc.divAt(tag);
    if (!d.down) return;
    area->releaseMouse();
    focusRectVisible = false;
    d.down = false;
    d.grip.visible = true;
    // Released where it was pressed: a click, which moves nothing.
    if (!gripMoved) {
        repaint();
        cursorTimer->start();
        return;
    }
    TeditScope scope(*this, TundoKind::place, tag);
    const TgripPlace old{d.grip.left, d.grip.top};
    absoluteFromGrip(doc, d);
    TdropLimits limits;
    limits.top = view.clientTopMemo;
    limits.bottom = viewSize().height();
    limits.maxLeft = viewRight();
    limits.grid = gridAction->isChecked();
    // The grip moves by as much as the mouse did since the press.
    const TgripPlace place = dropGrip(doc, tag, {old.left + d.storX - gripPressedAt.x(), old.top + d.storY - gripPressedAt.y()}, limits);
    d.grip.left = place.left;
    d.grip.top = place.top;
    d.storX = int(e->position().x());
    d.storY = int(e->position().y());
    placeSizer(doc, d);
    absoluteFromGrip(doc, d);
    const int xDelta = place.left - old.left, yDelta = place.top - old.top;
    moveSelectedPoints(doc, tag, xDelta, yDelta);
    repaint();
    displayCursoratIP();
    cursorTimer->start();
    moveGroup(tag, xDelta, yDelta);
    refreshVLE();
}

void TForm1::moveGroup(int tag, int xDelta, int yDelta) {
    doc.validateIDs();
    if (!moveIDGroup(doc, tag, xDelta, yDelta)) return;
    doc.focusedDiv = tag;
    repaint();
    displayCursoratIP();
    validateMenu();
}

// ---------------------------------------------------------------- sizers

// Focuses column tag as a right press on a handle or a sizer drag does.
void TForm1::focusColumn(int tag) {
    doc.focusedDiv = tag;
    doc.validateIDs();
    updatePanel(tag);
}

void TForm1::sizerMouseDown(int tag, QMouseEvent* e) {
    focusRectVisible = false;
    area->update();
    pressHandle(tag, e, &TDIV::sizerDown, &TDIV::sizer);
    // Released without a move, the column keeps its width, not the last drag's band.
    const TDIV& d = doc.divAt(tag);
    if (d.sizerDown) xfr = QRect(d.grip.left + 10, d.grip.top + 10, d.sizer.left - d.grip.left - 10, 10);
}

void TForm1::sizerMouseMove(int tag, QMouseEvent* e) {
    if (e->buttons() & Qt::RightButton) return;
    TDIV& d = doc.divAt(tag);
    area->setCursor(Qt::SizeHorCursor);
    const int px = d.sizer.left + int(e->position().x());
    focusRectVisible = false;
    if (!d.sizerDown) {
        area->update();
        return;
    }
    if ((e->position().toPoint() - gripPressedAt).manhattanLength() > 0) gripMoved = true;
    const int height = std::max(scaledPixels(d.xbmp.height(), d.scale, view.screenDPI), 10);
    xfr = QRect(d.grip.left + 10, d.grip.top + 10, px - d.grip.left, height);
    focusRectVisible = true;
    d.storX = int(e->position().x());
    d.storY = int(e->position().y());
    area->update();
}

void TForm1::sizerMouseUp(int tag, QMouseEvent*) {
    TDIV& d = doc.divAt(tag);
    if (!d.sizerDown) return;
    area->releaseMouse();
    d.sizerDown = false;
    focusRectVisible = false;
    if (!gripMoved) {
        d.sizer.visible = true;
        repaint();
        return;
    }
    TeditScope scope(*this, TundoKind::place, tag);
    const int bandWidth = std::max(xfr.width(), 30);
    d.sizer.left = bandWidth + d.grip.left + 10;
    const int r = 10 - hpos() + doc.dimToPixels(doc.paper.width) - doc.dimToPixels(view.rightMargin);
    if (std::abs(r - d.sizer.left) < 8) d.sizer.left = r;
    d.sizer.visible = true;
    focusColumn(tag);
    // The width follows the sizer, so a column snapped to the margin keeps that width.
    const int contentWidth = d.sizer.left - d.grip.left - d.grip.width;
    if (isImage(d)) {
        const double S = double(contentWidth) / view.screenDPI;
        const double b = convertDimension(d.dpadding_Left, ut_inch) + convertDimension(d.dpadding_Right, ut_inch) +
                         convertDimension(d.dborder_Left.bWidth, ut_inch) +
                         convertDimension(d.dborder_Right.bWidth, ut_inch);
        if (d.xbmp.width() > 0) d.scale = (S - b) / (d.xbmp.width() / 96.0);
        d.xheight = d.xbmp.height() * d.scale * 100;
        d.width = {S, ut_inch};
        ++d.revision;
        repaint();
    } else {
        const TDimension width{double(contentWidth) / view.screenDPI, ut_inch};
        if (width.v != d.width.v || width.u != d.width.u) {
            d.width = width;
            ++d.revision;
        }
        cursorTimer->start();
    }
    repaint();
    refreshVLE();
}

// ---------------------------------------------------------------- margin markers

void TForm1::marginMouseDown(int, QMouseEvent* e) {
    marginTracking = true;
    marginDownX = int(e->position().x());
    marginDownY = int(e->position().y());
}

void TForm1::marginMouseUp(int, QMouseEvent*) { marginTracking = false; }

void TForm1::marginMouseMove(int tag, QMouseEvent* e) {
    if (!marginTracking) return;
    const int p = hpos();
    // The markers' places in view pixels.
    const int leftOne = int(std::lround(fromArea(leftmarginmarker->pos()).x()));
    const int rightOne = int(std::lround(fromArea(rightMarginmarker->pos()).x()));
    ThandleWidget* marker = tag == 1 ? rightMarginmarker : leftmarginmarker;
    int left = (tag == 1 ? rightOne : leftOne) - marginDownX + int(e->position().x());
    if (tag == 1) {
        const int edge = doc.dimToPixels(doc.paper.width) - p + 10;
        left = std::min(left, edge - 8);
        if (left < leftOne) left = leftOne + 16;
        view.rightMargin = pixelsAs(doc, edge - left - 8, view.rightMargin.u);
    } else {
        if (left > rightOne) left = rightOne - 16;
        if (left < 0) left = 2;
        view.leftMargin = pixelsAs(doc, p + left - 2, view.leftMargin.u);
    }
    // The marker stays where it was dragged; the scroll handlers place it again from the margins.
    marker->setGeometry(toArea(QRect(left, view.clientTopMemo - 6, 16, 16)));
    area->update();
    panels[2]->setText(QString::fromStdString("Margin left: " + dimensionToText(view.leftMargin) +
                                              " right: " + dimensionToText(view.rightMargin)));
}

// ---------------------------------------------------------------- commands

void TForm1::gridClick() {
    // The action has flipped its own check mark.
    const bool on = gridAction->isChecked();
    settings()->setValue("default/grid", on ? "on" : "off");
    repaint();
}

void TForm1::Point1Click() {
    TeditScope scope(*this, TundoKind::create);
    const int i = doc.makePoint(view.downX, view.downY);
    TDIV& d = doc.divAt(i);
    d.xheight = 1.0;
    d.svgSelected = false;
    repaint();
}
