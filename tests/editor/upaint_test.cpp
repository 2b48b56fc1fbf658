// The page painter, checked on the pixels of a painted image.
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "u4defs.h"
#include "upaint.h"
#include "utextlayout.h"

namespace {

const QRgb white = qRgb(255, 255, 255), silver = qRgb(192, 192, 192), grey = qRgb(230, 230, 230);

int count(const QImage& img, QRect area, const std::function<bool(QRgb)>& match) {
    int n = 0;
    area &= img.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += match(img.pixel(x, y));
    return n;
}
int count(const QImage& img, QRect area, QRgb c) {
    return count(img, area, [c](QRgb p) { return p == c; });
}
bool dark(QRgb p) { return qGray(p) < 128; }

class Paint : public testing::Test {
protected:
    TDocument doc;
    TcolumnLayouts layouts;

    void SetUp() override {
        doc.view().layoutProfile = TlayoutProfile::gdi;  // whole-pixel letters: "a" and "b" 7 px at 10 pt
        doc.newDocument();
        doc.view().layoutProfile = TlayoutProfile::gdi;  // the pixel figures below are the GDI rules'
        doc.paper.width = {8.267, ut_inch};
        doc.paper.height = {11.69, ut_inch};
        doc.pages = 3;
    }

    QImage paint(QSize size = {900, 2400}, TpaintOptions o = {}) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        paintDocument(p, doc, layouts, o);
        return img;
    }

    // A text column whose content starts at (x, y), in 10 pt Arial; "\r" is a line break.
    int column(int x, int y, std::u16string_view text, int widthPx = 200) {
        const int i = doc.newColumn(x - 10, y - 20);
        TDIV& d = doc.divAt(i);
        d.width = {double(widthPx), ut_px};
        for (char16_t ch : text) {
            addLetter(doc, lmInsert, i, ch, "Arial", {}, 10, 0, 0);
            ++d.divCursor.insPos;
        }
        d.divCursor.insPos = 0;
        return i;
    }

    int point(int x, int y) { return doc.makePoint(x, y - 10); }  // its grip's corner at (x, y)
};

TEST_F(Paint, PagesStackWithTheirGapAndMoveWithTheScrollPositions) {
    QImage img = paint();
    // Top edges: page 1 at 10, page 2 one page (1122 px) and the 20-pixel gap lower.
    // (the margin guide at 10 + 24 starts on the edge and hides one pixel of it)
    EXPECT_EQ(count(img, QRect(35, 10, 700, 1), silver), 700);
    EXPECT_EQ(count(img, QRect(35, 1152, 700, 1), silver), 700);
    EXPECT_EQ(count(img, QRect(35, 1151, 700, 1), white), 700);
    EXPECT_EQ(count(img, QRect(35, 2294, 700, 1), silver), 700);
    // Right edge at 10 + 794, and 30 pixels further left when scrolled right by 30.
    EXPECT_EQ(count(img, QRect(804, 20, 1, 1000), silver), 1000);
    doc.view().hScrollPos = 30;
    img = paint();
    EXPECT_EQ(count(img, QRect(774, 20, 1, 1000), silver), 1000);
    EXPECT_EQ(count(img, QRect(804, 20, 1, 1000), silver), 0);
    doc.view().vScrollPos = 100;
    img = paint();
    EXPECT_EQ(count(img, QRect(35, 1052, 700, 1), silver), 700);
}

TEST_F(Paint, NumbersGridGuidesAndShadow) {
    TpaintOptions o;
    o.grid = true;
    QImage img = paint({900, 1200}, o);
    const QRgb blue = qRgb(0, 0, 255);
    EXPECT_EQ(img.pixel(10 + 48, 10 + 24), blue);   // grid dots every quarter inch
    EXPECT_EQ(img.pixel(10 + 49, 10 + 24), white);
    EXPECT_EQ(img.pixel(10 + 48, 10), silver);      // not on the edge itself (i, j >= 1)
    EXPECT_GT(count(img, QRect(814, 20, 30, 20), [](QRgb p) { return p != white; }), 5);  // "1" at the top
    EXPECT_GT(count(img, QRect(814, 571, 30, 20), [](QRgb p) { return p != white; }), 5);  // and half-way
    // Left margin guide, dotted, in 0xF0F0B0 (Windows order) at 0.25 in.
    EXPECT_GT(count(img, QRect(34, 20, 1, 100), qRgb(0xB0, 0xF0, 0xF0)), 30);
    EXPECT_GT(count(img, QRect(34, 20, 1, 100), white), 30);
    EXPECT_EQ(count(img, QRect(806, 30, 2, 100), qRgb(200, 200, 200)), 200);  // shadow, 4 px wide
    o.pageNumbers = false;
    o.grid = false;
    img = paint({900, 1200}, o);
    EXPECT_EQ(count(img, QRect(814, 20, 30, 20), white), 600);
    EXPECT_EQ(img.pixel(10 + 48, 10 + 24), white);
}

