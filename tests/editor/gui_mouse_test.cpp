// Mouse editing on the real window: drags of grips, sizers and margin markers,
// clicks on empty page area and into columns. A4 at 96 dpi: pages 794 x 1122
// pixels, 1142 apart; the first page's top-left corner at (10, 26); grid 24;
// margins 0.25 in = 24 pixels.
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QWidgetAction>

#include "gui_fixture.h"
#include "utextlayout.h"

namespace {

class MouseTest : public GuiTest {
protected:
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        GuiTest::SetUp();
        form = start();
        ASSERT_EQ(form->view.screenDPI, 96);
        ASSERT_EQ(form->view.clientTopMemo, 16);
    }

    // A text column 2 inches wide with its grip at window (x, y), holding text in Arial 10 pt.
    int column(int x, int y, std::u16string_view text = u"") {
        TDocument& doc = form->doc;
        const int i = doc.newColumn(x, y - 10);
        for (char16_t ch : text) addLetter(doc, lmInsert, i, ch, "Arial", {}, 10, 0, 0);
        doc.divs[size_t(i)].width = {2, ut_inch};
        placeHandles(doc);
        form->layouts.relayout(doc, i);
        form->repaint();
        return i;
    }
    TDIV& div(int i) { return form->doc.divs.at(size_t(i)); }
    ThandleWidget* grip(int i) { return form->grips.at(size_t(i)); }
    ThandleWidget* sizer(int i) { return form->sizers.at(size_t(i)); }

    // Presses a handle at `from`, drags to `to` (handle-relative) and releases there.
    static void drag(QWidget* handle, QPoint from, QPoint to) {
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, to);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    }
    // Drags grip i so that its top-left corner is dropped at window (left, top): the grip
    // moves as far as the mouse does.
    void dropGrip(int i, int left, int top) {
        const THandleBox g = div(i).grip;
        drag(grip(i), {3, 3}, {left - g.left + 3, top - g.top + 3});
    }
    void setGrid(bool on) {
        if (form->gridAction->isChecked() != on) form->gridAction->trigger();
    }
};

TEST_F(MouseTest, GridDropPutsTheContentCornerOnTheGrid) {
    setGrid(true);
    const int c = column(100, 100);
    // y = 396 - 16 - 10 = 370, 370 / 24 = 15.4 -> 360; 178 / 24 = 7.4 -> 168.
    dropGrip(c, 178, 396);
    EXPECT_EQ(div(c).grip.top, 376);
    EXPECT_EQ(div(c).grip.left, 168);
    // The content corner (grip's bottom-right) is 15 and 7 grid steps from page 1's corner.
    EXPECT_EQ(div(c).grip.top + 10 - 26, 15 * 24);
    EXPECT_EQ(div(c).grip.left + 10 - 10, 7 * 24);
    EXPECT_EQ(div(c).gripAbsoluteY, 360);
    EXPECT_EQ(div(c).gripAbsoluteX, 168);
    EXPECT_EQ(div(c).sizer.left, 168 + 10 + 192);
    EXPECT_EQ(div(c).sizer.top, 376);
    EXPECT_TRUE(grip(c)->isVisible());
    EXPECT_EQ(grip(c)->geometry(), QRect(168, 376, 10, 10));
    EXPECT_TRUE(form->doc.changed);
    EXPECT_FALSE(form->focusRectVisible);
}

TEST_F(MouseTest, GridDropOnTheSecondPageOfAScrolledView) {
    setGrid(true);
    const int c = column(100, 1116);  // absolute 1100
    form->Vscroll->setValue(1000);
    ASSERT_EQ(form->Vscroll->value(), 1000);
    ASSERT_EQ(div(c).grip.top, 116);
    // y = 221 - 16 + 1000 - 10 = 1195: page 2 (1195 / 1142.24 = 1.05), 53 below its top -> 48.
    dropGrip(c, 100, 221);
    EXPECT_EQ(div(c).gripAbsoluteY, 1142 + 48);
    EXPECT_EQ(div(c).grip.top, 1142 + 48 + 16 - 1000);
    // Content top 10 below the grip's top: 48 below page 2's top edge at absolute 10 + 1142.
    EXPECT_EQ(div(c).gripAbsoluteY + 10 - (10 + 1142), 2 * 24);
}

