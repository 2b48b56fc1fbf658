/*
 * Checks the editor's model: named paper sizes and their orientation, the geometry of a table's
 * grid, and how a TDocument places new columns and points. It also checks how pages are assigned
 * by the page stride and how a view's scroll, client top and resolution shift and scale those
 * positions. The Model fixture gives each test a fresh document from newDocument, with its own
 * default view.
 */
#include <gtest/gtest.h>

#include "qwerror.h"
#include "u4defs.h"
#include "utable.h"

namespace {

// Names are matched regardless of case and stored upper case. Landscape swaps the sides, so letter
// is 11 by 8.5 inches and A0 is 46.763 by 33.067.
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
        // FAIL is reached only if the constructor returns instead of throwing.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Paper size name not known B5");
    }
}

TEST(TableGrid, CellsAddWidthsAndFixedRows) {
    // The origin is one inch in from the left and the top. Columns add their widths, so the 96 px
    // column counts as one inch: cellLeft(2) = 1 + 1 + 2 = 4.
    Table t({1, ut_inch}, {1, ut_inch});
    t.addColumn({96, ut_px});
    t.addColumn({2, ut_inch});
    t.addRow();
    t.addRow();
    EXPECT_EQ(t.cellLeft(0).v, 1);
    EXPECT_DOUBLE_EQ(t.cellLeft(2).v, 4);
    // Each row adds a fixed 327.8 pixels: two rows put cellTop(2) at 1 + 655.6/96 inches.
    EXPECT_DOUBLE_EQ(t.cellTop(2).v, 1 + 2 * 327.8 / 96);
    EXPECT_EQ(t.cellWidth(1).v, 2);
    // Index 2 is valid for cellLeft and cellTop as the far edge, but not for cellWidth. cellTop(3)
    // is past that edge.
    EXPECT_THROW(t.cellWidth(2), ERangeError);
    EXPECT_THROW(t.cellTop(3), ERangeError);
}

class Model : public testing::Test {
protected:
    TDocument doc;
    void SetUp() override { doc.newDocument(); }
};

TEST_F(Model, NewColumnTakesGripPositionAndWidthToTheMargin) {
    const int d = doc.newColumn(96, 86);
    EXPECT_EQ(doc.focusedDiv, d);
    // With the default view the grip keeps x and gains 10 in y: 86 becomes 96.
    EXPECT_EQ(doc.divs[0].gripAbsoluteX, 96);
    EXPECT_EQ(doc.divs[0].gripAbsoluteY, 96);
    // Right margin at 10 + 794 - 24 = 780: (780 - 96) div 96 = 7 inches.
    EXPECT_EQ(doc.divs[0].width.v, 7);
    // The sizer at the column's right edge (grip, 10, 7 inches), where every later edit puts it.
    EXPECT_EQ(doc.divs[0].sizer.left, 96 + 10 + 672);
    // The first object is first in z-order, and its identification comes from its page and its
    // column count there.
    EXPECT_EQ(doc.divs[0].zo, 1);
    EXPECT_EQ(doc.divs[0].identification, "PAGE1COLUMN1");
    // A grip 250 pixels left of the right margin makes a column 2 inches wide.
    doc.newColumn(780 - 250, 86);
    EXPECT_EQ(doc.divs[1].width.v, 2);
}

TEST_F(Model, PointsSitTenPixelsFurtherAndKeepIndicesWhenDeleted) {
    const int p = doc.makePoint(10 + 96, 192);
    EXPECT_EQ(doc.divs[0].gripAbsoluteX, 106);
    EXPECT_EQ(doc.divs[0].gripAbsoluteY, 202);
    EXPECT_EQ(doc.divs[0].grip.hint, "POINT0");
    EXPECT_FALSE(doc.divs[0].sizer.visible);
    const int q = doc.makePoint(10 + 96, 300);
    TSVG line;
    line.fromPoint = p;
    line.toPoint = q;
    const int g = doc.addGraphic(line);
    // Deletion only marks visibility, so indices held by the graphic stay valid. zorderList keeps
    // all three entries, and the graphic stays third.
    doc.divs[0].visibility = visibility_deleted;
    EXPECT_EQ(doc.svgAt(g).fromPoint, 0);
    EXPECT_EQ(doc.divAt(doc.svgAt(g).toPoint).grip.hint, "POINT1");
    EXPECT_EQ(doc.zorderList.size(), 3u);
    EXPECT_EQ(doc.svgs[0].zo, 3);
    EXPECT_THROW(doc.divAt(2), ERangeError);
}

TEST_F(Model, HomePagesFollowThePageStride) {
    doc.pages = 2;
    EXPECT_EQ(doc.pageStride(), 1122 + 20);
    // Each y is lowered by 10 so that the grip lands exactly at 0, 1141 and 1142. validateIDs then
    // assigns home pages, and 1142 falls on page 2, renumbering its column as that page's first.
    for (int y : {0, 1141, 1142}) doc.newColumn(0, y - 10);
    doc.validateIDs();
    EXPECT_EQ(doc.divs[0].xhomePage, 1);
    EXPECT_EQ(doc.divs[1].xhomePage, 1);
    EXPECT_EQ(doc.divs[2].xhomePage, 2);
    EXPECT_EQ(doc.divs[1].identification, "PAGE1COLUMN2");
    EXPECT_EQ(doc.divs[2].identification, "PAGE2COLUMN1");
}

// The window's numbers shift where a new column lands in the document, and
// the resolution scales its pixels; two documents keep their own.
TEST_F(Model, ViewNumbersBelongToTheDocumentShownInIt) {
    TView view;
    view.screenDPI = 192;
    view.hScrollPos = 40;
    view.vScrollPos = 1000;
    view.clientTopMemo = 30;
    TDocument shown(view);
    shown.newDocument();
    const int d = shown.newColumn(96, 86);
    // x gains hScrollPos, and y gains vScrollPos minus clientTopMemo after the usual 10: 86 + 10 -
    // 30 + 1000.
    EXPECT_EQ(shown.divs[size_t(d)].gripAbsoluteX, 96 + 40);
    EXPECT_EQ(shown.divs[size_t(d)].gripAbsoluteY, 96 - 30 + 1000);
    EXPECT_EQ(shown.pageStride(), 2244 + 20);  // 11.69 in at 192 dpi
    // The fixture's document keeps its own 96 dpi stride and gets no column from the other
    // document.
    EXPECT_EQ(doc.pageStride(), 1122 + 20);
    EXPECT_TRUE(doc.divs.empty());
}

}  // namespace