TEST_F(Paint, HiddenAndDraggedColumnsAreNotDrawn) {
    const int i = column(100, 100, u"ab ab");
    doc.divAt(i).dbackGround_Color = 0x00FF00;
    const QRect area(100, 100, 200, 16);
    const QRgb green = qRgb(0, 255, 0);
    EXPECT_GT(count(paint(), area, green), 2000);
    EXPECT_GT(count(paint(), area, dark), 10);
    doc.divAt(i).visibility = visibility_hidden;
    EXPECT_EQ(count(paint(), area, green), 0);
    doc.divAt(i).visibility = visibility_visible;
    doc.divAt(i).down = true;
    EXPECT_EQ(count(paint(), area, green), 0);
    EXPECT_EQ(count(paint(), area, dark), 0);
}

// The selection is drawn over the column's background, which stays where nothing is selected.
TEST_F(Paint, SelectionShowsALineBreakAsABarOverTheBackground) {
    const int i = column(100, 100, u"ab\rab");
    TDIV& d = doc.divAt(i);
    d.dbackGround_Color = 0x00FF00;
    const QRgb green = qRgb(0, 255, 0);
    doc.focusedDiv = i;
    d.selectionRange = 3;  // "ab" and the line break
    const QImage img = paint();
    // The desktop's selection colour.
    const QRgb grey = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight).rgb();
    ASSERT_NE(grey, white);
    EXPECT_GT(count(img, QRect(100, 100, 200, 30), green), 3500);
    // Letters 7 px wide: the break starts at 14 and is 3 px wide, not a 50-inch band.
    const int row = 100 + 5;
    EXPECT_EQ(img.pixel(100 + 14, row), grey);
    EXPECT_EQ(img.pixel(100 + 16, row), grey);
    EXPECT_EQ(img.pixel(100 + 17, row), green);
    EXPECT_EQ(count(img, QRect(100 + 17, 98, 180, 16), grey), 0);
    EXPECT_GT(count(img, QRect(100, 98, 14, 16), grey), 100);  // behind "ab"
    EXPECT_EQ(count(img, QRect(100, 116, 200, 14), grey), 0);  // second line not selected
    d.selectionRange = 0;
    EXPECT_GT(count(paint(), QRect(100, 100, 200, 30), green), 4000);
}

TEST_F(Paint, TextColumnBordersSitInsideTheirBox) {
    const int i = column(100, 100, u"ab");
    TDIV& d = doc.divAt(i);
    d.dborder_Top = {{2, ut_px}, bsSolid, 0x0000FF};
    d.dborder_Left = {{2, ut_px}, bsSolid, 0x0000FF};
    const QRgb red = qRgb(255, 0, 0);
    const QImage img = paint();
    EXPECT_EQ(count(img, QRect(110, 100, 150, 2), red), 300);  // rows 100 and 101
    EXPECT_EQ(count(img, QRect(110, 99, 150, 1), red), 0);
    EXPECT_EQ(count(img, QRect(110, 102, 150, 1), red), 0);
    EXPECT_EQ(count(img, QRect(100, 104, 2, 8), red), 16);
    EXPECT_EQ(count(img, QRect(102, 104, 1, 8), red), 0);
}

TEST_F(Paint, TextAsTextNeedsNoWorkImageAndKeepsBackgroundAndBordersInPlace) {
    const int i = column(100, 100, u"ab\rab ab");
    TDIV& d = doc.divAt(i);
    d.dbackGround_Color = 0x00FF00;
    d.dborder_Right = {{2, ut_px}, bsSolid, 0x0000FF};
    d.dborder_Bottom = {{2, ut_px}, bsSolid, 0x0000FF};
    const QRgb green = qRgb(0, 255, 0), red = qRgb(255, 0, 0);
    TpaintOptions vector;
    vector.vectorText = true;
    const QImage asText = paint({900, 1200}, vector);
    EXPECT_TRUE(d.xbmp.isNull());  // nothing rendered that is not drawn
    EXPECT_GT(count(asText, QRect(100, 100, 200, 30), dark), 20);
    // Drawn from its work image the column covers the same pixels.
    layouts.clear();
    const QImage asImage = paint({900, 1200});
    ASSERT_FALSE(d.xbmp.isNull());
    const QRect box(90, 90, 240, 80);
    EXPECT_GT(count(asImage, box, green), 4000);
    // The background is the same; only the letters on it differ a little, drawn as text at the
    // layout's unrounded positions and exact sizes, in the image on whole pixels.
    EXPECT_NEAR(count(asText, box, green), count(asImage, box, green), 40);
    EXPECT_GT(count(asImage, box, red), 300);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ASSERT_EQ(asText.pixel(x, y) == red, asImage.pixel(x, y) == red) << x << "," << y;
}

