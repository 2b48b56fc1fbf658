// Documents are objects: two live side by side, each with its own paper, view
// and layout; reading lays out without drawing.
#include <QFont>

#include "format_fixture.h"
#include "uhtml5metrics.h"
#include "utextlayout.h"

namespace {

using Documents = FormatTest;

// A document whose page is 5in × 7.5in instead of A4.
std::string smallPaper(const std::string& body) {
    std::string head = FormatTest::prologue();
    head.replace(head.find("width:8.267in;"), 14, "width:5.000in;");
    head.replace(head.find("height:11.690in;"), 16, "height:7.500in;");
    return FormatTest::document(body, head);
}

int readInto(TDocument& d, const std::string& text) {
    d.newDocument();
    d.filename = testFolder() + "/doc.html";
    const int r = readDocument(d, d.filename, &text);
    d.pages = r - 1 < 1 ? 1 : r - 1;
    return r;
}

TEST_F(Documents, TwoAreReadLaidOutAndWrittenSideBySide) {
    const std::string wide = document(page(column(run("alpha beta"), "width: 3.000in; position:absolute; top: 1.00in; left: 1.00in;")) +
                                      page(column(run("second")), 2));
    const std::string narrow = smallPaper(page(column(run("alpha beta"), "width: 0.500in; position:absolute; top: 2.00in; left: 0.50in;")));
    TDocument a, b;
    ASSERT_EQ(readInto(a, wide), 3);
    ASSERT_EQ(readInto(b, narrow), 2);
    TcolumnLayout la, lb;
    la.layout(a, 0);
    lb.layout(b, 0);
    la.justify();
    lb.justify();
    EXPECT_EQ(la.lineCount(), 0);  // one line in 3 inches
    EXPECT_EQ(lb.lineCount(), 1);  // two in half an inch
    EXPECT_EQ(a.paper.height.v, 11.69);
    EXPECT_EQ(b.paper.height.v, 7.5);
    EXPECT_EQ(a.divs[1].xhomePage, 2);
    const std::string outA = savetomemory(a), outB = savetomemory(b);
    EXPECT_NE(outA.find("top: 1.00in; left: 1.00in;\" class=\"COLUMN\" id=\"PAGE1COLUMN1\""), std::string::npos);
    EXPECT_NE(outA.find("top: 1.00in; left: 1.00in;\" class=\"COLUMN\" id=\"PAGE2COLUMN1\""), std::string::npos);
    EXPECT_NE(outB.find("width:5.000in;\r\n      height:7.500in;"), std::string::npos);
    EXPECT_NE(outB.find("top: 2.00in; left: 0.50in;"), std::string::npos);
    // Each resaves to its own bytes while the other is alive.
    TDocument a2, b2;
    readInto(b2, outB);
    readInto(a2, outA);
    EXPECT_EQ(savetomemory(a2), outA);
    EXPECT_EQ(savetomemory(b2), outB);
}

TEST_F(Documents, ResolutionComesFromEachDocumentsView) {
    const std::string text = document(page(column(run("ab"))));
    TView sharp;
    sharp.screenDPI = 144;
    TDocument a, b(sharp);
    readInto(a, text);
    readInto(b, text);
    const Tletter& la = a.divs[0].content[0];
    const Tletter& lb = b.divs[0].content[0];
    EXPECT_EQ(la.font->pixelSize(), 16);  // 12pt at 96 dpi
    EXPECT_EQ(lb.font->pixelSize(), 24);  // at 144 dpi
    EXPECT_EQ(la.fontMetric->ppi, 96);
    EXPECT_EQ(lb.fontMetric->ppi, 144);
    EXPECT_EQ(la.width, lb.width);  // widths are CSS units at any resolution
    EXPECT_EQ(a.divs[0].gripAbsoluteY, 96);  // top: 1in
    EXPECT_EQ(b.divs[0].gripAbsoluteY, 144);
    EXPECT_EQ(savetomemory(a), savetomemory(b));
}

TEST_F(Documents, ReadingDrawsNoWorkImageButPlacesLetters) {
    read(document(page(column(run("alpha beta gamma delta"), "width: 0.600in; position:absolute; top: 1.00in; left: 1.00in;"))));
    TDIV& c = doc.divs[0];
    EXPECT_TRUE(c.xbmp.isNull());
    EXPECT_EQ(c.content[6].line, 1);  // "beta" on the second line
    EXPECT_EQ(c.content[6].hoffs, 0);
    TcolumnLayout layout;
    const double h = layout.layout(doc, 0);
    layout.render(h);
    EXPECT_EQ(c.xbmp.width(), 58);  // 0.6 in at 96 dpi
    EXPECT_GT(c.xbmp.height(), 0);
}

}  // namespace
