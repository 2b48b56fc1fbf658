// The writer's graphics: what typed values become in the file (a text run's face too), graphics on points that are
// gone, and graphics of more points than the reader takes.
#include "format_fixture.h"
#include "usvgpoints.h"
#include "utextlayout.h"
#include "uxml.h"

namespace {

using GraphicWriter = FormatTest;

// Adds a point at x + 10, y and returns what makePoint returns, which the tests use as the point's
// index.
int point(TDocument& doc, int x, int y) { return doc.makePoint(x + 10, y); }

// A caption on its own point in the face given, whatever the dialog's parsing let through.
TSVG caption(int origin, const std::string& text, const std::string& id, const std::string& face) {
    TSVG g;
    g.element = TSOT_TEXT;
    g.textorigin = origin;
    g.labelText = text;
    g.idss = id;
    g.fill = 0x0000FF;
    g.textFontCSS = TCStyle::createfromString("font:bold 12pt 'Arial';");
    // The face is set after parsing, so it keeps the raw string; only the writer stands between
    // its characters and the markup.
    g.textFontCSS.fontName = face;
    return g;
}

// The core's element tree of a file: tags of opening and empty elements, in order.
std::vector<std::string> tags(const std::string& file) {
    TqwkXML xml(file);
    // An unparsable file gives a single entry that no expected list holds, so the comparison fails
    // and prints the file.
    if (!xml.parse()) return {"(does not parse)"};
    std::vector<std::string> out;
    // Closing tags and text are left out, so the list shows which elements exist and in what
    // order.
    for (int i = 0; i < xml.count(); ++i)
        if (xml.element(i).elementType == tt_opennode || xml.element(i).elementType == tt_emptynode)
            out.emplace_back(xml.element(i).tag);
    return out;
}

// A caption's text, id and face as set, and the values the reader must return for each.
struct TtypedCaption {
    std::string text, id, face;              // as typed
    std::string readText, readId, readFace;  // as read back
};

TEST_F(GraphicWriter, NothingTypedBreaksTheMarkupAndValuesReadBack) {
    const TtypedCaption cases[] = {
        {"plain", "cap1", "Arial", "plain", "cap1", "Arial"},
        {"A & B <c> </svg> --> \"q\" 'a'", "x\"y&amp;z<w>'", "Arial", "A & B <c> </svg> --> \"q\" 'a'",
         "x\"y&amp;z<w>'", "Arial"},
        {"Grüße ∑ 日本", "größe", "DejaVu Sans", "Grüße ∑ 日本", "größe", "DejaVu Sans"},
        {"end", "", "Ar\"i;al", "end", "", "Arial"},
        {"-->", "a b", "Fo</svg>-->&amp;n't\\", "-->", "a b", "Fo/svg--ampnt"},
        {"x", "", "Ünïcödé Sans", "x", "", "Ünïcödé Sans"},
    };
    for (const TtypedCaption& c : cases) {
        SCOPED_TRACE(c.text + " | " + c.id + " | " + c.face);
        // Each case starts from an empty document, so exactly one graphic is expected back.
        doc.newDocument();
        doc.addGraphic(caption(point(doc, 96, 96), c.text, c.id, c.face));
        const std::string file = savetomemory(doc);
        // Any character that escaped into the markup would add, drop or rename an element in this
        // list.
        const std::vector<std::string> expected = {"html", "head", "title", "style", "body", "div", "svg", "text"};
        EXPECT_EQ(tags(file), expected) << file;
        read(file);
        ASSERT_EQ(doc.svgs.size(), 1u) << file;
        const TSVG& g = doc.svgs[0];
        EXPECT_EQ(g.labelText, c.readText);
        EXPECT_EQ(g.idss, c.readId);
        EXPECT_EQ(g.textFontCSS.fontName, c.readFace);
        EXPECT_EQ(g.fill, TColor(0x0000FF));
        // A second write of the read-back document must give the same bytes.
        EXPECT_EQ(savetomemory(doc), file) << "a second write differs";
    }
}

// A text run's face goes into a style attribute the same way a caption's does.
TEST_F(GraphicWriter, AFaceNameInATextRunCannotBreakTheMarkup) {
    doc.newDocument();
    const int d = doc.newColumn(100, 100);
    // Both letters get the same face, and the single span expected below shows they are written as
    // one run; the face reads back as Fo/spanxy, with <, >, both quotes, ;, { and } dropped.
    for (char16_t ch : std::u16string_view(u"ab")) addLetter(doc, lmAppend, d, ch, "Fo</span>\"x';y{}", {}, 12, 0, 0);
    const std::string file = savetomemory(doc);
    const std::vector<std::string> expected = {"html", "head", "title", "style", "body", "div", "div", "div", "span"};
    EXPECT_EQ(tags(file), expected) << file;
    read(file);
    ASSERT_EQ(doc.divs.size(), 1u);
    ASSERT_EQ(doc.divs[0].content.size(), 2u);
    EXPECT_EQ(doc.divs[0].content[0].face, "Fo/spanxy");
}

TEST_F(GraphicWriter, ColoursAreWrittenInTheirTextForms) {
    const int a = point(doc, 96, 96), b = point(doc, 192, 192);
    // Black, white, another colour, clNone and one more, each used as both fill and stroke of a
    // rectangle.
    const TColor colours[] = {0x000000, 0xFFFFFF, 0x123456, clNone, 0x00A5FF};
    for (TColor c : colours) {
        TSVG g;
        g.element = TSOT_RECTANGLE;
        g.topleft = a;
        g.bottomRight = b;
        g.stroke = c;
        g.fill = c;
        doc.addGraphic(g);
    }
    const std::string file = savetomemory(doc);
    read(file);
    ASSERT_EQ(doc.svgs.size(), std::size(colours));
    // Graphics come back in the order written, each with fill and stroke equal to its colour.
    for (size_t k = 0; k < std::size(colours); ++k) {
        EXPECT_EQ(doc.svgs[k].fill, colours[k]) << k;
        EXPECT_EQ(doc.svgs[k].stroke, colours[k]) << k;
    }
}

// Every kind of graphic on one page, each on points of its own.
std::vector<int> everyKind(TDocument& doc) {
    std::vector<int> graphics;
    // add records the index addGraphic returns for each graphic, in order.
    auto add = [&](TSVG g) { graphics.push_back(doc.addGraphic(std::move(g))); };
    int x = 48;
    // Each call moves x on by 24 and makes a new point at (x, x), so the first point is at 72, 72
    // and no two graphics share a point.
    auto next = [&] { return x += 24, point(doc, x, x); };
    TSVG g;
    // Eight graphics follow: line, circle, rectangle, round rectangle, polyline, shape, arrow and
    // caption.
    g.element = TSOT_LINE, g.fromPoint = next(), g.toPoint = next(), add(g);
    g = {}, g.element = TSOT_CIRCLE, g.center = next(), g.radius = {5, ut_px}, add(g);
    g = {}, g.element = TSOT_RECTANGLE, g.topleft = next(), g.bottomRight = next(), add(g);
    g = {}, g.element = TSOT_ROUNDRECTANGLE, g.rrtopleft = next(), g.rrbottomRight = next(), add(g);
    g = {}, g.element = TSOT_POLYLINE, g.polydrawlist = {next(), next(), next(), next()}, add(g);
    g = {}, g.element = TSOT_SHAPE, g.polydrawlist = {next(), next(), next()}, add(g);
    g = {}, g.element = TSOT_ARROW, g.arrowfromPoint = next(), g.arrowtoPoint = next(), g.arrowWidth = {4, ut_px};
    g.arrow.emplace(96), add(g);
    add(caption(next(), "c", "", "Arial"));
    return graphics;
}

TEST_F(GraphicWriter, AGraphicOnAPointThatIsGoneIsNotWrittenButStays) {
    const std::vector<int> graphics = everyKind(doc);
    const std::string all = savetomemory(doc);
    // For each graphic the last point it uses is marked deleted, the document saved and read, and
    // the point restored.
    for (int k : graphics) {
        SCOPED_TRACE(doc.svgs[size_t(k)].name + " kind " + std::to_string(doc.svgs[size_t(k)].element));
        const std::vector<int32_t> used = graphicPoints(doc.svgs[size_t(k)]);
        const int32_t gone = used.back();
        const size_t svgs = doc.svgs.size(), zorder = doc.zorderList.size();
        // Points are entries of doc.divs, indexed by point, so marking that entry deleted removes
        // the point.
        doc.divs[size_t(gone)].visibility = visibility_deleted;
        const std::string without = savetomemory(doc);
        // The save leaves the graphic in the model and in the z-order list.
        EXPECT_EQ(doc.svgs.size(), svgs);
        EXPECT_EQ(doc.zorderList.size(), zorder);
        TDocument back;
        // A fresh document at 96 screen DPI reads the saved text; exactly one graphic fewer must
        // come back.
        back.view().screenDPI = 96;
        back.newDocument();
        readDocument(back, doc.filename, &without);
        EXPECT_EQ(back.svgs.size(), graphics.size() - 1) << without;
        // Undeleting the point brings the graphic back as it was.
        doc.divs[size_t(gone)].visibility = visibility_visible;
        EXPECT_EQ(savetomemory(doc), all);
    }
}

// A hidden graphic is written hidden: it reads back hidden, and a browser does not show it.
TEST_F(GraphicWriter, AHiddenGraphicReadsBackHidden) {
    const std::vector<int> graphics = everyKind(doc);
    // While every graphic is visible, no visibility appears in the file.
    EXPECT_EQ(savetomemory(doc).find("visibility"), std::string::npos);
    for (int k : graphics) doc.svgs[size_t(k)].visibility = visibility_hidden;
    // The first graphic, the line, gets dash style 2, which must still be 2 after reading back
    // hidden.
    doc.svgs[size_t(graphics[0])].dashStyle = 2;  // a dotted line keeps its dashes
    read(savetomemory(doc));
    ASSERT_EQ(doc.svgs.size(), graphics.size());
    for (const TSVG& g : doc.svgs) EXPECT_EQ(g.visibility, visibility_hidden) << "kind " << int(g.element);
    EXPECT_EQ(doc.svgs[0].dashStyle, 2);
}

TEST_F(GraphicWriter, PointsOutsideTheModelLeaveTheGraphicOut) {
    const int a = point(doc, 96, 96);
    TSVG g;
    // The first graphic ends on index 6, past any point this test makes, and the second starts on
    // -1.
    g.fromPoint = a;
    g.toPoint = 6;
    doc.addGraphic(g);
    g.fromPoint = -1;
    g.toPoint = a;
    doc.addGraphic(g);
    const std::string out = savetomemory(doc);
    // Neither graphic is written as a group.
    EXPECT_EQ(out.find("<g "), std::string::npos);
    EXPECT_NE(out.find("<desc>Point at 96 96</desc>"), std::string::npos);  // the point itself is kept
}

TEST_F(GraphicWriter, MorePointsThanTheReaderTakesStopTheWrite) {
    for (TSvgObjectType kind : {TSOT_POLYLINE, TSOT_SHAPE}) {
        doc.newDocument();
        TSVG g;
        g.element = kind;
        g.name = "PAGE1 Shape 0";
        // Exactly maxGraphicPoints points is the most that is written and read back whole.
        for (size_t k = 0; k < maxGraphicPoints; ++k) g.polydrawlist.push_back(point(doc, 10 + int(k), 20));
        doc.addGraphic(g);
        const std::string file = savetomemory(doc);
        read(file);
        ASSERT_EQ(doc.svgs.size(), 1u);
        EXPECT_EQ(doc.svgs[0].polydrawlist.size(), maxGraphicPoints);
        // Repeating the last point gives one point over the limit; saving with this second graphic
        // of the same name must throw.
        g.polydrawlist.push_back(g.polydrawlist.back());
        doc.addGraphic(g);
        try {
            savetomemory(doc);
            ADD_FAILURE() << "written";
        } catch (const Exception& e) {
            // The message names the graphic by its name.
            EXPECT_STREQ(e.what(), "Graphic PAGE1 Shape 0 has more than 131 points");
        }
        // Hidden, it is still written, so still refused; deleted, it is not written.
        doc.svgs.back().visibility = visibility_hidden;
        EXPECT_THROW(savetomemory(doc), Exception);
        doc.svgs.back().visibility = visibility_deleted;
        EXPECT_NO_THROW(savetomemory(doc));
    }
}

}  // namespace
