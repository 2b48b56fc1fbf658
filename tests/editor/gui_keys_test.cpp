#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QToolButton>

#include "Ufind.h"
#include "gui_keys_fixture.h"

TEST_F(ColumnTest, BackspaceTakesTheWholeSpaceRunBeforeTheCaret) {
    type("a   b");
    key(Qt::Key_Left);
    EXPECT_EQ(insPos(), 4);
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(insPos(), 1);
}

TEST_F(ColumnTest, LeftFromBeforeAWordLandsBeforeTheFirstSpaceOfTheRun) {
    type("a   b");
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(insPos(), 1);
    key(Qt::Key_Right);
    EXPECT_EQ(insPos(), 4);
}