TEST_F(MouseTest, GridDropPutsAPointsCornerOnTheGrid) {
    setGrid(true);
    form->view.downX = 200;
    form->view.downY = 290;
    form->Point1Click();
    const int p = int(form->doc.divs.size()) - 1;
    // y = 343 - 26 = 317 -> 312; 253 / 24 = 10.5 -> 264; then 10 on for the point's own corner.
    dropGrip(p, 253, 343);
    EXPECT_EQ(div(p).grip.top, 312 + 10 + 16);
    EXPECT_EQ(div(p).grip.left, 264 + 10);
    // The point (the grip's top-left corner) is 13 and 11 grid steps from page 1's corner.
    EXPECT_EQ(div(p).grip.top - 26, 13 * 24);
    EXPECT_EQ(div(p).grip.left - 10, 11 * 24);
}

TEST_F(MouseTest, GridOffSnapsToTheLeftMarginWithinSevenPixels) {
    setGrid(false);
    const struct {
        int dropped, landed;
    } cases[] = {{31, 24}, {32, 32}, {17, 24}, {16, 16}, {24, 24}};
    const int c = column(200, 100);
    for (const auto& k : cases) {
        dropGrip(c, k.dropped, 150);
        EXPECT_EQ(div(c).grip.left, k.landed) << k.dropped;
        EXPECT_EQ(div(c).grip.top, 150);
        dropGrip(c, 200, 100);
    }
}

TEST_F(MouseTest, DropBelowTheBottomGoesToBottomMinus30) {
    setGrid(false);
    const int c = column(200, 100);
    const int bottom = form->area->height();
    dropGrip(c, 200, bottom - 15);
    EXPECT_EQ(div(c).grip.top, bottom - 30);
    dropGrip(c, 200, bottom - 20);
    EXPECT_EQ(div(c).grip.top, bottom - 20);
}

TEST_F(MouseTest, OneColumnOfAnIdGroupMovesTheGroup) {
    setGrid(false);
    const int a = column(200, 100), b = column(300, 200), c = column(400, 300), d = column(500, 400);
    div(a).userId = "_G_A";
    div(b).userId = "_g_b";
    div(c).userId = "_H_c";
    dropGrip(a, 230, 140);
    EXPECT_EQ(div(b).grip.left, 330);
    EXPECT_EQ(div(b).grip.top, 240);
    EXPECT_EQ(div(b).gripAbsoluteX, 330);
    EXPECT_EQ(div(b).gripAbsoluteY, 224);
    EXPECT_EQ(div(b).sizer.left, 330 + 10 + 192);
    EXPECT_EQ(grip(b)->geometry().topLeft(), QPoint(330, 240));
    EXPECT_EQ(div(c).grip.left, 400);
    EXPECT_EQ(div(d).grip.left, 500);
    EXPECT_EQ(form->doc.focusedDiv, a);
    // A column without a group moves alone.
    dropGrip(d, 520, 400);
    EXPECT_EQ(div(b).grip.left, 330);
    EXPECT_EQ(div(d).grip.left, 520);
}