// Printing page after page frees the layouts of columns already printed: a retired column
// still reaches as far down for clipping, and paints the same when asked again.
TEST_F(Paint, ARetiredColumnKeepsItsReachAndPaintsTheSame) {
    const int i = column(100, 100, u"ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab", 60);
    TpaintOptions vector;
    vector.vectorText = true;
    const QImage before = paint({900, 1200}, vector);
    const QRect area = columnArea(doc, layouts, i);
    ASSERT_GT(area.height(), 60);  // several lines
    ASSERT_TRUE(layouts.holds(i));
    layouts.retire(doc, i);
    EXPECT_FALSE(layouts.holds(i));
    EXPECT_EQ(columnArea(doc, layouts, i), area);
    EXPECT_FALSE(layouts.holds(i));  // the reach needed no new layout
    EXPECT_TRUE(inClip(doc, layouts, TZorderElement(i, ZO_DIV), QRect(0, area.bottom() - 2, 900, 10)));
    EXPECT_FALSE(inClip(doc, layouts, TZorderElement(i, ZO_DIV), QRect(0, area.bottom() + 2, 900, 10)));
    EXPECT_EQ(paint({900, 1200}, vector), before);
    EXPECT_TRUE(layouts.holds(i));
}

class Graphic : public Paint {
protected:
    QImage img{300, 300, QImage::Format_RGB32};

    QImage draw(const TSVG& g) {
        const int ni = doc.addGraphic(g);
        img.fill(Qt::white);
        QPainter p(&img);
        drawsvg(p, doc, ni);
        return img;
    }
};

TEST_F(Graphic, ThreePointShapeDrawsTwoSegmentsAndFillsTheTriangle) {
    TSVG g;
    g.element = TSOT_SHAPE;
    g.stroke = 0;
    g.stroke_width = {2, ut_px};  // centred on the points' pixel edges: two whole pixels
    g.polydrawlist = {point(50, 50), point(250, 50), point(250, 250)};
    draw(g);
    EXPECT_EQ(img.pixel(150, 49), qRgb(0, 0, 0));   // first segment
    EXPECT_EQ(img.pixel(150, 50), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(249, 150), qRgb(0, 0, 0));  // second
    EXPECT_EQ(img.pixel(250, 150), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(150, 150), white);          // not closed back
    EXPECT_EQ(img.pixel(200, 100), white);
    g.fill = 0xFF0000;
    draw(g);
    EXPECT_EQ(img.pixel(200, 100), qRgb(0, 0, 255));  // inside the triangle
    EXPECT_EQ(img.pixel(100, 200), white);            // outside
}

TEST_F(Graphic, ArrowWithoutStrokeIsFilledButNotOutlined) {
    TSVG g;
    g.element = TSOT_ARROW;
    g.arrowfromPoint = point(100, 50);
    g.arrowtoPoint = point(100, 250);
    g.arrowWidth = {20, ut_px};
    g.stroke_width = {3, ut_px};
    g.fill = 0x0000FF;
    g.stroke = 0xFF0000;
    draw(g);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    EXPECT_EQ(img.pixel(100, 150), red);
    EXPECT_GT(count(img, img.rect(), blue), 300);
    g.stroke = clNone;
    draw(g);
    EXPECT_EQ(img.pixel(100, 150), red);
    // Edges are red blended into white, nothing else.
    EXPECT_EQ(count(img, img.rect(), [&](QRgb p) { return qRed(p) != 255 || qGreen(p) != qBlue(p); }), 0);
    EXPECT_GT(count(img, QRect(85, 225, 30, 20), red), 200);  // the head, 40 px wide at its base
}

