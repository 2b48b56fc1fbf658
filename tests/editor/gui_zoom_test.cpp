// Zoom on the real window: the view scales, the document does not. Typed in Arial (Liberation
// Sans) 12 pt = 16 px: "a" and "b" advance 1139/2048 em = 8.90 px, a space 569/2048 em = 4.45 px;
// in "aaaa bbbb" letter k starts at 8.90 k up to the space, the first "b" at 40.04.
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include "gui_keys_fixture.h"
#include "utextlayout.h"

namespace {

class ZoomTest : public ColumnTest {
protected:
    QString panel() const { return form->zoomPanel->text(); }
    // A drawing-area point for a view point, as the window shows it now.
    QPoint onArea(double x, double y) const {
        const double z = form->zoom();
        return QPoint(int(std::lround(x * z)), int(std::lround(y * z)));
    }
    void wheel(QPoint at, int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(at, form->area->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->area, &e);
    }
};

// The keys users know from browsers, each through the window's key path.
TEST_F(ZoomTest, KeysStepThroughTheLadderAndThePanelSaysHowFar) {
    form->setChanged(false);
    form->clearHistory();
    EXPECT_EQ(panel(), "100%");
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int percent;
    } steps[] = {
        {Qt::Key_Plus, Qt::ControlModifier, 110},
        {Qt::Key_Equal, Qt::ControlModifier, 125},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 150},  // "+" typed with Shift
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 175},
        {Qt::Key_Minus, Qt::ControlModifier, 150},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 125},
        {Qt::Key_0, Qt::ControlModifier, 100},
        {Qt::Key_Minus, Qt::ControlModifier, 90},
        {Qt::Key_0, Qt::ControlModifier, 100},
    };
    for (const auto& s : steps) {
        key(s.key, s.mods);
        EXPECT_EQ(form->zoomPercent, s.percent) << QKeySequence(s.key | s.mods).toString().toStdString();
        EXPECT_EQ(panel(), QString::number(s.percent) + "%");
    }
    // The ladder ends at 400% and 25%.
    for (int i = 0; i < 20; ++i) ctrl(Qt::Key_Plus);
    EXPECT_EQ(form->zoomPercent, 400);
    for (int i = 0; i < 20; ++i) ctrl(Qt::Key_Minus);
    EXPECT_EQ(form->zoomPercent, 25);
    EXPECT_EQ(text(), "") << "no key typed its sign";
    EXPECT_FALSE(form->doc.changed);
    EXPECT_TRUE(form->history.empty());
}

TEST_F(ZoomTest, AClickAtALettersZoomedPlacePutsTheCaretThere) {
    type("aaaa bbbb");
    for (int percent : {200, 50, 150}) {
        form->setZoom(percent, {0, 0});
        QApplication::processEvents();  // the horizontal scroll bar may come or go
        const THandleBox g = col().grip;  // in view pixels, scrolled
        const double x0 = g.left + g.width, y0 = g.top + g.height;
        QTest::mouseClick(form->area, Qt::LeftButton, {}, onArea(x0 + 16, y0 + 5));
        EXPECT_EQ(insPos(), 2) << percent;
        EXPECT_EQ(col().selectionRange, 0) << percent;
        EXPECT_EQ(form->curs.left(), int(x0) + 18) << percent;  // 17.80 rounded, in view pixels
        QTest::mouseClick(form->area, Qt::LeftButton, {}, onArea(x0 + 41, y0 + 5));
        EXPECT_EQ(insPos(), 5) << percent;
        // A drag from letter 1 to letter 5 selects four letters.
        QTest::mousePress(form->area, Qt::LeftButton, {}, onArea(x0 + 9, y0 + 5));
        QTest::mouseMove(form->area, onArea(x0 + 39, y0 + 5));
        QTest::mouseRelease(form->area, Qt::LeftButton, {}, onArea(x0 + 39, y0 + 5));
        EXPECT_EQ(insPos(), 1) << percent;
        EXPECT_EQ(col().selectionRange, 4) << percent;
        // The grip widget sits where the zoomed page shows the column's corner.
        EXPECT_EQ(form->grips[0]->geometry(), QRect(onArea(g.left, g.top), onArea(g.left + 10, g.top + 10) - QPoint(1, 1)));
    }
    EXPECT_EQ(text(), "aaaa bbbb");
}