TEST_F(MouseTest, SelectedPointsMoveTogether) {
    setGrid(false);
    int points[3];
    for (int k = 0; k < 3; ++k) {
        form->view.downX = 200 + 100 * k;
        form->view.downY = 290;
        form->Point1Click();
        points[k] = int(form->doc.divs.size()) - 1;
    }
    div(points[0]).svgSelected = div(points[1]).svgSelected = true;
    dropGrip(points[0], 230, 340);
    EXPECT_EQ(div(points[1]).grip.left, 330);
    EXPECT_EQ(div(points[1]).grip.top, 340);
    EXPECT_EQ(div(points[1]).gripAbsoluteY, 324);
    EXPECT_EQ(div(points[2]).grip.left, 400);
    EXPECT_EQ(div(points[2]).grip.top, 300);
    // An unselected point moves alone.
    dropGrip(points[2], 420, 300);
    EXPECT_EQ(div(points[1]).grip.left, 330);
}

TEST_F(MouseTest, SizerDragKeepsThirtyPixelsAndSnapsToTheRightMargin) {
    const int c = column(100, 100, u"aaaa bbbb cccc");
    // The right margin line: 10 + 794 - 24 = 780. Sizer left = band width + 100 + 10.
    const struct {
        int band, sizerLeft;
    } cases[] = {{5, 140}, {-20, 140}, {30, 140}, {663, 780}, {662, 772}, {677, 780}, {678, 788}};
    for (const auto& k : cases) {
        const int from = div(c).sizer.left;
        // The band's width is the point's window x minus the grip's left.
        drag(sizer(c), {3, 3}, {100 + k.band - from, 3});
        EXPECT_EQ(div(c).sizer.left, k.sizerLeft) << k.band;
        EXPECT_DOUBLE_EQ(div(c).width.v, (k.sizerLeft - 110) / 96.0) << k.band;
        EXPECT_EQ(div(c).width.u, ut_inch);
        EXPECT_TRUE(sizer(c)->isVisible());
    }
    // A press and release without a move keeps the width, whatever band an earlier drag showed.
    dropGrip(c, 120, 100);
    const int other = column(100, 300);
    drag(sizer(other), {3, 3}, {100 + 200 - div(other).sizer.left, 3});
    ASSERT_EQ(form->xfr.width(), 200);
    QTest::mousePress(sizer(c), Qt::LeftButton, {}, {3, 3});
    QTest::mouseRelease(sizer(c), Qt::LeftButton, {}, {3, 3});
    EXPECT_EQ(div(c).sizer.left, 120 + 788 - 100);
    EXPECT_DOUBLE_EQ(div(c).width.v, 678 / 96.0);
    // The text is laid out again at the new width: 30 pixels hold one word per line.
    drag(sizer(c), {3, 3}, {100 + 5 - div(c).sizer.left, 3});
    EXPECT_EQ(form->layouts.at(form->doc, c).lineCount(), 2);
}

TEST_F(MouseTest, ImageSizerScalesThePicture) {
    const int c = column(100, 100);
    div(c).url = "picture.png";
    div(c).xbmp = QImage(96, 48, QImage::Format_RGB32);
    div(c).dpadding_Left = {0.25, ut_inch};
    // Content 240 pixels = 2.5 in, less 0.25 in of padding: 2.25 in for a picture 1 in wide.
    drag(sizer(c), {3, 3}, {100 + 240 - div(c).sizer.left, 3});
    EXPECT_EQ(div(c).sizer.left, 350);
    EXPECT_DOUBLE_EQ(div(c).width.v, 2.5);
    EXPECT_DOUBLE_EQ(div(c).scale, 2.25);
    EXPECT_DOUBLE_EQ(div(c).xheight, 48 * 2.25 * 100);

    // Clicking an image focuses it with the caret at the grip's corner, 18 high.
    form->doc.focusedDiv = -1;
    QTest::mouseClick(form->area, Qt::LeftButton, {}, {150, 120});
    EXPECT_EQ(form->doc.focusedDiv, c);
    EXPECT_EQ(form->curs, QRect(110, 110, 3, 18));
    EXPECT_TRUE(form->cursVisible);
    EXPECT_FALSE(form->createMenu->isVisible());
}