TEST_F(Graphic, CaptionRotatedAFourthEndsAtItsOriginRunningUpwards) {
    TSVG g;
    g.element = TSOT_TEXT;
    g.textorigin = point(150, 100);
    g.fill = 0;
    g.rotation = 90;
    g.Anchor = AT_End;
    g.labelText = "Hello";
    g.textFontCSS = TCStyle::createfromString("font:20pt 'Arial';");
    QFont f("Arial");
    f.setPixelSize(27);  // 20 pt at 96 dpi
    const int tw = QFontMetrics(f).horizontalAdvance("Hello");
    draw(g);
    int top = 300, bottom = -1, left = 300, right = -1;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            if (dark(img.pixel(x, y))) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    // Drawn from (150, 100 + tw) upwards: ink between the origin and tw below it, left of the baseline.
    EXPECT_GE(top, 98);
    EXPECT_LE(top, 104);
    EXPECT_LE(bottom, 100 + tw + 1);
    EXPECT_GE(bottom, 100 + tw - 6);
    EXPECT_LE(right, 151);
    EXPECT_GE(left, 150 - 27);
    // The capital H comes first, at the bottom: its stem is a long vertical run... on its side.
    EXPECT_GT(count(img, QRect(left, 100 + tw - 4, right - left + 1, 4), dark), 15);
}

TEST_F(Graphic, PolylinesOfMoreThan131PointsAreNotDrawn) {
    TSVG g;
    g.element = TSOT_SHAPE;
    g.stroke = 0;
    for (int k = 0; k < 132; ++k) g.polydrawlist.push_back(point(10 + k, 100));
    draw(g);
    EXPECT_EQ(count(img, img.rect(), dark), 0);
    g.polydrawlist.pop_back();
    draw(g);
    EXPECT_GT(count(img, img.rect(), dark), 100);
}

// A graphic whose point is deleted, or whose point index names no column, paints nothing
// and has no area; bringing the point back draws it again.
TEST_F(Graphic, NothingOnAPointThatIsGone) {
    const int a = point(40, 40), b = point(200, 200), c = point(40, 200), d = point(200, 40);
    std::vector<TSVG> kinds(8);
    kinds[0].element = TSOT_LINE, kinds[0].fromPoint = a, kinds[0].toPoint = b;
    kinds[1].element = TSOT_CIRCLE, kinds[1].center = b, kinds[1].radius = {30, ut_px};
    kinds[2].element = TSOT_RECTANGLE, kinds[2].topleft = a, kinds[2].bottomRight = b;
    kinds[3].element = TSOT_ROUNDRECTANGLE, kinds[3].rrtopleft = a, kinds[3].rrbottomRight = b;
    kinds[3].rrcorner = {10, ut_px};
    kinds[4].element = TSOT_POLYLINE, kinds[4].polydrawlist = {a, c, d, b};
    kinds[5].element = TSOT_SHAPE, kinds[5].polydrawlist = {a, c, b};
    kinds[6].element = TSOT_ARROW, kinds[6].arrowfromPoint = a, kinds[6].arrowtoPoint = b;
    kinds[6].arrowWidth = {10, ut_px}, kinds[6].fill = 0;
    kinds[7].element = TSOT_TEXT, kinds[7].textorigin = b, kinds[7].fill = 0, kinds[7].labelText = "Gone";
    kinds[7].textFontCSS = TCStyle::createfromString("font:20pt 'Arial';");
    for (TSVG& g : kinds) {
        SCOPED_TRACE(g.element);
        g.stroke = 0;
        g.stroke_width = {3, ut_px};
        draw(g);
        ASSERT_GT(count(img, img.rect(), dark), 20);
        doc.divs[size_t(b)].visibility = visibility_deleted;
        draw(g);
        EXPECT_EQ(count(img, img.rect(), dark), 0);
        EXPECT_TRUE(graphicArea(doc, int(doc.svgs.size()) - 1).isEmpty());
        doc.divs[size_t(b)].visibility = visibility_visible;
        std::vector<int32_t*> refs = {&g.toPoint, &g.center, &g.bottomRight, &g.rrbottomRight, &g.arrowtoPoint,
                                      &g.textorigin};
        for (int32_t* r : refs)
            if (*r == b) *r = int32_t(doc.divs.size());
        if (!g.polydrawlist.empty()) g.polydrawlist.back() = -1;
        draw(g);
        EXPECT_EQ(count(img, img.rect(), dark), 0);
    }
}

