// The graphic dialog's rows, checks and graphics, without a window.
#include <gtest/gtest.h>

#include "usvgedit.h"

namespace {

// A headless document of three pages with n reference points on page 1 (POINT0 ...).
struct TpointsDoc {
    TDocument doc;
    // Point i sits at x = 50 + 20i and y = 40 + 15i, moved down one pageStride per page after the
    // first.
    explicit TpointsDoc(int n, int page = 1) {
        for (int i = 0; i < n; ++i) doc.makePoint(50 + 20 * i, 40 + 15 * i + (page - 1) * doc.pageStride());
    }
    TpointNames points(int page = 1) const { return pointsOnPage(doc, page); }
};

TsvgRows with(TsvgRows rows, std::initializer_list<TsvgRow> changes) {
    // setRowValue fails for an absent key, so a misspelt key fails the test instead of being
    // ignored.
    for (const TsvgRow& c : changes) EXPECT_TRUE(setRowValue(rows, c.key, c.value)) << c.key;
    return rows;
}

const std::string lengthTail = "\nDimension and units must be specified\nformat <Number><CSS unit name>\ne.g. ";

TEST(SvgRows, PointsOfThePageInDivsOrder) {
    TpointsDoc d(2, 2);
    d.doc.makePoint(10, 10);  // page 1
    d.doc.newColumn(30, 30);  // a column is no point
    // On page 2, names follow divs order and start at POINT0. The later page-1 point and the
    // column are left out.
    const TpointNames names = d.points(2);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].name, "POINT0");
    EXPECT_EQ(names[1].index, 1);
    EXPECT_EQ(d.points(1).size(), 1u);
    // pointIndex ignores case and returns -1 for an unknown name.
    EXPECT_EQ(pointIndex(names, "point1"), 1);
    EXPECT_EQ(pointIndex(names, "POINT2"), -1);
    // pageUnder maps a y to its page: 5 lies on page 1 and pageStride + 5 on page 2.
    EXPECT_EQ(pageUnder(d.doc, 5), 1);
    EXPECT_EQ(pageUnder(d.doc, d.doc.pageStride() + 5), 2);
}

TEST(SvgRows, CreateRowsOfEachKind) {
    TpointsDoc d(4);
    const TsvgDefaults df;
    const TpointNames p = d.points();
    // With four points, one-point slots take POINT2, two-point kinds take the last two, shapes
    // take the last three, and polylines take all four. Arrows default to no stroke, a 10px width
    // and a skyblue fill.
    EXPECT_EQ(createRows(TSOT_CIRCLE, p, df),
              (TsvgRows{{"Center", "POINT2"}, {"Radius", "1in"}, {"Stroke", "black"}, {"Stroke-width", "2px"}, {"Fill", "none"}}));
    EXPECT_EQ(createRows(TSOT_LINE, p, df), (TsvgRows{{"From", "POINT2"}, {"To", "POINT3"}, {"Stroke", "black"},
                                                      {"Stroke-width", "2px"}, {"Style", "solid"}}));
    EXPECT_EQ(createRows(TSOT_SHAPE, p, df),
              (TsvgRows{{"Points", "POINT1 POINT2 POINT3"}, {"Stroke", "black"}, {"Fill", "none"}, {"Stroke-width", "2px"}}));
    EXPECT_EQ(rowValue(createRows(TSOT_POLYLINE, p, df), "Points"), "POINT0 POINT1 POINT2 POINT3");
    EXPECT_EQ(createRows(TSOT_ARROW, p, df), (TsvgRows{{"From", "POINT2"}, {"To", "POINT3"}, {"Stroke", "none"},
                                                       {"Stroke-width", "0px"}, {"Width", "10px"}, {"Fill", "skyblue"}}));
    EXPECT_EQ(createRows(TSOT_TEXT, p, df),
              (TsvgRows{{"Origin", "POINT2"}, {"Fill", "black"}, {"Align", "start"}, {"Font", "normal normal 12pt 'Arial'"},
                        {"Caption", "text caption"}, {"Rotate", "45"}}));
    EXPECT_EQ(createRows(TSOT_ROUNDRECTANGLE, p, df),
              (TsvgRows{{"Topleft", "POINT2"}, {"Bottomright", "POINT3"}, {"Stroke", "black"}, {"Stroke-width", "2px"},
                        {"Fill", "none"}, {"Corner radius", "3px"}}));
}

