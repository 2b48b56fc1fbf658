/*
 * Checks the bytes savetomemory writes for a TDocument built in the FormatTest fixture. It covers
 * the fixed page skeleton, page divs with overlay backgrounds, text columns split into paragraphs
 * and styled spans, tag anchors, SVG graphics, images and titles. Helpers build a laid-out text
 * column placed in inches, make points, and cut the output between two markers. Most tests search
 * for an exact substring, so any change to spacing or CRLF line ends in the writer shows up here.
 */
#include "format_fixture.h"
#include "utextlayout.h"

namespace {

using Writer = FormatTest;

// The full output for a document with one empty page: a BOM, CRLF line ends, page size 8.267in by
// 11.690in, and '.' as the title.
const char* const emptyDocument =
    "\xEF\xBB\xBF<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html>\r\n <head>\r\n  <title>\r\n.\r\n"
    "  </title>\r\n  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>\r\n  <style>\r\n"
    "   @page { size: 8.267in 11.690in; margin: 0 }\r\n"
    "   @media print\r\n    {\r\n     body {\r\n      margin: 0;\r\n     }\r\n     .PAGE {\r\n      page-break-after:always;\r\n     }\r\n   }\r\n"
    "   @media screen\r\n    {\r\n     .PAGE {\r\n      border: 1px solid silver;\r\n      margin: 14px;\r\n"
    "      box-shadow: 10px 10px 5px #888888;\r\n      line-height: 1.0;\r\n     }\r\n    }\r\n"
    "   line,path\r\n   {stroke-linecap:round}\r\n   @media screen,print\r\n    {\r\n     .PAGE {\r\n"
    "      width:8.267in;\r\n      height:11.690in;\r\n      position:relative;\r\n      top: 0.0in;\r\n"
    "      left: 0.0in;\r\n     }\r\n    }\r\n    *, *:before, *:after {\r\n      -moz-box-sizing: border-box;\r\n"
    "      -webkit-box-sizing: border-box;\r\n      box-sizing: border-box;\r\n    }\r\n"
    "    hr {width: 100%; height:2px; margin:0 auto; border:0 none; background-color:black;}\r\n  </style>\r\n"
    " </head>\r\n <body>\r\n  <div class=\"PAGE\" id=\"PAGE1\" >\r\n  <!-- ************ -->\r\n"
    "  </div><!-- PAGE1 -->\r\n\r\n </body>\r\n</html>\r\n";

// A text column at (left, top) inches on a page, typed in Arial 12 and laid out.
int textColumn(TDocument& doc, int page, double left, double top, std::u16string_view text, double widthIn = 3) {
    // Positions convert at 96 px per inch, and page n starts (n-1) page strides down; the width is
    // set in inches afterwards.
    const int d = doc.newColumn(int(left * 96), (page - 1) * doc.pageStride() + int(top * 96) - 10);
    doc.divs[size_t(d)].width = {widthIn, ut_inch};
    for (char16_t c : text) {
        // Each letter goes in at the cursor, which is then advanced by hand so the next letter
        // lands after it.
        addLetter(doc, lmInsert, d, c, "Arial", {}, 12, 0, 0);
        ++doc.divs[size_t(d)].divCursor.insPos;
    }
    // Layout and place must both run before saving; they give each letter the line the writer
    // breaks on.
    TcolumnLayout layout;
    layout.layout(doc, d);
    layout.place();
    return d;
}

int point(TDocument& doc, int x, int y) { return doc.makePoint(x + 10, y); }

// Returns the text from the first 'from' through the end of the first 'to' after it. A missing
// start gives a marker string, so a comparison fails with a readable message.
std::string between(const std::string& s, const std::string& from, const std::string& to) {
    const size_t a = s.find(from);
    if (a == std::string::npos) return "(missing " + from + ")";
    return s.substr(a, s.find(to, a) + to.size() - a);
}

// Saving twice gives identical bytes; the first save fills the cleared title with '.'.
TEST_F(Writer, EmptyDocumentByteForByte) {
    doc.documentTitle.clear();
    EXPECT_EQ(savetomemory(doc), emptyDocument);
    EXPECT_EQ(doc.documentTitle, ".");
    EXPECT_EQ(savetomemory(doc), emptyDocument);
}

// Overlay entry 1 shows up on PAGE2. With od_hasOverlay set, that page gets its image as a
// background plus data- attributes for the source file and page, while PAGE1 keeps the bare open
// line.
TEST_F(Writer, PageOpenLinesWithAndWithoutOverlay) {
    doc.overlays.emplace_back(2);
    doc.overlays[1].od_status = od_hasOverlay;
    doc.overlays[1].od_url = "FolantOverlays/a.pdf_012.png";
    doc.overlays[1].od_backgroundSource = "a.pdf";
    doc.overlays[1].od_backgroundPage = 12;
    const std::string out = savetomemory(doc);
    EXPECT_NE(out.find("  <div class=\"PAGE\" id=\"PAGE1\" >\r\n"), std::string::npos);
    EXPECT_NE(out.find("  <div class=\"PAGE\" id=\"PAGE2\"  style=\"background-image: url('FolantOverlays/a.pdf_012.png');\" "
                       "data-background-source=\"a.pdf\" data-background-page=\"12\" >\r\n"),
              std::string::npos);
}

// Letters 0–14 are 'Hello big world', 15 is '\r', and 'next' starts at 16. Colouring letter 6
// ('b') splits the run into three spans. The 0.9 in width wraps after 'big ', the '\r' ends
// paragraph 1 as <br/>, and the centred justification of letters from 16 on makes paragraph 2
// text-align: center.
TEST_F(Writer, TextColumnLinesParagraphsAndRuns) {
    const int d = textColumn(doc, 1, 1, 1.5, u"Hello big world\rnext", 0.9);
    doc.divs[size_t(d)].content[6].fontcolor = 0x0000FF;  // "b" of big
    for (size_t k = 16; k < doc.divs[size_t(d)].content.size(); ++k) doc.divs[size_t(d)].content[k].justification = fmCJ;
    doc.divs[size_t(d)].content[15].justification = fmLJ;
    const std::string out = savetomemory(doc);
    EXPECT_EQ(between(out, "    <div style=\"width:", "<!-- id=\"PAGE1COLUMN1\" -->\r\n\r\n"),
              "    <div style=\"width: 0.900in; position:absolute; top: 1.50in; left: 1.00in;\" class=\"COLUMN\" id=\"PAGE1COLUMN1\">\r\n"
              "      <div style=\"line-height:8px;text-align: left;\" class=\"PARAGRAPH\" id=\"PARAGRAPH1\">\r\n"
              "<span style=\"font: normal normal 12pt 'Arial';color:black;\" class=\"TEXT\" id=\"TEXT1\">Hello </span><!-- #1\r\n"
              "   --><span style=\"font: normal normal 12pt 'Arial';color:red;\" class=\"TEXT\" id=\"TEXT2\">b</span><!-- #2\r\n"
              "   --><span style=\"font: normal normal 12pt 'Arial';color:black;\" class=\"TEXT\" id=\"TEXT3\">ig \r\n"
              "world<br/></span><!-- #3\r\n"
              "   --></div><!-- PARAGRAPH1 -->\r\n"
              "      <div style=\"line-height:8px;text-align: center;\" class=\"PARAGRAPH\" id=\"PARAGRAPH2\">\r\n"
              "<span style=\"font: normal normal 12pt 'Arial';color:black;\" class=\"TEXT\" id=\"TEXT4\">next</span><!-- #4\r\n"
              "   --></div><!-- PARAGRAPH2 -->\r\n"
              "    </div><!-- id=\"PAGE1COLUMN1\" -->\r\n\r\n");
}

// A line end is written only after a space, where the browser collapses it:
// written after "well-", it would show as a space inside the word.
TEST_F(Writer, LineEndsOnlyAfterSpaces) {
    // Letters 7 and 8 are '-' and 'k' of 'well-known', so the assertion confirms the 0.5 in width
    // broke the line right after the hyphen.
    const int d = textColumn(doc, 1, 1, 1, u"so well-known a word", 0.5);
    const std::vector<Tletter>& L = doc.divs[size_t(d)].content;
    ASSERT_GT(L[8].line, L[7].line);  // the browser profile breaks after the hyphen
    const std::string text = between(savetomemory(doc), "id=\"TEXT1\">", "</span>");
    EXPECT_NE(text.find("well-known"), std::string::npos) << text;
    EXPECT_NE(text.find(" \r\n"), std::string::npos) << text;
    // Every CRLF inside the span text must follow a space.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1))
        EXPECT_EQ(text[at - 1], ' ') << text;
}

TEST_F(Writer, SpecialLettersAndLineBreaks) {
    // Letters are a,<,&,>,no-break space,'\r',b,'\r'. The first four specials become entities, and
    // the mid-text '\r' becomes <br/>.
    const int d = textColumn(doc, 1, 1, 1, u"a<&>\u00A0\rb\r");
    std::vector<Tletter>& L = doc.divs[size_t(d)].content;
    // A rule between line breaks; the break before it and the one after it are not written.
    Tletter rule = L[1];
    // The rule starts as a copy of letter 1 so its font fields are filled, then carries only ffHR;
    // descent 300 is written as height 3px and colour 0xFF0000 as blue.
    rule.letter = ruleLetter;
    rule.features = {};
    rule.features.include(ffHR);
    rule.descent = 300;
    rule.fontcolor = 0xFF0000;
    const Tletter lineBreak = L[5];
    L.push_back(rule);
    L.push_back(lineBreak);
    // Layout runs again because two letters were appended after the first layout.
    TcolumnLayout layout;
    layout.layout(doc, d);
    layout.place();
    const std::string out = savetomemory(doc);
    // The rule's run takes the colour of the letter two before it, so it stays in the run.
    EXPECT_NE(out.find("id=\"TEXT1\">a&lt;&amp;&gt;&nbsp;<br/>\r\nb\r\n<hr style=\"height: 3px; background-color:blue\"/></span><!-- #1\r\n"),
              std::string::npos)
        << out;
}

// Adjacent letters with different tagNumber values get separate spans, TAG1 and TAG2, each
// wrapping its letter in <a>. Tag n reads its name=value lines from tagTexts[n-1]: lmfield becomes
// data-lmfield, href stays as written, and the entry with a blank value writes no attribute.
TEST_F(Writer, TouchingTagsKeepTheirOwnAnchors) {
    const int d = textColumn(doc, 1, 1, 1, u"ab");
    doc.tagTexts = {"lmfield=One\nempty= \n", "href=x.html\n"};
    doc.divs[size_t(d)].content[0].tagNumber = 1;
    doc.divs[size_t(d)].content[1].tagNumber = 2;
    const std::string out = savetomemory(doc);
    EXPECT_NE(out.find("id=\"TAG1\"><a data-lmfield=\"One\" >a</a></span><!-- TAG#1\r\n   -->"
                       "<span style=\"font: normal normal 12pt 'Arial';color:black;\" class=\"TEXT\" id=\"TAG2\"><a href=\"x.html\" >b</a>"),
              std::string::npos)
        << out;
}

// One line graphic is added before the two columns and one after them. The first lands in an svg
// block of its own, and the second follows column 1. The deleted column is not written at all, so
// there is no PAGE1COLUMN2, while the hidden one keeps its yellow background and
// visibility:hidden. dashStyle 1 and 2 write '3,0,3' and '2,6'.
TEST_F(Writer, ZOrderDecidesSvgBlocksAndHiddenOrDeletedColumns) {
    const int a = point(doc, 96, 96), b = point(doc, 192, 96);
    TSVG line;
    line.fromPoint = a;
    line.toPoint = b;
    line.stroke = 0x0000FF;
    line.stroke_width = {3, ut_px};
    line.dashStyle = 1;
    doc.addGraphic(line);
    const int hidden = textColumn(doc, 1, 1, 2, u"x");
    doc.divs[size_t(hidden)].visibility = visibility_hidden;
    doc.divs[size_t(hidden)].dbackGround_Color = 0x00FFFF;
    const int gone = textColumn(doc, 1, 1, 3, u"y");
    doc.divs[size_t(gone)].visibility = visibility_deleted;
    line.dashStyle = 2;
    doc.addGraphic(line);
    const std::string out = savetomemory(doc);
    const std::string svgOpen = "    <svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" height=\"11.690in\" width=\"8.267in\"  "
                                "style=\"position:absolute; top: 0; left: 0;\">\r\n";
    EXPECT_EQ(between(out, svgOpen, "</svg>\r\n"), svgOpen + "      <g style=\"stroke:red; stroke-width:3.000px; stroke-dasharray:3,0,3;\">\r\n"
              "        <line x1=\"1.00in\" y1=\"1.00in\" x2=\"2.00in\" y2=\"1.00in\"/>\r\n      </g>\r\n    </svg>\r\n");
    EXPECT_NE(out.find("<div style=\"Background-color: yellow;Visibility:hidden;width: 3.000in;"), std::string::npos);
    EXPECT_EQ(out.find("PAGE1COLUMN2"), std::string::npos);
    EXPECT_NE(out.find("</div><!-- id=\"PAGE1COLUMN1\" -->\r\n\r\n" + svgOpen +
                       "      <g style=\"stroke:red; stroke-width:3.000px;stroke-dasharray:2,6;\">"),
              std::string::npos);
}

// The four-point polyline becomes one cubic path. Rectangle corners given as (70,80) and (10,20)
// come out as x=10 y=20 with width and height 60. The text origin (30,40) is written in inches:
// 30/96 rounds to 0.31 and 40/96 to 0.42. Rotation 30 is written as -30, and -30 as -330, both
// about that origin.
TEST_F(Writer, ShapesInPixelsAndCaptions) {
    const int p[4] = {point(doc, 10, 20), point(doc, 30, 40), point(doc, 50, 60), point(doc, 70, 80)};
    TSVG g;
    g.element = TSOT_POLYLINE;
    g.polydrawlist = {p[0], p[1], p[2], p[3]};
    doc.addGraphic(g);
    g.element = TSOT_RECTANGLE;
    g.topleft = p[3];
    g.bottomRight = p[0];
    g.fill = 0x00FF00;
    doc.addGraphic(g);
    g = TSVG();
    g.element = TSOT_TEXT;
    g.textorigin = p[1];
    g.rotation = 30;
    g.labelText = "a<b";
    g.textFontCSS = TCStyle::createfromString("font:bold 12pt 'Arial';");
    doc.addGraphic(g);
    g.rotation = -30;
    g.Anchor = AT_End;
    g.idss = "c1";
    doc.addGraphic(g);
    const std::string out = savetomemory(doc);
    EXPECT_NE(out.find("<path fill=\"none\" d=\"M10,20 C30,40 50,60 70,80 \" />\r\n"), std::string::npos);
    EXPECT_NE(out.find("<rect x=\"10\" y=\"20\" width=\"60\" height=\"60\" fill=\"lime\"/>"), std::string::npos);
    EXPECT_NE(out.find("      <text x=\"0.31in\" y=\"0.42in\" transform=\"rotate(-30,30,40)\" style=\"fill:none;stroke:none;"
                       "font:bold 12pt 'Arial';text-anchor:start;\" >\r\n        a&lt;b\r\n      </text>\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("transform=\"rotate(-330,30,40)\" style=\"fill:none;stroke:none;font:bold 12pt 'Arial';"
                       "text-anchor:end;\" id=\"c1\" >"),
              std::string::npos);
}

// A file url inside the document's folder is written relative, with its space percent-encoded and
// its name as alt. A data: url uses mime as src and the text after the comma as alt, and userId
// replaces the generated id. The '(Not found) ' prefix is dropped. Image numbers count per page,
// and page 2's text column takes COLUMN1.
TEST_F(Writer, ImageColumnIdsAndSources) {
    doc.overlays.emplace_back(2);
    doc.filename = testFolder() + "/doc.html";
    textColumn(doc, 2, 1, 1, u"x");
    const int y = doc.pageStride() + 300;
    int d = doc.newColumn(96, y);
    doc.divs[size_t(d)].url = testFolder() + "/img/a b.png";
    d = doc.newColumn(96, y);
    doc.divs[size_t(d)].url = "data:image/png;base64,Alt text";
    doc.divs[size_t(d)].mime = "data:image/png;base64,AAAA";
    doc.divs[size_t(d)].userId = "_logo";
    d = doc.newColumn(96, y);
    doc.divs[size_t(d)].url = "(Not found) " + testFolder() + "/gone.png";
    const std::string out = savetomemory(doc);
    EXPECT_NE(out.find("<div style=\" position:absolute; top: 3.23in; left: 1.00in; width: 7.000in;\" class=\"COLUMN\" id=\"PAGE2COLUMN2\">\r\n"
                       "      <img src=\"img/a%20b.png\" style=\"width:100%;height:auto;\" id=\"PAGE2IMAGE1\" class=\"IMAGE\" alt=\"a b.png\"/>\r\n"
                       "    </div>\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("id=\"_logo\">\r\n      <img src=\"data:image/png;base64,AAAA\" style=\"width:100%;height:auto;\" "
                       "id=\"PAGE2IMAGE2\" class=\"IMAGE\" alt=\"Alt text\"/>"),
              std::string::npos);
    EXPECT_NE(out.find("<img src=\"gone.png\""), std::string::npos);
}

// Paragraph and text numbers carry on from page 1, so page 2 has PARAGRAPH2 and TEXT2, while
// column ids restart at PAGE2COLUMN1. A point no graphic uses is written as a desc in its own svg
// block.
TEST_F(Writer, NumbersContinueAcrossColumnsAndPagesButIdsRestart) {
    doc.overlays.emplace_back(2);
    point(doc, 10, 10);  // a point no graphic uses is kept, and nothing else is written for it
    textColumn(doc, 1, 1, 1, u"a");
    textColumn(doc, 2, 1, 1, u"b");
    const std::string out = savetomemory(doc);
    EXPECT_NE(out.find("style=\"position:absolute; top: 0; left: 0;\">\r\n      <desc>Point at 10 10</desc>\r\n    </svg>\r\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("class=\"COLUMN\" id=\"PAGE2COLUMN1\">\r\n      <div style=\"line-height:8px;text-align: left;\" "
                       "class=\"PARAGRAPH\" id=\"PARAGRAPH2\">\r\n<span style=\"font: normal normal 12pt 'Arial';color:black;\" "
                       "class=\"TEXT\" id=\"TEXT2\">b</span>"),
              std::string::npos);
}

// The title is written UTF-8 encoded, with <, & and > escaped as entities.
TEST_F(Writer, TitlesAreUtf8AndEscaped) {
    doc.documentTitle = "Grüße <&>";
    EXPECT_NE(savetomemory(doc).find("\r\nGr\xC3\xBC\xC3\x9F" "e &lt;&amp;&gt;\r\n"), std::string::npos);
}

}  // namespace