TEST_F(MouseTest, GripDragShowsTheBandAndScrollsPastTheBottom) {
    setGrid(false);
    const int c = column(100, 100, u"aaaa");
    const QSize bitmap = div(c).xbmp.size();
    ASSERT_FALSE(bitmap.isEmpty());
    QTest::mousePress(grip(c), Qt::LeftButton, {}, {3, 3});
    EXPECT_FALSE(grip(c)->isVisible());
    QTest::mouseMove(grip(c), {50, 60});
    EXPECT_TRUE(form->focusRectVisible);
    EXPECT_EQ(form->xfr, QRect(QPoint(157, 167), bitmap));  // where the column goes: moved as the mouse
    ASSERT_EQ(form->Vscroll->value(), 0);
    // Below the drawing area the view scrolls 30 pixels a move, and the grip with it.
    const int below = form->area->height() + 5 - 100;
    QTest::mouseMove(grip(c), {50, below});
    EXPECT_EQ(form->Vscroll->value(), 30);
    EXPECT_EQ(div(c).grip.top, 70);
    // The drop takes the last move's point on the grip where it now is: 70 + below.
    QTest::mouseRelease(grip(c), Qt::LeftButton, {}, {50, below + 30});
    EXPECT_EQ(div(c).grip.top, form->area->height() - 28);
    EXPECT_EQ(div(c).gripAbsoluteY, form->area->height() - 28 - 16 + 30);
    EXPECT_TRUE(grip(c)->isVisible());
}

