/*
 * Drives the editor window's undo history through the column fixture's key path, with Ctrl+Z to
 * undo and Ctrl+Shift+Z to redo. The tests cover typed runs and the breaks between them, idle
 * snapshots, cutting the redo tail, column creation, font changes, grip moves and scrolling. After
 * each step a test checks the text, the caret, the focus and the flash count, which rises when
 * undo or redo finds no step left.
 */
#include <QApplication>
#include <QScrollBar>
#include <QToolButton>

#include "gui_keys_fixture.h"

using UndoTest = ColumnTest;

TEST_F(UndoTest, OneUndoRemovesATypedRunAndOneRedoBringsItBack) {
    type("abc");
    ctrl(Qt::Key_Z);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(insPos(), 0);
    ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(insPos(), 3);
    EXPECT_EQ(form->flashes, 0);
    // Redo at the end of the history changes no text and only raises the flash count from 0 to 1.
    ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(form->flashes, 1);  // the end of the history
    EXPECT_EQ(text(), "abc");
}

TEST_F(UndoTest, AClickBetweenTwoRunsOfTypingLetsTheSecondBeUndoneAlone) {
    type("abc");
    form->breakRun();  // what a click into the column does
    // The caret moves only after the break, so the new run's snapshot holds abc and undo puts the
    // caret back at 1.
    insPos() = 1;
    type("XY");
    EXPECT_EQ(text(), "aXYbc");
    ctrl(Qt::Key_Z);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(insPos(), 1);
}

TEST_F(UndoTest, SnapshotsTakenWhileIdleBetweenRunsRestoreEachRun) {
    // Between runs the window idles and readies memory for the next snapshot.
    for (const char* run : {"abc", "defg", "hi"}) {
        // Letting the window idle before each break gives it time to ready the spare buffer that
        // the next run's snapshot uses.
        QApplication::processEvents();
        form->breakRun();
        type(run);
    }
    QApplication::processEvents();
    // After the last idle, the spare buffer has room for at least as many letters as the focused
    // column holds.
    EXPECT_GE(form->snapshotSpare.capacity(), form->doc.divs[size_t(form->doc.focusedDiv)].content.size());
    // The three runs are three typing steps, so undo walks back through abcdefg, abc and empty,
    // and redo walks forward again.
    for (const char* expected : {"abcdefg", "abc", ""}) {
        ctrl(Qt::Key_Z);
        EXPECT_EQ(text(), expected);
    }
    for (const char* expected : {"abc", "abcdefg", "abcdefghi"}) {
        ctrl(Qt::Key_Z, Qt::ShiftModifier);
        EXPECT_EQ(text(), expected);
    }
    EXPECT_EQ(text(), "abcdefghi");
}

TEST_F(UndoTest, UndoWithAnEmptyHistoryFlashesAndChangesNothing) {
    // With the history cleared, undo (false) and redo (true) each find no step, flash once and add
    // nothing.
    form->clearHistory();
    form->undoHistory(false);
    EXPECT_EQ(form->flashes, 1);
    form->undoHistory(true);
    EXPECT_EQ(form->flashes, 2);
    EXPECT_TRUE(form->history.empty());
}

TEST_F(UndoTest, EditsWithoutAFocusedColumnRecordNothing) {
    const size_t steps = form->history.size();  // the column's creation
    // A focusedDiv of -1 means no column has the focus, so makeHistory adds no step.
    form->doc.focusedDiv = -1;
    form->makeHistory(TundoKind::typing);
    EXPECT_EQ(form->history.size(), steps);
}

TEST_F(UndoTest, AnEditAfterUndoCutsTheRedoTail) {
    type("ab");
    key(Qt::Key_Backspace);
    EXPECT_EQ(form->history.size(), 3u);  // the column, typing, erasing
    ctrl(Qt::Key_Z);
    EXPECT_EQ(text(), "ab");
    type("c");
    // The erasing step went with the tail; the new run's snapshot holds ab.
    ASSERT_EQ(form->history.size(), 3u);
    EXPECT_EQ(form->history[2]->HE_kind, TundoKind::typing);
    EXPECT_EQ(form->history[2]->HE_content.size(), 2u);
    // The cut tail leaves redo nothing ahead, so it only flashes; undo then returns to the ab
    // snapshot.
    ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(form->flashes, 1);  // nothing to redo
    EXPECT_EQ(text(), "abc");
    ctrl(Qt::Key_Z);
    EXPECT_EQ(text(), "ab");
}