TEST(SvgRows, FewPoints) {
    TpointsDoc one(1);
    const TsvgDefaults df;
    // With one point, the first slot gets POINT0 and the line's To stays empty.
    EXPECT_EQ(rowValue(createRows(TSOT_CIRCLE, one.points(), df), "Center"), "POINT0");
    const TsvgRows line = createRows(TSOT_LINE, one.points(), df);
    EXPECT_EQ(rowValue(line, "From"), "POINT0");
    EXPECT_EQ(rowValue(line, "To"), "");
    std::string error;
    // A failed check returns -1 and adds nothing to svgs or zorderList.
    EXPECT_EQ(createGraphic(one.doc, TSOT_LINE, 1, line, one.points(), error), -1);
    EXPECT_EQ(error, "Destination point \"TO\" not specified");
    EXPECT_TRUE(one.doc.svgs.empty());
    EXPECT_TRUE(one.doc.zorderList.size() == 1);  // the point only
    TpointsDoc two(2);
    // A shape needs three points and a polyline four; with fewer, Points stays empty.
    EXPECT_EQ(rowValue(createRows(TSOT_SHAPE, two.points(), df), "Points"), "");
    EXPECT_EQ(rowValue(createRows(TSOT_POLYLINE, TpointsDoc(3).points(), df), "Points"), "");
}

// Each check's message, from rows of a new graphic changed as the case says.
TEST(SvgRows, ChecksAndTheirMessages) {
    // Ten points make the default From POINT8 and To POINT9, which the "point8" and "POINT9" cases
    // collide with.
    TpointsDoc d(10);
    const TsvgDefaults df;
    const struct Case {
        TSvgObjectType type;
        std::initializer_list<TsvgRow> change;
        std::string message;
    } cases[] = {
        {TSOT_LINE, {{"Stroke-width", "12"}}, "Stroke-width" + lengthTail + "0.12in"},
        {TSOT_LINE, {{"Stroke-width", "50%"}}, "Stroke-width" + lengthTail + "0.12in"},
        {TSOT_LINE, {{"Stroke-width", "3 px"}}, "Stroke-width" + lengthTail + "0.12in"},
        {TSOT_LINE, {{"Stroke-width", "px"}}, "Stroke-width" + lengthTail + "0.12in"},
        {TSOT_LINE, {{"Stroke-width", "3furlong"}}, "Stroke-width" + lengthTail + "0.12in"},
        {TSOT_LINE, {{"From", "POINT77"}}, "Origin point \"FROM\" not specified"},
        {TSOT_LINE, {{"To", ""}}, "Destination point \"TO\" not specified"},
        {TSOT_LINE, {{"To", "point8"}}, "FROM and TO points must be different"},
        {TSOT_ARROW, {{"Width", "10"}}, "Width" + lengthTail + "0.12in"},
        {TSOT_ARROW, {{"From", "POINT9"}}, "FROM and TO points must be different"},
        {TSOT_CIRCLE, {{"Radius", "0in"}}, "Circle Radius" + lengthTail + "1.12in"},
        {TSOT_CIRCLE, {{"Radius", "2"}}, "Circle Radius" + lengthTail + "1.12in"},
        {TSOT_CIRCLE, {{"Center", "nowhere"}}, "Center point not specified"},
        {TSOT_RECTANGLE, {{"Topleft", ""}}, "Rectangle \"TOPLEFT\" not specified"},
        {TSOT_RECTANGLE, {{"Bottomright", "POINT"}}, "Rectangle \"BOTTOMRIGHT\" not specified"},
        {TSOT_RECTANGLE, {{"Bottomright", "POINT8"}}, "\"TOPLEFT\" and \"BOTTOMRIGHT\" points must be different"},
        {TSOT_ROUNDRECTANGLE, {{"Corner radius", "0px"}}, "Round rectangle corner radius" + lengthTail + "1.12in"},
        {TSOT_TEXT, {{"Origin", "x"}}, "Origin point not specified"},
        {TSOT_TEXT, {{"Rotate", "360"}}, "Rotate angle in degrees must be between 0 and 359"},
        {TSOT_TEXT, {{"Rotate", "-1"}}, "Rotate angle in degrees must be between 0 and 359"},
        {TSOT_TEXT, {{"Rotate", "4.5"}}, "Rotate angle in degrees must be between 0 and 359"},
        {TSOT_TEXT, {{"Rotate", "0"}}, ""},
        {TSOT_TEXT, {{"Rotate", "359"}}, ""},
        {TSOT_SHAPE, {{"Points", "3 7 hat"}}, "hat does not exist"},
        {TSOT_SHAPE, {{"Points", "3 17"}}, "point17 does not exist"},
        {TSOT_SHAPE, {{"Points", " 3  7 9 "}}, ""},
        {TSOT_CIRCLE, {{"Radius", ""}}, ""},  // empty means 30px
        {TSOT_ROUNDRECTANGLE, {{"Corner radius", ""}}, ""},
        {TSOT_LINE, {{"Stroke-width", "0.12IN"}}, ""},
    };
    // Lengths need a number followed at once by a known CSS unit, in any case. Rotate must be a
    // whole number from 0 to 359. A bare shape number n names POINTn, and extra spaces are
    // allowed.
    for (const Case& c : cases) {
        std::string error;
        const int32_t made = createGraphic(d.doc, c.type, 1, with(createRows(c.type, d.points(), df), c.change), d.points(), error);
        EXPECT_EQ(error, c.message) << c.change.begin()->key << "=" << c.change.begin()->value;
        // A graphic index of 0 or more comes back exactly when the message is empty.
        EXPECT_EQ(made < 0, !c.message.empty());
    }
}

