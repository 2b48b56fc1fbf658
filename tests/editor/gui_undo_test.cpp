#include <QApplication>
#include <QScrollBar>
#include <QToolButton>

#include "gui_keys_fixture.h"

using UndoTest = ColumnTest;

TEST_F(UndoTest, TwoUndosRemoveATypedRunAndTwoRedosBringItBack) {
    type("abc");
    ctrl(Qt::Key_Z);
    EXPECT_EQ(text(), "abc");  // the first undo records the present state
    ctrl(Qt::Key_Z);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(insPos(), 0);
    ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(text(), "");  // the first redo shows the state already shown
    ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(insPos(), 3);
    EXPECT_EQ(form->flashes, 0);
    ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(form->flashes, 1);  // the end of the history
    EXPECT_EQ(text(), "abc");
}

TEST_F(UndoTest, AClickBetweenTwoRunsOfTypingLetsTheSecondBeUndoneAlone) {
    type("abc");
    form->makeHistory("click");  // what a click into the column records
    insPos() = 1;
    type("XY");
    EXPECT_EQ(text(), "aXYbc");
    ctrl(Qt::Key_Z);
    ctrl(Qt::Key_Z);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(insPos(), 1);
}

TEST_F(UndoTest, SnapshotsTakenWhileIdleBetweenRunsRestoreEachRun) {
    // Between runs the window idles and readies memory for the next snapshot.
    for (const char* run : {"abc", "defg", "hi"}) {
        QApplication::processEvents();
        form->makeHistory("click");
        type(run);
    }
    QApplication::processEvents();
    EXPECT_GE(form->snapshotSpare.capacity(), form->doc.divs[size_t(form->doc.focusedDiv)].content.size());
    ctrl(Qt::Key_Z);
    for (const char* expected : {"abcdefg", "abcdefg", "abc", "abc", ""}) {
        ctrl(Qt::Key_Z);
        EXPECT_EQ(text(), expected);
    }
    for (int i = 0; i < 6; ++i) ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(text(), "abcdefghi");
}

TEST_F(UndoTest, UndoWithAnEmptyHistoryFlashesAndChangesNothing) {
    form->clearHistory();
    form->undoHistory(false);
    EXPECT_EQ(form->flashes, 1);
    form->undoHistory(true);
    EXPECT_EQ(form->flashes, 2);
    EXPECT_TRUE(form->history.empty());
}

TEST_F(UndoTest, EditsWithoutAFocusedColumnRecordNothing) {
    form->doc.focusedDiv = -1;
    form->makeHistory("key");
    EXPECT_TRUE(form->history.empty());
    EXPECT_EQ(form->history_event, "start");
}

TEST_F(UndoTest, AnEditAfterUndoCutsTheRedoTail) {
    type("ab");
    key(Qt::Key_Backspace);
    EXPECT_EQ(form->history.size(), 2u);  // "key", "BACKSPACE"
    ctrl(Qt::Key_Z);
    ctrl(Qt::Key_Z);
    EXPECT_EQ(text(), "ab");
    type("c");
    EXPECT_EQ(form->history_event, "key");
    // BACKSPACE and undo went with the tail; the new run's snapshot holds ab.
    ASSERT_EQ(form->history.size(), 2u);
    EXPECT_EQ(form->history[1]->HE_reason, "key");
    EXPECT_EQ(form->history[1]->HE_content.size(), 2u);
    ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(form->flashes, 1);  // nothing to redo
    EXPECT_EQ(text(), "abc");
    ctrl(Qt::Key_Z);
    ctrl(Qt::Key_Z);
    EXPECT_EQ(text(), "ab");
}

TEST_F(UndoTest, UndoAndRedoAcrossColumnCreationAndAFontChange) {
    const int first = form->doc.focusedDiv;
    type("ab");
    ctrl(Qt::Key_A);
    form->boldButton->setChecked(true);
    form->fontlistChange();  // snapshot "fonts": ab, not bold
    ASSERT_TRUE(col().content[0].features.has(ffBold));
    newColumn(300, 400);
    const int second = form->doc.focusedDiv;
    ASSERT_NE(second, first);
    type("cd");  // snapshot "key" of the new column, still empty
    const TDIV& one = form->doc.divs[size_t(first)];
    const TDIV& two = form->doc.divs[size_t(second)];

    ctrl(Qt::Key_Z);  // "undo" snapshot of cd; nothing changes
    EXPECT_EQ(textOf(two), "cd");
    ctrl(Qt::Key_Z);
    EXPECT_EQ(textOf(two), "");
    EXPECT_EQ(form->doc.focusedDiv, second);
    ctrl(Qt::Key_Z);  // the font change is undone in the first column, which gets the focus
    EXPECT_EQ(form->doc.focusedDiv, first);
    EXPECT_EQ(textOf(one), "ab");
    EXPECT_FALSE(one.content[0].features.has(ffBold));
    EXPECT_FALSE(form->boldButton->isChecked());  // the tool bar follows the letter before the caret
    ctrl(Qt::Key_Z);
    EXPECT_EQ(textOf(one), "");
    ctrl(Qt::Key_Z);
    EXPECT_EQ(form->flashes, 1);

    for (int k = 0; k < 4; ++k) ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(textOf(one), "ab");
    EXPECT_EQ(textOf(two), "cd");
    EXPECT_EQ(form->doc.focusedDiv, second);
    EXPECT_EQ(form->flashes, 1);
}

TEST_F(UndoTest, AGripSnapshotPutsTheColumnBackWhereItWas) {
    TDIV& d = col();
    const int x = d.gripAbsoluteX, y = d.gripAbsoluteY;
    const int width = d.sizer.left - d.grip.left;
    form->makegripHistory("gripx", form->doc.focusedDiv);
    EXPECT_TRUE(form->history.back()->HE_content.empty());
    d.gripAbsoluteX += 48;
    d.gripAbsoluteY += 96;
    placeHandles(form->doc);
    form->repaint();
    ctrl(Qt::Key_Z);
    ctrl(Qt::Key_Z);
    EXPECT_EQ(d.gripAbsoluteX, x);
    EXPECT_EQ(d.gripAbsoluteY, y);
    EXPECT_EQ(d.grip.left, x - form->hpos());
    EXPECT_EQ(d.grip.top, y + form->view.clientTopMemo - form->Vscroll->value());
    EXPECT_EQ(d.sizer.left, d.grip.left + width);
    EXPECT_EQ(form->grips[size_t(form->doc.focusedDiv)]->pos(), QPoint(d.grip.left, d.grip.top));
}

TEST_F(UndoTest, UndoGoesBackToTheScrollPositionOfItsSnapshot) {
    type("a");
    const int top = col().grip.top;
    form->Vscroll->setValue(400);
    EXPECT_EQ(col().grip.top, top - 400);
    ctrl(Qt::Key_Z);  // "undo" taken at 400
    ctrl(Qt::Key_Z);  // "key" taken at 0
    EXPECT_EQ(form->Vscroll->value(), 0);
    EXPECT_EQ(col().grip.top, top);
    EXPECT_EQ(text(), "");
}
