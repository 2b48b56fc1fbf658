// Where a dropped grip lands, and what moves along with it.
#include <gtest/gtest.h>

#include "u4defs_moves.h"

namespace {

TEST(IdGroup, GroupIsTheTextBeforeTheSubId) {
    const struct {
        const char* stored;
        const char* group;
    } cases[] = {
        {"_GRP_SUB", "GRP"}, {"_grp_sub", "GRP"}, {"_a_b_c", "A"}, {"_ g _x", "G"},
        {"_SUB", ""},        {"", ""},            {"__x", ""},     {"_Grp_", "GRP"},
    };
    for (const auto& c : cases) EXPECT_EQ(idGroup(c.stored), c.group) << c.stored;
}

// A4 at 96 dpi: pages 1122 pixels high, 1142 apart (S = 1142.24); grid 24; left margin 24.
class DropTest : public testing::Test {
protected:
    TDocument doc;
    int column = 0, point = 0;

    void SetUp() override {
        doc.view().clientTopMemo = 16;
        column = doc.newColumn(200, 90);
        point = doc.makePoint(300, 90);
    }
};

TEST_F(DropTest, GridAndMarginSnapping) {
    const struct {
        bool isPoint, grid;
        int vpos;
        TgripPlace dropped, landed;
        int bottom = 5000;
    } cases[] = {
        // Grid: y = top - 16 + vpos - 10; 54/24 = 2.25 -> 48; 101/24 -> 96.
        {false, true, 0, {101, 80}, {96, 64}},
        // Halves go to even: 60/24 = 2.5 -> 48, 84/24 = 3.5 -> 96; 36/24 = 1.5 -> 48, 60/24 = 2.5 -> 48.
        {false, true, 0, {36, 86}, {48, 64}},
        {false, true, 0, {60, 110}, {48, 112}},
        // y = 1142 is still page 1 (1142 < 1142.24): 1142/24 = 47.58 -> 1152.
        {false, true, 0, {24, 1168}, {24, 1168}},
        // Page 2: y = 1195, offset 53 -> 48 below the page's top at 1142.
        {false, true, 1000, {24, 221}, {24, 206}},
        // Scrolled: y = 154 -> 144, shown 100 higher.
        {false, true, 100, {24, 80}, {24, 60}},
        // A point's own corner goes onto the grid: 10 more each way.
        {true, true, 0, {253, 343}, {274, 338}},
        // Grid off: the left margin line (24) pulls a grip within 7 pixels.
        {false, false, 0, {31, 200}, {24, 200}},
        {false, false, 0, {32, 200}, {32, 200}},
        {false, false, 0, {17, 200}, {24, 200}},
        {false, false, 0, {16, 200}, {16, 200}},
        {true, false, 0, {20, 200}, {20, 200}},
        // Below bottom - 20 (680) goes to bottom - 30; above the top stops there; left not below 0.
        {false, false, 0, {300, 681}, {300, 670}, 700},
        {false, false, 0, {300, 680}, {300, 680}, 700},
        {false, false, 0, {300, 5}, {300, 16}},
        {false, false, 0, {-30, 100}, {0, 100}},
        {false, false, 0, {900, 100}, {850, 100}},
    };
    for (const auto& c : cases) {
        doc.view().vScrollPos = c.vpos;
        const TdropLimits limits{16, c.bottom, 850, c.grid};
        const TgripPlace got = dropGrip(doc, c.isPoint ? point : column, c.dropped, limits);
        EXPECT_EQ(got, c.landed) << c.dropped.left << "," << c.dropped.top << " grid " << c.grid;
    }
}

TEST_F(DropTest, GroupAndSelectedPointsMoveTogether) {
    const int b = doc.newColumn(200, 300), c = doc.newColumn(200, 500), d = doc.newColumn(200, 600);
    doc.divs[size_t(column)].userId = "_G_A";
    doc.divs[size_t(b)].userId = "_g_b";
    doc.divs[size_t(c)].userId = "_H_c";
    const int p2 = doc.makePoint(400, 90), p3 = doc.makePoint(500, 90);
    doc.divs[size_t(point)].svgSelected = doc.divs[size_t(p2)].svgSelected = true;

    EXPECT_TRUE(moveIDGroup(doc, column, 30, -40));
    EXPECT_EQ(doc.divs[size_t(b)].gripAbsoluteX, 230);
    EXPECT_EQ(doc.divs[size_t(b)].gripAbsoluteY, 310 - 16 - 40);
    EXPECT_EQ(doc.divs[size_t(b)].grip.top, 310 - 40);
    EXPECT_EQ(doc.divs[size_t(b)].sizer.top, 310 - 40);
    EXPECT_EQ(doc.divs[size_t(c)].gripAbsoluteX, 200);
    EXPECT_EQ(doc.divs[size_t(d)].gripAbsoluteX, 200);
    EXPECT_EQ(doc.divs[size_t(column)].gripAbsoluteX, 200) << "the dragged column is moved by the drop";
    EXPECT_FALSE(moveIDGroup(doc, d, 30, -40));

    moveSelectedPoints(doc, point, -5, 7);
    EXPECT_EQ(doc.divs[size_t(p2)].grip.left, 395);
    EXPECT_EQ(doc.divs[size_t(p2)].grip.top, 107);
    EXPECT_EQ(doc.divs[size_t(p2)].gripAbsoluteY, 91);
    EXPECT_EQ(doc.divs[size_t(p3)].grip.left, 500);
    moveSelectedPoints(doc, p3, -5, 7);  // not selected: moves nothing else
    EXPECT_EQ(doc.divs[size_t(p2)].grip.left, 395);
}

}  // namespace