// The page is drawn scaled: page 1's top edge and left edge at (10, 26) view pixels.
TEST_F(ZoomTest, ThePageIsDrawnAtTheZoomedPlace) {
    form->setZoom(200, {0, 0});
    ASSERT_EQ(form->Vscroll->value(), 0);
    ASSERT_EQ(form->hpos(), 0);
    const QImage shot = form->area->grab().toImage();
    const auto grey = [&shot](int x, int y) { return shot.pixelColor(x, y).red() < 0xF0; };
    EXPECT_TRUE(grey(300, 52));
    EXPECT_FALSE(grey(300, 26));
    EXPECT_FALSE(grey(300, 50));
    EXPECT_FALSE(grey(300, 56));
    EXPECT_TRUE(grey(20, 400));
    EXPECT_FALSE(grey(10, 400));
    EXPECT_FALSE(grey(17, 400));
    // The scroll range is the strip's height less the area's height, in view pixels.
    const int strip = toPixels((11.69 * 96 + 20) * form->doc.pages + 20);
    EXPECT_NEAR(form->Vscroll->maximum(), strip - form->area->height() / 2.0, 1);
}

TEST_F(ZoomTest, CtrlWheelZoomsAboutTheMouseAndAPlainWheelScrolls) {
    form->setZoom(200, {0, 0});
    QApplication::processEvents();
    const QPoint at(200, 150);
    const QPointF before = form->fromArea(at) + QPointF(form->hpos(), form->Vscroll->value());
    wheel(at, 120, Qt::ControlModifier);
    EXPECT_EQ(form->zoomPercent, 250);
    const QPointF after = form->fromArea(at) + QPointF(form->hpos(), form->Vscroll->value());
    EXPECT_NEAR(after.x(), before.x(), 1);
    EXPECT_NEAR(after.y(), before.y(), 1);
    // A touchpad's half turns add up to one step.
    wheel(at, -60, Qt::ControlModifier);
    EXPECT_EQ(form->zoomPercent, 250);
    wheel(at, -60, Qt::ControlModifier);
    EXPECT_EQ(form->zoomPercent, 200);
    const int top = form->Vscroll->value();
    wheel(at, -120, Qt::NoModifier);
    EXPECT_EQ(form->zoomPercent, 200);
    EXPECT_EQ(form->Vscroll->value(), top + 200);
}

TEST_F(ZoomTest, AGripDraggedAtTwoHundredPercentMovesHalfAsManyViewPixels) {
    type("ab");
    form->setZoom(200, {0, 0});
    if (form->gridAction->isChecked()) form->gridAction->trigger();
    const THandleBox g = col().grip;
    ThandleWidget* grip = form->grips[0];
    QTest::mousePress(grip, Qt::LeftButton, {}, {6, 6});
    QTest::mouseMove(grip, {6 + 80, 6 + 40});
    QTest::mouseRelease(grip, Qt::LeftButton, {}, {6 + 80, 6 + 40});
    EXPECT_EQ(col().grip.left, g.left + 40);
    EXPECT_EQ(col().grip.top, g.top + 20);
    EXPECT_EQ(grip->pos(), onArea(g.left + 40, g.top + 20));
}

// Zoom is the window's, never the document's: no change mark, no undo step, the same bytes saved.
TEST_F(ZoomTest, ZoomLeavesTheDocumentAlone) {
    const QString file = home.path() + "/invoice.html";
    ASSERT_TRUE(QFile::copy(EXAMPLES "/invoice.html", file));
    form.reset();
    form = start({file});
    ASSERT_FALSE(form->doc.divs.empty());
    ASSERT_TRUE(form->Save1click());
    const QByteArray saved = readAll(file);
    for (Qt::Key k : {Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Minus, Qt::Key_0, Qt::Key_Plus})
        QTest::keyClick(form.get(), k, Qt::ControlModifier);
    wheel({100, 100}, 240, Qt::ControlModifier);
    EXPECT_EQ(form->zoomPercent, 150);
    EXPECT_FALSE(form->doc.changed);
    EXPECT_FALSE(form->windowTitle().startsWith('*'));
    EXPECT_TRUE(form->history.empty());
    ASSERT_TRUE(form->Save1click());
    EXPECT_EQ(readAll(file), saved);
}

}  // namespace