// On a display the hidden handle gets no more events; the drawing area holds the mouse and passes them on.
TEST_F(MouseTest, DragsGoOnThroughTheDrawingArea) {
    setGrid(false);
    const int c = column(200, 100, u"aaaa");
    QTest::mousePress(grip(c), Qt::LeftButton, {}, {3, 3});
    QTest::mouseMove(form->area, {300, 150});
    EXPECT_EQ(form->xfr.topLeft(), QPoint(307, 157));
    QTest::mouseRelease(form->area, Qt::LeftButton, {}, {300, 150});
    EXPECT_EQ(div(c).grip.left, 297);  // pressed 3 pixels into the grip
    EXPECT_EQ(div(c).grip.top, 147);
    EXPECT_FALSE(div(c).down);
    EXPECT_FALSE(form->createMenu->isVisible());

    QTest::mousePress(sizer(c), Qt::LeftButton, {}, {3, 3});
    QTest::mouseMove(form->area, {300 + 100, 155});
    QTest::mouseRelease(form->area, Qt::LeftButton, {}, {300 + 100, 155});
    EXPECT_EQ(div(c).sizer.left, 300 + 100 + 10);
    EXPECT_FALSE(div(c).sizerDown);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(MouseTest, LeftMarginMarkerStopsSixteenPixelsLeftOfTheRightOne) {
    QWidget* left = form->leftmarginmarker;
    QWidget* right = form->rightMarginmarker;
    ASSERT_EQ(left->x(), 24 + 2);
    ASSERT_EQ(right->x(), 794 - 24 + 3);
    drag(left, {8, 8}, {8 + 900, 8});
    EXPECT_EQ(left->x(), 773 - 16);
    // 757 - 2 pixels = 7.8646 in, in the unit the margin had.
    EXPECT_NEAR(form->view.leftMargin.v, 755 / 96.0, 1e-9);
    EXPECT_EQ(form->view.leftMargin.u, ut_inch);
    EXPECT_EQ(form->panels[2]->text(), "Margin left: 7.865in right: 0.250in");
    // Dragged left of 0 it stays at 2, a margin of 0.
    drag(left, {8, 8}, {8 - 2000, 8});
    EXPECT_EQ(left->x(), 2);
    EXPECT_EQ(form->view.leftMargin.v, 0);
    // The right marker: margin = 794 + 10 - left - 8 pixels.
    drag(right, {8, 8}, {8 - 50, 8});
    EXPECT_EQ(right->x(), 723);
    EXPECT_NEAR(form->view.rightMargin.v, (796 - 723) / 96.0, 1e-9);
    EXPECT_FALSE(form->marginTracking);
}

TEST_F(MouseTest, LeftClickOnEmptyPageAreaOpensTheCreateMenu) {
    QTest::mouseClick(form->area, Qt::RightButton, {}, {400, 300});
    EXPECT_FALSE(form->createMenu->isVisible());
    EXPECT_TRUE(form->doc.divs.empty());

    QTest::mouseClick(form->area, Qt::LeftButton, {}, {400, 300});
    ASSERT_TRUE(form->createMenu->isVisible());
    const QList<QAction*> items = form->createMenu->actions();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[1]->text(), "Text column");
    EXPECT_EQ(items[2]->text(), "Image . . .");
    EXPECT_EQ(items[3]->text(), "Image from the web . . .");
    EXPECT_EQ(items[4]->text(), "Reference point");
    EXPECT_EQ(items[5]->text(), "Vector graphic  . . .");
    auto* header = qobject_cast<QWidgetAction*>(items[0]);
    ASSERT_NE(header, nullptr);
    const QImage shot = header->defaultWidget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(0xA6, 0xCA, 0xF0));
    int whitish = 0;  // far redder than sky blue: the white caption, smoothed at its edges
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) whitish += shot.pixelColor(x, y).red() > 0xE0;
    EXPECT_GT(whitish, 20) << "the caption is white";
    // The header's "x" closes the menu; it opens again on the next click.
    QTest::mouseClick(header->defaultWidget(), Qt::LeftButton, {}, {header->defaultWidget()->width() - 8, 5});
    EXPECT_FALSE(form->createMenu->isVisible());
    QTest::mouseClick(form->area, Qt::LeftButton, {}, {400, 300});
    ASSERT_TRUE(form->createMenu->isVisible());
    EXPECT_EQ(form->createMenu->actions().size(), 6);

    // Reference point from the menu: a 16 x 16 grip at the click point, 10 lower.
    items[4]->trigger();
    form->createMenu->close();
    ASSERT_EQ(form->doc.divs.size(), 1u);
    EXPECT_EQ(div(0).grip.left, 400);
    EXPECT_EQ(div(0).grip.top, 310);
    EXPECT_EQ(div(0).grip.width, 16);
    EXPECT_EQ(div(0).grip.hint, "POINT0");
    EXPECT_EQ(div(0).xheight, 1.0);
    EXPECT_FALSE(div(0).sizer.visible);
    EXPECT_EQ(grip(0)->toolTip(), "POINT0");
    EXPECT_EQ(grip(0)->cursor().shape(), Qt::UpArrowCursor);
    EXPECT_EQ(grip(0)->size(), QSize(16, 16));
    // A click just left of the point's 3-pixel width and 1 centipixel height focuses it; no menu.
    QTest::mouseClick(form->area, Qt::LeftButton, {}, {417, 320});
    EXPECT_FALSE(form->createMenu->isVisible());
    EXPECT_EQ(form->doc.focusedDiv, 0);
}

TEST_F(MouseTest, TextColumnFromTheCreateMenuStartsAtTheClickPoint) {
    QTest::mouseClick(form->area, Qt::LeftButton, {}, {300, 200});
    ASSERT_TRUE(form->createMenu->isVisible());
    form->createMenu->actions().at(1)->trigger();
    form->createMenu->close();
    ASSERT_EQ(form->doc.divs.size(), 1u);
    EXPECT_EQ(div(0).grip.left, 300);
    EXPECT_EQ(div(0).grip.top, 210);
    EXPECT_EQ(form->doc.focusedDiv, 0);
}

