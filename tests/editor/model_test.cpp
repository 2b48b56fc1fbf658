#include <gtest/gtest.h>

#include "qwerror.h"
#include "u4defs.h"
#include "utable.h"

namespace {

TEST(Paper, TableSizesAndOrientation) {
    struct Case {
        const char* name;
        pOrient o;
        double w, h;
        const char* stored;
    } cases[] = {
        {"A4", ptPortrait, 8.267, 11.69, "A4"},      {"letter", ptLandscape, 11.0, 8.5, "LETTER"},
        {"c5", ptPortrait, 6.378, 9.016, "C5"},      {"Arch30", ptPortrait, 30.0, 42.0, "ARCH30"},
        {"A0", ptLandscape, 46.763, 33.067, "A0"},   {"dl", ptPortrait, 4.331, 8.661, "DL"},
    };
    for (const Case& c : cases) {
        TPAPER p(c.name, c.o);
        EXPECT_EQ(p.width.v, c.w) << c.name;
        EXPECT_EQ(p.height.v, c.h) << c.name;
        EXPECT_EQ(p.width.u, ut_inch);
        EXPECT_EQ(p.paperName, c.stored);
    }
    EXPECT_EQ(sizeof paperSizes / sizeof paperSizes[0], 28u);
}

TEST(Paper, UnknownNameIsRefused) {
    try {
        TPAPER p("B5", ptPortrait);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Paper size name not known B5");
    }
}

TEST(TableGrid, CellsAddWidthsAndFixedRows) {
    Table t({1, ut_inch}, {1, ut_inch});
    t.addColumn({96, ut_px});
    t.addColumn({2, ut_inch});
    t.addRow();
    t.addRow();
    EXPECT_EQ(t.cellLeft(0).v, 1);
    EXPECT_DOUBLE_EQ(t.cellLeft(2).v, 4);
    EXPECT_DOUBLE_EQ(t.cellTop(2).v, 1 + 2 * 327.8 / 96);
    EXPECT_EQ(t.cellWidth(1).v, 2);
    EXPECT_THROW(t.cellWidth(2), ERangeError);
    EXPECT_THROW(t.cellTop(3), ERangeError);
}

class Model : public testing::Test {
protected:
    void SetUp() override {
        screenDPI = 96;
        paper = TPAPER("A4", ptPortrait);
        newDocument();
    }
};

TEST_F(Model, NewColumnTakesGripPositionAndWidthToTheMargin) {
    downX = 96;
    downY = 86;
    const int d = newColumn();
    EXPECT_EQ(focusedDiv, d);
    EXPECT_EQ(divs[0].gripAbsoluteX, 96);
    EXPECT_EQ(divs[0].gripAbsoluteY, 96);
    // Right margin at 10 + 794 - 24 = 780: (780 - 96) div 96 = 7 inches.
    EXPECT_EQ(divs[0].width.v, 7);
    EXPECT_EQ(divs[0].sizer.left, 780);
    EXPECT_EQ(divs[0].zo, 1);
    EXPECT_EQ(divs[0].identification, "PAGE1COLUMN1");
    // A grip 250 pixels left of the right margin makes a column 2 inches wide.
    downX = 780 - 250;
    newColumn();
    EXPECT_EQ(divs[1].width.v, 2);
}

TEST_F(Model, PointsSitTenPixelsFurtherAndKeepIndicesWhenDeleted) {
    downX = 10 + 96;
    downY = 192;
    const int p = newColumn();
    makePoint(p);
    EXPECT_EQ(divs[0].gripAbsoluteX, 106);
    EXPECT_EQ(divs[0].gripAbsoluteY, 202);
    EXPECT_EQ(divs[0].grip.hint, "POINT0");
    EXPECT_FALSE(divs[0].sizer.visible);
    downY = 300;
    const int q = newColumn();
    makePoint(q);
    TSVG line;
    line.fromPoint = p;
    line.toPoint = q;
    const int g = addGraphic(line);
    divs[0].visibility = visibility_deleted;
    EXPECT_EQ(svgAt(g).fromPoint, 0);
    EXPECT_EQ(divAt(svgAt(g).toPoint).grip.hint, "POINT1");
    EXPECT_EQ(zorderList.size(), 3u);
    EXPECT_EQ(svgs[0].zo, 3);
    EXPECT_THROW(divAt(2), ERangeError);
}

TEST_F(Model, HomePagesFollowThePageStride) {
    pages = 2;
    EXPECT_EQ(pageStride(), 1122 + 20);
    for (int y : {0, 1141, 1142}) {
        downY = y - 10;
        newColumn();
    }
    validateIDs();
    EXPECT_EQ(divs[0].xhomePage, 1);
    EXPECT_EQ(divs[1].xhomePage, 1);
    EXPECT_EQ(divs[2].xhomePage, 2);
    EXPECT_EQ(divs[1].identification, "PAGE1COLUMN2");
    EXPECT_EQ(divs[2].identification, "PAGE2COLUMN1");
}

}  // namespace