TEST(SvgRows, BezierPointCounts) {
    TpointsDoc d(12);
    const struct {
        const char* points;
        const char* count;  // empty: accepted
    } cases[] = {{"0 1 2 3", ""},         {"0 1 2 3 4 5 6", ""}, {"0 1 2 3 4 5 6 7 8 9", ""},
                 {"0", "1"},              {"0 1 2 3 4", "5"},    {"0 1 2 3 4 5", "6"}};
    for (const auto& c : cases) {
        TSVG g;
        g.element = TSOT_POLYLINE;
        const std::string error =
            rowsToGraphic({{"Points", c.points}, {"Stroke-width", "1px"}}, d.points(), 96, g);
        // An empty count means the rows are accepted; otherwise the message starts with the count.
        const std::string expected = *c.count ? std::string(c.count) +
                                                    " points defined \nBezier polyline must be at least 4 points\nand then "
                                                    "increasing by multiples of 3 points\ne.g. 4 points, 7 points, 10 "
                                                    "points, 13 points etc"
                                              : "";
        EXPECT_EQ(error, expected) << c.points;
    }
}

TEST(SvgRows, AtMost131Points) {
    TpointsDoc d(4);
    // Points repeat 0..3, so repeats are allowed. 131 points are accepted; at 132 the rows are
    // refused and polydrawlist stays empty.
    for (auto [count, refused] : {std::pair{131, false}, std::pair{132, true}}) {
        std::string row;
        for (int i = 0; i < count; ++i) row += " " + std::to_string(i % 4);
        TSVG g;
        g.element = TSOT_SHAPE;
        const std::string error = rowsToGraphic({{"Points", row}, {"Stroke-width", "1px"}}, d.points(), 96, g);
        EXPECT_EQ(error, refused ? "132 points defined \nA polyline or shape may have at most 131 points" : "");
        EXPECT_EQ(g.polydrawlist.size(), refused ? 0u : 131u);
    }
}