// Fault: near the window's bottom the Create menu opened clipped or off the screen.
TEST_F(MouseTest, TheCreateMenuOpensOnTheScreenNearItsEdges) {
    const QRect screen = form->area->screen()->availableGeometry();
    const QRect areaOnScreen(form->area->mapToGlobal(QPoint(0, 0)), form->area->size());
    const QRect reachable = areaOnScreen.intersected(screen);
    ASSERT_GT(reachable.height(), 100);
    // Just above the lowest and left of the rightmost place the area shows on the screen.
    const QPoint corners[] = {{reachable.left() + 300, reachable.bottom() - 5},
                              {reachable.right() - 5, reachable.top() + 200},
                              {reachable.right() - 5, reachable.bottom() - 5}};
    for (QPoint global : corners) {
        QTest::mouseClick(form->area, Qt::LeftButton, {}, form->area->mapFromGlobal(global));
        ASSERT_TRUE(form->createMenu->isVisible());
        const QRect menu = form->createMenu->geometry();
        EXPECT_TRUE(screen.contains(menu)) << menu.x() << "," << menu.y() << " " << menu.width() << "x" << menu.height();
        EXPECT_GE(menu.height(), 4 * 15) << "all four rows";
        form->createMenu->close();
    }
}

// Fault: the press that closed the Create menu was lost; it must count where it was made.
TEST_F(MouseTest, APressThatClosesTheCreateMenuIsNotLost) {
    const int c = column(100, 100, u"aaaa bbbb");
    form->doc.focusedDiv = -1;
    // Through the window system, which hands presses to the open menu.
    const auto click = [this](QPoint onArea) {
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, form->area->mapTo(form.get(), onArea));
    };
    click({400, 500});
    ASSERT_TRUE(form->createMenu->isVisible());
    // On the text: the menu closes and the click places the caret (letter 2 at 14.83).
    click({110 + 14, 115});
    QApplication::processEvents();
    EXPECT_FALSE(form->createMenu->isVisible());
    EXPECT_EQ(form->doc.focusedDiv, c);
    EXPECT_EQ(div(c).divCursor.insPos, 2);
    EXPECT_EQ(div(c).selectionRange, 0) << "one press, not two";
    EXPECT_TRUE(form->cursVisible);
    // On empty area: the menu moves to the new place.
    click({400, 500});
    ASSERT_TRUE(form->createMenu->isVisible());
    click({300, 400});
    QApplication::processEvents();
    ASSERT_TRUE(form->createMenu->isVisible());
    EXPECT_EQ(form->createMenu->pos(), form->area->mapToGlobal(QPoint(300, 400)));
    form->createMenu->actions().at(1)->trigger();
    form->createMenu->close();
    ASSERT_EQ(form->doc.divs.size(), 2u);
    EXPECT_EQ(div(1).grip.left, 300);
    EXPECT_EQ(div(1).grip.top, 410);
}

TEST_F(MouseTest, ShiftClickOnAColumnOfAnUnnamedDocumentAsksForAName) {
    const int c = column(100, 100, u"aaaa");
    for (const bool named : {false, true}) {
        if (named) form->doc.filename = (home.path() + "/named.html").toStdString();
        QObject guard;  // cancels the closer when no dialog came
        QString shown;
        QTimer::singleShot(0, &guard, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                shown = w->metaObject()->className();
                w->close();
            }
        });
        QTest::mouseClick(form->area, Qt::LeftButton, Qt::ShiftModifier, {115, 115});
        EXPECT_EQ(shown, named ? "QDialog" : "QFileDialog");  // named: the pages dialog
        EXPECT_EQ(form->doc.focusedDiv, c);
        EXPECT_EQ(div(c).selectionRange, 0);
    }
    EXPECT_EQ(form->doc.filename, (home.path() + "/named.html").toStdString());
}

TEST_F(MouseTest, AlignToGridIsWrittenToTheSettings) {
    form->gridAction->trigger();
    EXPECT_TRUE(form->gridAction->isChecked());
    EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat).value("default/grid").toString(), "on");
    form->gridAction->trigger();
    EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat).value("default/grid").toString(), "off");
}

