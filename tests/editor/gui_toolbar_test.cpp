// The tool bar is made from the command table's tool rows and runs them.
#include <QComboBox>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "gui_keys_fixture.h"

namespace {

using ToolBarTest = ColumnTest;

TEST_F(ToolBarTest, EveryToolRowIsOneControlInTheRowsOrder) {
    QStringList rows, controls;
    for (const Tcommand& c : commandTable())
        if (c.menu == Tmenu::tool) rows << c.caption;
    for (QAction* a : form->ToolBar2->actions()) {
        QWidget* w = form->ToolBar2->widgetForAction(a);
        ASSERT_NE(w, nullptr);
        if (auto* b = qobject_cast<QToolButton*>(w))
            controls << b->text();
        else
            controls << w->toolTip();
    }
    EXPECT_EQ(controls, rows);
    EXPECT_EQ(rows, QStringList({"Font", "Size", "B", "I", "U", "Colour", "Left", "Center", "Fill", "Right"}));
    // No tool row is in a menu.
    for (QMenu* m : {form->fileMenu, form->editMenu, form->viewMenu})
        for (QAction* a : m->actions()) EXPECT_FALSE(rows.contains(a->text())) << a->text().toStdString();
}

// A click on a button runs its row: one undo step, only its own part of the style.
TEST_F(ToolBarTest, ButtonsAndBoxesApplyTheirPartToTheSelectionAsOneStep) {
    type("abc");
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Left, Qt::ShiftModifier);
    const size_t steps = form->history.size();
    QTest::mouseClick(form->boldButton, Qt::LeftButton);
    EXPECT_TRUE(col().content[1].features.has(ffBold));
    EXPECT_TRUE(col().content[2].features.has(ffBold));
    EXPECT_FALSE(col().content[0].features.has(ffBold));
    EXPECT_EQ(form->history.size(), steps + 1);
    // The size box: chosen, it sets the size and keeps the bold.
    const int i = form->pointSizeBox->findText("20");
    ASSERT_GE(i, 0);
    form->pointSizeBox->setCurrentIndex(i);
    emit form->pointSizeBox->activated(i);
    EXPECT_EQ(col().content[1].pointSize, 20);
    EXPECT_TRUE(col().content[1].features.has(ffBold));
    EXPECT_EQ(col().content[0].pointSize, 12);
    EXPECT_EQ(form->history.size(), steps + 2);
    form->undoHistory(false);
    EXPECT_EQ(col().content[1].pointSize, 12);
    EXPECT_TRUE(col().content[1].features.has(ffBold));
}

}  // namespace