TEST(SvgRows, CreatedGraphicsFields) {
    TpointsDoc d(10);
    std::string error;
    const TsvgDefaults df;
    // Points mix bare numbers and names, and 3pt is kept in pt.
    const int32_t shape = createGraphic(d.doc, TSOT_SHAPE, 1,
                                        {{"Points", "3 POINT7 9"}, {"Stroke", "#123456"}, {"Fill", "red"}, {"Stroke-width", "3pt"}},
                                        d.points(), error);
    ASSERT_EQ(shape, 0) << error;
    const TSVG& s = d.doc.svgAt(shape);
    EXPECT_EQ(s.name, "PAGE1 Shape 0");
    EXPECT_EQ(s.polydrawlist, (std::vector<int32_t>{3, 7, 9}));
    // #123456 becomes 0x563412 and red becomes 0x0000FF.
    EXPECT_EQ(s.stroke, 0x563412u);
    EXPECT_EQ(s.fill, 0x0000FFu);
    EXPECT_EQ(s.stroke_width.v, 3);
    EXPECT_EQ(s.stroke_width.u, ut_pt);
    EXPECT_EQ(s.zo, 11);  // ten points before it in the paint order
    // An empty Fill becomes black, Font is split into name, size and styles, and the caption is
    // kept as given, including "<b>".
    const int32_t text = createGraphic(d.doc, TSOT_TEXT, 1,
                                       {{"Origin", "point4"}, {"Fill", ""}, {"Align", "middle"},
                                        {"Font", "bold italic 20pt 'Liberation Serif'"}, {"Caption", "Hello <b>"}, {"Rotate", "90"}},
                                       d.points(), error);
    ASSERT_EQ(text, 1) << error;
    const TSVG& t = d.doc.svgAt(text);
    // Names follow "PAGE1 <kind> <n>", where n is the graphic's index.
    EXPECT_EQ(t.name, "PAGE1 Text caption 1");
    EXPECT_EQ(t.fill, 0u);  // an empty colour is black
    EXPECT_EQ(t.Anchor, AT_Middle);
    EXPECT_EQ(t.rotation, 90);
    EXPECT_EQ(t.labelText, "Hello <b>");
    EXPECT_EQ(t.textFontCSS.fontName, "Liberation Serif");
    EXPECT_EQ(t.textFontCSS.fontSize.v, 20);
    EXPECT_TRUE(t.textFontCSS.fontStyle.has(ffBold) && t.textFontCSS.fontStyle.has(ffItalic));
    // Default arrow rows give From POINT8, and the "none" stroke becomes clNone.
    const int32_t arrow = createGraphic(d.doc, TSOT_ARROW, 1, createRows(TSOT_ARROW, d.points(), df), d.points(), error);
    ASSERT_EQ(arrow, 2) << error;
    EXPECT_TRUE(d.doc.svgAt(arrow).arrow.has_value());
    EXPECT_EQ(d.doc.svgAt(arrow).arrowfromPoint, 8);
    EXPECT_EQ(d.doc.svgAt(arrow).stroke, clNone);
}

TEST(SvgRows, EditRowsShowTheGraphic) {
    TpointsDoc d(10);
    std::string error;
    const int32_t shape = createGraphic(d.doc, TSOT_SHAPE, 1, {{"Points", "3 7 9"}, {"Stroke", "red"}, {"Stroke-width", "1.5px"}},
                                        d.points(), error);
    // Row order depends on the kind, and lengths are shown in px with three decimals. Points start
    // with a space, and a shape with no Fill row reads back black.
    EXPECT_EQ(editRows(d.doc, shape), (TsvgRows{{"Stroke", "red"}, {"Stroke-width", "1.500px"}, {"Fill", "black"},
                                                {"Points", " 3 7 9"}, {"Visibility", "visible"}, {"Z Order", ""}}));
    const int32_t text = createGraphic(d.doc, TSOT_TEXT, 1, createRows(TSOT_TEXT, d.points(), TsvgDefaults{}), d.points(), error);
    // The text's Font drops the "normal normal" words.
    EXPECT_EQ(editRows(d.doc, text),
              (TsvgRows{{"ID", ""}, {"Origin", "POINT8"}, {"Fill", "black"}, {"Align", "start"}, {"Visibility", "visible"},
                        {"Z Order", ""}, {"Font", "12pt 'Arial'"}, {"Caption", "text caption"}, {"Rotate", "45"}}));
    const int32_t line = createGraphic(d.doc, TSOT_LINE, 1, with(createRows(TSOT_LINE, d.points(), {}), {{"Style", "dotted"}}),
                                       d.points(), error);
    EXPECT_EQ(editRows(d.doc, line), (TsvgRows{{"From", "POINT8"}, {"To", "POINT9"}, {"Stroke", "black"}, {"Style", "dotted"},
                                               {"Stroke-width", "2.000px"}, {"Visibility", "visible"}, {"Z Order", ""}}));
}

