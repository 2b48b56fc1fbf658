#include <QFileInfo>

#include "gui_fixture.h"

TEST_F(GuiTest, OpensTheFileNamedOnTheCommandLine) {
    auto form = start({EXAMPLES "/invoice.html"});
    EXPECT_EQ(form->doc.filename, QFileInfo(EXAMPLES "/invoice.html").absoluteFilePath().toStdString());
    EXPECT_FALSE(form->doc.divs.empty());
    EXPECT_FALSE(form->doc.changed);
    EXPECT_TRUE(form->windowTitle().startsWith("Folant II - /"));
}