TEST_F(MouseTest, CursorFollowsTheColumnUnderTheMouse) {
    const int c = column(100, 100, u"aaaa");
    const auto moveTo = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, form->area->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(form->area, &move);
        return form->area->cursor().shape();
    };
    // Content from (110, 110); a tenth of an inch above it still counts.
    EXPECT_EQ(moveTo({115, 115}), Qt::IBeamCursor);
    EXPECT_EQ(moveTo({115, 101}), Qt::IBeamCursor);
    EXPECT_EQ(moveTo({115, 100}), Qt::ArrowCursor);
    EXPECT_EQ(moveTo({110, 115}), Qt::ArrowCursor);
    EXPECT_EQ(moveTo({110 + 191, 115}), Qt::IBeamCursor);
    EXPECT_EQ(moveTo({110 + 192, 115}), Qt::ArrowCursor);
    div(c).visibility = visibility_hidden;
    EXPECT_EQ(moveTo({115, 115}), Qt::ArrowCursor);
}

// Arial (Liberation Sans) at 10 pt = 13.33 px: "a" and "b" advance 1139/2048 em = 7.41 px, a space
// 569/2048 em = 3.70 px; letter k starts at 7.41 k up to the space, "b" at 33.4. Content from (110, 110).
TEST_F(MouseTest, ClickPlacesTheInsertionPointAndDragSelects) {
    const int c = column(100, 100, u"aaaa bbbb");
    form->doc.focusedDiv = -1;
    QTest::mouseClick(form->area, Qt::LeftButton, {}, {110 + 14, 115});
    EXPECT_EQ(form->doc.focusedDiv, c);
    EXPECT_EQ(div(c).divCursor.insPos, 2);
    EXPECT_EQ(div(c).selectionRange, 0);
    EXPECT_TRUE(form->cursVisible);
    EXPECT_EQ(form->curs.topLeft(), QPoint(110 + 15, 110));  // 14.83 rounded
    EXPECT_TRUE(form->placeHolder->hasFocus());

    // Dragging from before letter 1 (x 7) to before letter 5 (x 32, nearer 33.4 than 29.7) selects four letters.
    QTest::mousePress(form->area, Qt::LeftButton, {}, {110 + 7, 115});
    QTest::mouseMove(form->area, {110 + 32, 115});
    EXPECT_EQ(div(c).divCursor.insPos, 1);
    EXPECT_EQ(div(c).selectionRange, 4);
    QTest::mouseRelease(form->area, Qt::LeftButton, {}, {110 + 32, 115});
    EXPECT_EQ(div(c).divCursor.insPos, 1);
    EXPECT_EQ(div(c).selectionRange, 4);
    EXPECT_EQ(form->curs.left(), 110 + 7) << "the caret stays where the drag began";

    // Backwards the selection starts where the mouse ends.
    QTest::mousePress(form->area, Qt::LeftButton, {}, {110 + 32, 115});
    QTest::mouseMove(form->area, {110 + 7, 115});
    QTest::mouseRelease(form->area, Qt::LeftButton, {}, {110 + 7, 115});
    EXPECT_EQ(div(c).divCursor.insPos, 1);
    EXPECT_EQ(div(c).selectionRange, 4);
}

TEST_F(MouseTest, UndoAfterAGripDropPutsTheColumnBack) {
    setGrid(false);
    const int c = column(200, 100, u"aa");
    dropGrip(c, 300, 250);
    ASSERT_EQ(div(c).grip.left, 300);
    form->placeHolder->setFocus();
    QTest::keyClick(form->placeHolder, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(form->placeHolder, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(div(c).grip.left, 200);
    EXPECT_EQ(div(c).grip.top, 100);
    EXPECT_EQ(div(c).gripAbsoluteY, 84);
    EXPECT_EQ(div(c).sizer.left, 200 + 10 + 192);
    EXPECT_EQ(grip(c)->geometry().topLeft(), QPoint(200, 100));
}

}  // namespace