TEST(SvgRows, ApplyChangesOnlyWhenTheChecksPass) {
    TpointsDoc d(4);
    std::string error;
    const int32_t line = createGraphic(d.doc, TSOT_LINE, 1, createRows(TSOT_LINE, d.points(), {}), d.points(), error);
    TsvgRows rows = editRows(d.doc, line);
    EXPECT_EQ(applyRows(d.doc, line, with(rows, {{"Stroke-width", "9"}, {"Visibility", "hidden"}}), d.points()),
              "Stroke-width" + lengthTail + "0.12in");
    EXPECT_EQ(d.doc.svgAt(line).visibility, visibility_visible);
    for (auto [text, v] : {std::pair{"hidden", visibility_hidden}, std::pair{"visible", visibility_visible},
                           std::pair{"Deleted", visibility_deleted}}) {
        EXPECT_EQ(applyRows(d.doc, line, with(rows, {{"Visibility", text}, {"Stroke", "blue"}, {"To", "point1"}}), d.points()), "");
        EXPECT_EQ(d.doc.svgAt(line).visibility, v) << text;
    }
    // Blue becomes 0xFF0000, "point1" becomes index 1, and the name survives the edits.
    EXPECT_EQ(d.doc.svgAt(line).stroke, 0xFF0000u);
    EXPECT_EQ(d.doc.svgAt(line).toPoint, 1);
    EXPECT_EQ(d.doc.svgAt(line).name, "PAGE1 Line 0");
}

TEST(SvgRows, DefaultsFollowTheLastGraphic) {
    TpointsDoc d(4);
    TsvgDefaults df;
    std::string error;
    const TsvgRows circleRows = with(createRows(TSOT_CIRCLE, d.points(), df), {{"Stroke", "red"}, {"Stroke-width", "3px"}});
    const int32_t circle = createGraphic(d.doc, TSOT_CIRCLE, 1, circleRows, d.points(), error);
    // After a circle, a line's Stroke-width follows it (3.000px) but its Stroke stays black, while
    // a rectangle's Stroke becomes red.
    followDefaults(df, d.doc.svgAt(circle), circleRows);
    EXPECT_EQ(rowValue(createRows(TSOT_LINE, d.points(), df), "Stroke-width"), "3.000px");
    EXPECT_EQ(rowValue(createRows(TSOT_LINE, d.points(), df), "Stroke"), "black");
    EXPECT_EQ(rowValue(createRows(TSOT_RECTANGLE, d.points(), df), "Stroke"), "red");
    // The radius is shown reformatted as 1.000in.
    EXPECT_EQ(rowValue(createRows(TSOT_CIRCLE, d.points(), df), "Radius"), "1.000in");
    const TsvgRows textRows = with(createRows(TSOT_TEXT, d.points(), df), {{"Rotate", "10"}, {"Align", "end"}});
    const int32_t text = createGraphic(d.doc, TSOT_TEXT, 1, textRows, d.points(), error);
    followDefaults(df, d.doc.svgAt(text), textRows);
    // A text's Rotate and Align feed the next text's defaults.
    EXPECT_EQ(rowValue(createRows(TSOT_TEXT, d.points(), df), "Rotate"), "10");
    EXPECT_EQ(rowValue(createRows(TSOT_TEXT, d.points(), df), "Align"), "end");
    EXPECT_EQ(df.stroke, "red");  // a caption leaves the stroke alone
}

}  // namespace