// Every kind of graphic paints only inside graphicArea, and one whose area misses the
// area to paint is left out while one that meets it is drawn whole.
TEST_F(Graphic, PaintsInsideItsAreaAndIsSkippedOutsideTheAreaToPaint) {
    struct Tcase {
        const char* name;
        std::function<void(TSVG&)> make;
    };
    const std::vector<Tcase> cases = {
        {"dashed line", [&](TSVG& g) {
             g.element = TSOT_LINE, g.fromPoint = point(40, 60), g.toPoint = point(200, 90), g.dashStyle = 1;
             g.stroke_width = {5, ut_px};
         }},
        {"circle", [&](TSVG& g) { g.element = TSOT_CIRCLE, g.center = point(150, 150), g.radius = {40, ut_px}; }},
        {"filled rectangle", [&](TSVG& g) {
             g.element = TSOT_RECTANGLE, g.topleft = point(60, 70), g.bottomRight = point(180, 120), g.fill = 0xFF;
         }},
        {"rounded rectangle", [&](TSVG& g) {
             g.element = TSOT_ROUNDRECTANGLE, g.rrtopleft = point(60, 70), g.rrbottomRight = point(180, 220);
             g.rrcorner = {20, ut_px}, g.stroke_width = {4, ut_px};
         }},
        {"curve", [&](TSVG& g) {
             g.element = TSOT_POLYLINE, g.stroke_width = {3, ut_px};
             g.polydrawlist = {point(50, 200), point(80, 40), point(200, 260), point(250, 60)};
         }},
        {"arrow", [&](TSVG& g) {
             g.element = TSOT_ARROW, g.arrowfromPoint = point(60, 240), g.arrowtoPoint = point(230, 80);
             g.arrowWidth = {16, ut_px}, g.fill = 0xFF00;
         }},
        {"arrow shorter than its head", [&](TSVG& g) {
             g.element = TSOT_ARROW, g.arrowfromPoint = point(150, 150), g.arrowtoPoint = point(140, 160);
             g.arrowWidth = {30, ut_px}, g.stroke_width = {3, ut_px};
         }},
        {"caption turned", [&](TSVG& g) {
             g.element = TSOT_TEXT, g.textorigin = point(150, 150), g.fill = 0, g.rotation = 135;
             g.Anchor = AT_Middle, g.labelText = "Wide WWW";
             g.textFontCSS = TCStyle::createfromString("font:bold 16pt 'Arial';");
         }},
    };
    for (const Tcase& c : cases) {
        SCOPED_TRACE(c.name);
        TSVG g;
        g.stroke = 0;
        c.make(g);
        const int ni = doc.addGraphic(g);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            drawsvg(p, doc, ni);
        }
        const QRectF area = graphicArea(doc, ni);
        QRect ink;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != white) ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(area.contains(QRectF(ink))) << "ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                                << ink.height();
        // The painter is not clipped: what it draws at all shows whole.
        TpaintOptions o;
        o.guides = o.pageNumbers = false;
        o.clip = QRect(int(area.right()) + 2, 0, 20, 300);
        EXPECT_EQ(count(paint({300, 300}, o), ink, white), ink.width() * ink.height());
        o.clip = QRect(ink.center(), QSize(1, 1));
        EXPECT_LT(count(paint({300, 300}, o), ink, white), ink.width() * ink.height());
        doc.svgs[size_t(ni)].visibility = visibility_hidden;
        EXPECT_TRUE(graphicArea(doc, ni).isEmpty());
    }
}

TEST(RenderPage, ThePageAloneAtItsSizeAndOutOfRangePagesAreNull) {
    TDocument doc;
    doc.newDocument();
    doc.paper.width = {4, ut_inch};
    doc.paper.height = {3, ut_inch};
    doc.pages = 2;
    const int i = doc.newColumn(96, 1 * 308 + 96);  // page 2, one inch in
    addLetter(doc, lmAppend, i, u'H', "Arial", {}, 20, 0, 0);
    EXPECT_EQ(count(renderPage(doc, 1), QRect(0, 0, 384, 288), dark), 0);
    EXPECT_TRUE(doc.divAt(i).xbmp.isNull());  // a column off the page is not rendered
    const QImage img = renderPage(doc, 2);
    ASSERT_EQ(img.size(), QSize(384, 288));
    EXPECT_EQ(count(img, QRect(1, 0, 22, 1), silver), 22);  // its top edge, between the margin guides
    EXPECT_EQ(count(img, QRect(25, 0, 335, 1), silver), 335);
    EXPECT_GT(count(img, QRect(96, 96 + 10, 30, 30), dark), 20);
    EXPECT_EQ(count(img, QRect(0, 0, 90, 288), dark), 0);
    EXPECT_TRUE(renderPage(doc, 3).isNull());
    EXPECT_TRUE(renderPage(doc, 0).isNull());
    EXPECT_EQ(doc.view().vScrollPos, 0);  // the view is left as it was
}

}  // namespace

namespace {

TEST(PagePNG, DecodesToTheSamePixels) {
    QImage page(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) page.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) % 256));
    const std::string png = pagePNG(page);
    QImage back;
    ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), page);
    EXPECT_TRUE(pagePNG(QImage()).empty());
}

}  // namespace