TEST_F(UndoTest, UndoAndRedoAcrossColumnCreationAndAFontChange) {
    const int first = form->doc.focusedDiv;
    type("ab");
    ctrl(Qt::Key_A);
    form->boldButton->setChecked(true);
    form->applyFontPart(TForm1::TfontPart::bold);  // step: ab, not bold
    ASSERT_TRUE(col().content[0].features.has(ffBold));
    newColumn(300, 400);
    const int second = form->doc.focusedDiv;
    ASSERT_NE(second, first);
    type("cd");  // snapshot "key" of the new column, still empty
    TDIV& two = form->doc.divs[size_t(second)];

    // Each undo restores the snapshot its step took before the change, so the first press empties
    // the second column and keeps the focus there.
    ctrl(Qt::Key_Z);
    EXPECT_EQ(textOf(two), "");
    EXPECT_EQ(form->doc.focusedDiv, second);
    ctrl(Qt::Key_Z);  // the second column's creation
    // Undoing the creation removes the column, so the count falls back to the second column's
    // index.
    EXPECT_EQ(form->doc.divs.size(), size_t(second));
    ctrl(Qt::Key_Z);  // the font change is undone in the first column, which gets the focus
    EXPECT_EQ(form->doc.focusedDiv, first);
    EXPECT_EQ(textOf(form->doc.divs[size_t(first)]), "ab");
    EXPECT_FALSE(form->doc.divs[size_t(first)].content[0].features.has(ffBold));
    EXPECT_FALSE(form->boldButton->isChecked());  // the tool bar follows the letter before the caret
    ctrl(Qt::Key_Z);
    EXPECT_EQ(textOf(form->doc.divs[size_t(first)]), "");
    ctrl(Qt::Key_Z);  // the first column's creation
    EXPECT_TRUE(form->doc.divs.empty());
    ctrl(Qt::Key_Z);
    EXPECT_EQ(form->flashes, 1);

    // Five redos replay the steps in order and leave the focus in the last typed column, without a
    // flash.
    for (int k = 0; k < 5; ++k) ctrl(Qt::Key_Z, Qt::ShiftModifier);
    ASSERT_EQ(form->doc.divs.size(), 2u);
    EXPECT_EQ(textOf(form->doc.divs[size_t(first)]), "ab");
    EXPECT_EQ(textOf(form->doc.divs[size_t(second)]), "cd");
    EXPECT_EQ(form->doc.focusedDiv, second);
    EXPECT_EQ(form->flashes, 1);
}

TEST_F(UndoTest, AGripSnapshotPutsTheColumnBackWhereItWas) {
    TDIV& d = col();
    const int x = d.gripAbsoluteX, y = d.gripAbsoluteY;
    const int width = d.sizer.left - d.grip.left;
    {
        // The scope records a place step around the move, and that step keeps no letters.
        TeditScope move(*form, TundoKind::place);
        d.gripAbsoluteX += 48;
        d.gripAbsoluteY += 96;
        placeHandles(form->doc);
    }
    EXPECT_TRUE(form->history.back()->HE_content.empty());
    ctrl(Qt::Key_Z);
    EXPECT_EQ(d.gripAbsoluteX, x);
    EXPECT_EQ(d.gripAbsoluteY, y);
    // The grip's view box is its absolute place less the horizontal scroll, moved down by the
    // client top and up by the vertical scroll, and the sizer keeps its offset from the grip.
    EXPECT_EQ(d.grip.left, x - form->hpos());
    EXPECT_EQ(d.grip.top, y + form->view.clientTopMemo - form->Vscroll->value());
    EXPECT_EQ(d.sizer.left, d.grip.left + width);
    EXPECT_EQ(form->grips[size_t(form->doc.focusedDiv)]->pos(), QPoint(d.grip.left, d.grip.top));
}

TEST_F(UndoTest, UndoGoesBackToTheScrollPositionOfItsSnapshot) {
    type("a");
    const int top = col().grip.top;
    // Scrolling by 400 lifts the grip's view top by 400, and the step taken at scroll 0 brings
    // both back.
    form->Vscroll->setValue(400);
    EXPECT_EQ(col().grip.top, top - 400);
    ctrl(Qt::Key_Z);  // the typing step, taken at 0
    EXPECT_EQ(form->Vscroll->value(), 0);
    EXPECT_EQ(col().grip.top, top);
    EXPECT_EQ(text(), "");
}
