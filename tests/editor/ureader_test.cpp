/*
 * Runs whole HTML documents through the reader and checks one of two things: the first error text
 * that message() returns, or the fields that read() leaves in doc and the entries it adds to
 * notices. The inputs are built with the fixture helpers document(), page(), column() and run().
 * Element errors are compared against a locus and quotation that at() rebuilds on its own from the
 * same HTML. A change in how the reader counts lines or columns, or cuts quotations short,
 * therefore shows up here. Value cases trace lengths to pixels at 96 per inch, colours to values
 * with red in the low byte, and runs to one record per letter.
 */
#include <QBuffer>
#include <QDir>
#include <QImage>

#include "format_fixture.h"
#include "uxml.h"
#include "ustr.h"

namespace {

using Reader = FormatTest;

// " at " + locus + quotation, for the first element whose text starts with tag.
std::string at(const std::string& html, const std::string& tag) {
    // pos is the first match of tag anywhere in html, so each test's tag must first occur at the
    // element that fails; gt is the end of that start tag.
    const size_t pos = html.find(tag);
    const size_t gt = html.find('>', pos);
    const size_t lineStart = html.rfind('\n', gt);
    const size_t line = size_t(std::count(html.begin(), html.begin() + long(gt), '\n')) + 1;
    const std::string text = html.substr(pos, gt - pos + 1);
    std::string q;
    // Only the first 15 characters are quoted, with each single quote doubled; a longer tag gets
    // "..." before the closing quote.
    for (char c : text.substr(0, 15)) q += c == '\'' ? "''" : std::string(1, c);
    return " at Line: " + std::to_string(line) + " Column: " + std::to_string(gt - lineStart + 1) + " '" + q +
           (text.size() > 15 ? "...'" : "'");
}

TEST_F(Reader, FrameMessages) {
    // header supplies the two lines the reader demands before <html>. Cases without it fail an
    // earlier frame check, in the order the cases list them.
    const std::string header = "<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n";
    // The marker comment must match exactly (one extra space fails) and must be on its own second
    // line. A comment line before the doctype and an upper-case HTML in the doctype are still
    // accepted.
    struct Case {
        std::string text, message;
    } cases[] = {
        {"hello", "Not a valid Quenwick HTML5 document (no HTML tags)"},
        {"<a></a>", "Not a valid Quenwick HTML5 document"},
        {"<html></html><p></p>", "\"<!doctype html>\" missing on line 1"},
        {"<!DOCTYPE html>\r\n<!-- other -->\r\n<html></html>", "\"<!-- Quenwick Technology HTML5/CSS3 Folant -->\" missing on line 2"},
        {"<!DOCTYPE html>\r\n<!--  Quenwick Technology HTML5/CSS3 Folant -->\r\n<html></html>",
         "\"<!-- Quenwick Technology HTML5/CSS3 Folant -->\" missing on line 2"},
        {"<!doctype html><!-- x --><!-- Quenwick Technology HTML5/CSS3 Folant --><html></html>",
         "\"<!-- Quenwick Technology HTML5/CSS3 Folant -->\" missing on line 2"},
        {header + "<html><head></head><body></body></html>", "\"<title>\" element missing"},
        {header + "<html><head><title>x</title></head></html>", "\"<body>\" element missing"},
        {header + "<html><head><title>x</title></head><body></body></html>", "\"<style>\" element missing"},
        {header + "<html><head><title>x</title><style></style></head><body></body></html>", ""},
        {"<!-- before -->\r\n<!doctype HTML>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html><head><title>x</title>"
         "<style></style></head><body></body></html>",
         ""},
    };
    // message() returns "" for an accepted document, so the last two cases pass every frame check.
    for (const Case& c : cases) EXPECT_EQ(message(c.text), c.message) << c.text;
    // An empty file gives a message starting with '?' that names doc.html inside testFolder().
    EXPECT_EQ(message(""), "?File \"" + testFolder() + "/doc.html\" is empty");
}

TEST_F(Reader, MarkupErrorsAreTheTokenizersLines) {
    // </html> arrives while <body> is still open, so the tokenizer's parse() fails.
    const std::string text = "<!DOCTYPE html>\r\n<html><body></html>";
    auto x = TqwkXML::loadfromStream(text);
    ASSERT_FALSE(x->parse());
    TStringList lines;
    x->error(lines);
    std::string expected;
    // The tokenizer's error lines, joined by "\n", must come back from message() unchanged.
    for (const std::string& l : lines) expected += (expected.empty() ? "" : "\n") + l;
    EXPECT_EQ(message(text), expected);
    EXPECT_EQ(expected.substr(0, 1), "?");
}

TEST_F(Reader, ElementMessagesCarryLocusAndQuotation) {
    // p and col are a complete paragraph and a complete column, so each case that nests in them
    // fails only on its own element.
    const std::string p = "<div style=\"line-height:8px;text-align: left;\" class=\"PARAGRAPH\" id=\"P\">";
    const std::string col = "<div style=\"width: 2in; top: 1in; left: 1in;\" class=\"COLUMN\" id=\"C\">";
    struct Case {
        std::string content, tag, message;
    } cases[] = {
        {"<div class=\"COLUMN\"></div>", "<div class=\"COLUMN\"", "Style attribute missing"},
        {"<div class=\"image\" style=\"left: 1in\"></div>", "<div class=\"image\"", "Style TOP undefined"},
        {"<div class='column' style=\"top: 1in\"></div>", "<div class='column'", "Style LEFT undefined"},
        {col + "<div class=\"PARAGRAPH\"></div></div>", "<div class=\"PARAGRAPH\"", "Paragraph style not specified"},
        {col + "<div class=\"PARAGRAPH\" style=\"text-align: middle\"></div></div>", "<div class=\"PARAGRAPH\" style",
         "Paragraph style alignment not specified"},
        {col + p + "<span class=\"TEXT\">x</span></div></div>", "<span class=\"TEXT\">", "TEXT style not specified"},
        {"<svg><text style=\"font: 12pt 'Arial'\">x</text></svg>", "<text", "TRANSFORM attribute missing on TEXT CAPTION element"},
        {"<div class=\"table\" style=\"top: 1in; left: 1in\"><table><tr><td style=\"color: red\">x</td></tr></table></div>",
         "<td", "Column width undefined"},
        {"<table style=\"left: 1in\"><tr><td>x</td></tr></table>", "<table", "Table TOP position undefined"},
        {"<table style=\"top: 1in\"><tr><td>x</td></tr></table>", "<table", "Table LEFT position undefined"},
        {"<table style=\"top: 1in; left: 1in\"><tr><td style=\"width: 1in\">x</td><td>y</td></tr></table>", "<td>",
         "Table column width not defined undefined"},
    };
    for (const Case& c : cases) {
        // Each case's content is wrapped in a page and a document, and the expected text is the
        // case message followed by at()'s locus for the case tag.
        const std::string html = document(page(c.content + "\r\n"));
        EXPECT_EQ(message(html), c.message + at(html, c.tag)) << c.content;
    }
}

TEST_F(Reader, FileURLsThatNameNoLocalFileAreRefused) {
    // A file URL with a host part names no local file, so reading stops with that URL and the
    // locus of the <img>.
    const std::string html = document(page("<div class=\"COLUMN\" style=\"top: 1in; left: 1in; width: 1in\">"
                                          "<img src=\"file://server/share/a.png\" class=\"IMAGE\" alt=\"a\"/></div>\r\n"));
    EXPECT_EQ(message(html), "Could not read URL file://server/share/a.png" + at(html, "<img"));
}

TEST_F(Reader, TitlePagesAndOverlays) {
    // Only the first page carries a background image and a background source; pages 2 and 3 come
    // plain from page().
    const std::string body = "  <div class=\"PAGE\" id=\"PAGE1\" style=\"background-image: url('FolantOverlays/a.pdf_001.png');\" "
                             "data-background-source=\"a.pdf\">\r\n  </div>\r\n" +
                             page("", 2) + page("", 3);
    std::string html = document(body);
    // The title line "T" becomes ".", and documentTitle then falls back to the file name, as
    // checked below.
    html.replace(html.find("\r\nT\r\n"), 5, "\r\n.\r\n");
    EXPECT_EQ(read(html), 4);
    EXPECT_EQ(doc.documentTitle, "doc.html");
    ASSERT_EQ(doc.overlays.size(), 3u);
    // The first overlay takes its URL, page 1 and source from the PAGE div; a page without a
    // background reports no overlay.
    EXPECT_TRUE(doc.overlays[0].hasOverlay());
    EXPECT_EQ(doc.overlays[0].od_url, "FolantOverlays/a.pdf_001.png");
    EXPECT_EQ(doc.overlays[0].od_backgroundPage, 1);
    EXPECT_EQ(doc.overlays[0].od_backgroundSource, "a.pdf");
    EXPECT_FALSE(doc.overlays[1].hasOverlay());
    EXPECT_EQ(doc.overlays[2].od_originalpage, 2);
    EXPECT_EQ(read(document("")), 0);
}

TEST_F(Reader, PageSizeFromThePageRuleOnly) {
    std::string html = document(page(""));
    // Only the page rule's width and height are replaced, so any size read back must come from
    // that rule.
    html.replace(html.find("width:8.267in;"), 14, "width:5in;");
    html.replace(html.find("height:11.690in;"), 16, "height:7.5in;");
    // A rule of another class with a size, before the page rule, is not the page.
    html.replace(html.find("   @media print"), 0, "   .LABEL { width:2.5in; height:1.5in }\r\n");
    // If the reader took the first sized rule, paper would come out as 2.5 by 1.5 in instead of 5
    // by 7.5.
    read(html);
    EXPECT_EQ(doc.paper.width.v, 5);
    EXPECT_EQ(doc.paper.height.v, 7.5);
    // Paper is reset to A5 before the page without a width is read. The width then stays at A5's
    // value, while the height still comes from the rule.
    doc.paper = TPAPER("A5", ptPortrait);
    std::string noWidth = html;
    noWidth.replace(noWidth.find("width:5in;"), 10, "");
    read(noWidth);
    EXPECT_EQ(doc.paper.width.v, 5.847);
    EXPECT_EQ(doc.paper.height.v, 7.5);
    // Millimetres, as a browser reads them.
    std::string mm = html;
    // 100mm keeps its value and its mm unit, and converting it gives 100 / 25.4 ≈ 3.937 in.
    mm.replace(mm.find("width:5in;"), 10, "width:100mm;");
    read(mm);
    EXPECT_EQ(doc.paper.width.v, 100);
    EXPECT_EQ(doc.paper.width.u, ut_mm);
    EXPECT_DOUBLE_EQ(convertDimension(doc.paper.width, ut_inch), 100 / 25.4);
}

// Column positions in mm, Q and pc land where the same length in inches does.
TEST_F(Reader, ColumnPositionsInMillimetres) {
    // 50.8mm = 2in; 101.6q is 101.6 quarter-millimetres = 25.4mm = 1in; 6pc = 72pt = 1in. So top
    // and left both land at 96 px.
    read(document(page(column(run("x"), "width: 50.8mm; position:absolute; top: 101.6q; left: 6pc;"))));
    const TDIV& d = doc.divs.at(0);
    EXPECT_EQ(d.gripAbsoluteY, 96);  // 1 in at 96 dpi
    EXPECT_EQ(d.gripAbsoluteX, 96);
    EXPECT_DOUBLE_EQ(convertDimension(d.width, ut_inch), 2);
}

TEST_F(Reader, ColumnsTakeTheirStyleAndIds) {
    // The first column's padding has four values (top, right, bottom, left), so its left padding
    // is 5px; it is also hidden and has a 50% width.
    const std::string html = document(page(
        "    <div style=\"width: 50%; position:absolute; top: 1.50in; left: 0.25in; padding: 2px 3px 4px 5px; "
        "border: 2px solid red; background-color: yellow; visibility: hidden\" class=\"COLUMN\" id=\"_Total\">\r\n    </div>\r\n"
        "    <div style=\"width: 1in; top: 2in; left: 1in; height: 3in\" class=\"COLUMN\" id=\"PAGE1COLUMN1\">\r\n    </div>\r\n",
        1) + page("    <div style=\"width: 1in; top: 1in; left: 1in\" class=\"COLUMN\" id=\"x\">\r\n    </div>\r\n", 2));
    read(html);
    ASSERT_EQ(doc.divs.size(), 3u);
    const TDIV& a = doc.divs[0];
    // The id is lower-cased, while the id PAGE1COLUMN1 leaves userId empty (checked further down).
    EXPECT_EQ(a.userId, "_total");
    // 50% of the template's 8.267in page width gives 4.1335in, held in inches.
    EXPECT_DOUBLE_EQ(a.width.v, 4.1335);
    EXPECT_EQ(a.width.u, ut_inch);
    // Left 0.25in × 96 = 24 px and top 1.5in × 96 = 144 px.
    EXPECT_EQ(a.gripAbsoluteX, 24);
    EXPECT_EQ(a.gripAbsoluteY, 144);
    EXPECT_EQ(a.visibility, visibility_hidden);
    // A hidden column also clears its grip's visible flag.
    EXPECT_FALSE(a.grip.visible);
    EXPECT_EQ(a.dpadding_Left.v, 5);
    // Red becomes 0x0000FF and yellow becomes 0x00FFFF, because colours keep red in the low byte.
    EXPECT_EQ(a.dborder_Top.bColor, 0x0000FFu);
    EXPECT_EQ(a.dbackGround_Color, 0x00FFFFu);
    EXPECT_EQ(doc.divs[1].userId, "");
    EXPECT_EQ(doc.divs[1].columnHeight.v, 3);
    // A column inside page 2's block records 2 as its home page, and its Y includes that page's
    // offset.
    EXPECT_EQ(doc.divs[2].xhomePage, 2);
    EXPECT_EQ(doc.divs[2].gripAbsoluteY, 1142 + 96);
}

TEST_F(Reader, RunsGiveLettersTheirFontAndTags) {
    const std::string html = document(page(column(
        run("a<br/>b") + run("<a href=\"x.html\" data-lmfield=\"Name\" >F<br/>G</a>", "font: italic bold 9.6pt 'Times New Roman';color:#102030;text-decoration: underline;") +
            run(" ", "font: normal normal 12pt 'Arial';color:red;") + run("&lt;&amp;&gt;&nbsp;"),
        "width: 3in; top: 1in; left: 1in", "justify")));
    // Four runs: plain text with a break, a styled link, a red space, and entities.
    read(html);
    const std::vector<Tletter>& L = doc.divs[0].content;
    std::u16string text;
    // Line breaks are shown as '|' so the expected string shows where each one falls.
    for (const Tletter& l : L) text += l.isLineBreak() ? u'|' : l.letter;
    // Each <br/> becomes a U+200B letter followed by a line break, and &nbsp; becomes U+00A0.
    // Counting a, U+200B, break, b puts 'F' at index 4.
    EXPECT_EQ(text, u"a\u200B|bF\u200B|G <&>\u00A0");
    EXPECT_EQ(L[0].face, "Arial");
    // Runs without a style get Arial 12pt, and the column's "justify" alignment becomes fmFill on
    // each letter.
    EXPECT_EQ(L[0].pointSize, 12);
    EXPECT_EQ(L[0].justification, fmFill);
    const Tletter& f = L[4];
    EXPECT_EQ(f.face, "Times New Roman");
    // 9.6pt is rounded to 10.
    EXPECT_EQ(f.pointSize, 10);
    EXPECT_TRUE(f.features.has(ffBold) && f.features.has(ffItalic) && f.features.has(ffUnderline));
    // #102030 is stored as 0x302010, with the bytes reversed.
    EXPECT_EQ(f.fontcolor, 0x302010u);
    // Letters 4 to 7 (F, U+200B, break, G) all lie inside the <a>, so they carry tag 1. The tag
    // keeps href and lmfield as "key=value\n" lines, with the data- prefix dropped.
    for (size_t k = 4; k <= 7; ++k) EXPECT_EQ(L[k].tagNumber, 1) << k;
    ASSERT_EQ(doc.tagTexts.size(), 1u);
    EXPECT_EQ(doc.tagTexts[0], "href=x.html\nlmfield=Name\n");
    EXPECT_EQ(L[8].letter, u' ');
    // The red single-space run gives its letter 0x0000FF.
    EXPECT_EQ(L[8].fontcolor, 0x0000FFu);
}

TEST_F(Reader, RulesBecomeBreakRuleBreak) {
    // Each <hr> becomes break, rule letter, break, so a, hr, b, hr gives 8 letters.
    read(document(page(column(run("a<hr style=\"height: 3px; background-color:blue\"/>b<hr/>")))));
    const std::vector<Tletter>& L = doc.divs[0].content;
    ASSERT_EQ(L.size(), 8u);
    EXPECT_TRUE(L[1].isLineBreak());
    EXPECT_EQ(L[2].letter, ruleLetter);
    EXPECT_EQ(L[2].features.bits, 1 << ffHR);
    // A 3px rule gets descent 300 and a bare <hr> gets 200; blue becomes 0xFF0000, and a rule
    // without a colour gets 0.
    EXPECT_EQ(L[2].descent, 300);
    EXPECT_EQ(L[2].fontcolor, 0xFF0000u);
    EXPECT_TRUE(L[3].isLineBreak());
    EXPECT_EQ(L[6].descent, 200);
    EXPECT_EQ(L[6].fontcolor, 0u);
}

TEST_F(Reader, GraphicsShareReferencePoints) {
    const std::string html = document(page(
        "    <svg>\r\n"
        "      <g style=\"stroke:red; stroke-width:2px; stroke-dasharray:4,0,4;\"><line x1=\"1in\" y1=\"1in\" x2=\"2in\" y2=\"1in\"/>"
        "<line x1=\"96\" y1=\"96\" x2=\"97px\" y2=\"96\"/></g>\r\n"
        "      <g><line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\"/></g>\r\n"
        "      <g style=\"stroke:blue;stroke-dasharray:1,2\"><desc>Arrow from 10 20 to 30 40; width:0.1in;</desc>"
        "<path fill=\"red\" d=\"M 1 1 l 5 5 z\"/><path d=\"M10,20 C30,40 50,60 70,80 \"/><path d=\"M1,2 L3,4\"/>"
        "<rect x=\"10\" y=\"20\" width=\"30\" height=\"40\" rx=\"5px\" fill=\"none\"/><circle cx=\"1in\" cy=\"1in\" r=\"2px\"/></g>\r\n"
        "      <text x=\"1in\" y=\"1in\" transform=\"rotate(-30,96,96)\" style=\"fill:green;font:bold 14pt 'Arial';text-anchor:middle\" id=\"Cap\">\r\n"
        "        A &amp; B\r\n      </text>\r\n    </svg>\r\n"));
    read(html);
    // Nine graphics are read: the first group's two lines, the unstyled group's line, an arrow
    // made from the desc and the first path, the cubic path as a polyline, the M/L path as a
    // shape, then the rect, the circle and the text.
    ASSERT_EQ(doc.svgs.size(), 9u);
    // A group without a style is drawn by a browser, and read.
    EXPECT_EQ(doc.svgs[2].element, TSOT_LINE);
    // "1in" and a unitless 96 name the same spot, so both lines share one reference point; 97px
    // makes a new one.
    EXPECT_EQ(doc.svgs[0].fromPoint, doc.svgs[1].fromPoint);
    EXPECT_NE(doc.svgs[1].toPoint, doc.svgs[1].fromPoint);
    // Dash array "4,0,4" gives dashStyle 1 and "1,2" gives 2.
    EXPECT_EQ(doc.svgs[0].dashStyle, 1);
    EXPECT_EQ(doc.svgs[0].name, "Page1 Line 0");
    EXPECT_EQ(doc.svgs[3].element, TSOT_ARROW);
    // Arrow endpoints are indices into doc.divs, where reference points live as divs.
    EXPECT_EQ(doc.divs[size_t(doc.svgs[3].arrowfromPoint)].gripAbsoluteX, 20);
    EXPECT_EQ(doc.divs[size_t(doc.svgs[3].arrowtoPoint)].gripAbsoluteY, 50);
    EXPECT_DOUBLE_EQ(doc.svgs[3].arrowWidth.v, 0.1);
    EXPECT_EQ(doc.svgs[3].fill, 0x0000FFu);
    EXPECT_EQ(doc.svgs[4].element, TSOT_POLYLINE);
    EXPECT_EQ(doc.svgs[4].polydrawlist.size(), 4u);
    EXPECT_EQ(doc.svgs[4].dashStyle, 2);
    EXPECT_EQ(doc.svgs[5].element, TSOT_SHAPE);
    EXPECT_EQ(doc.svgs[6].element, TSOT_ROUNDRECTANGLE);
    // The rounded rectangle's corners are also indices into doc.divs.
    EXPECT_EQ(doc.divs[size_t(doc.svgs[6].rrbottomRight)].gripAbsoluteX, 50);
    // The circle's centre at 1in, 1in reuses the first line's start point.
    EXPECT_EQ(doc.svgs[7].center, doc.svgs[0].fromPoint);
    const TSVG& c = doc.svgs[8];
    EXPECT_EQ(c.element, TSOT_TEXT);
    // rotate(-30, ...) is read as a rotation of 30.
    EXPECT_EQ(c.rotation, 30);
    // Surrounding whitespace is trimmed and &amp; is decoded.
    EXPECT_EQ(c.labelText, "A & B");
    EXPECT_EQ(c.idss, "Cap");
    EXPECT_EQ(c.Anchor, AT_Middle);
    EXPECT_EQ(c.textorigin, doc.svgs[0].fromPoint);
    EXPECT_EQ(c.textFontCSS.fontName, "Arial");
    EXPECT_TRUE(c.textFontCSS.fontStyle.has(ffBold));
}

TEST_F(Reader, PathsHoldAtMost131Pairs) {
    auto pathDoc = [](int pairs) {
        std::string d;
        // Produces "0,0 1,1 ... " with pairs pairs after the M.
        for (int i = 0; i < pairs; ++i) d += std::to_string(i) + "," + std::to_string(i) + " ";
        return document(page("    <svg><g style=\"stroke:red\"><path d=\"M" + d + "\"/></g></svg>\r\n"));
    };
    // 131 pairs are read in full; 132 pairs are refused with the <path> locus.
    EXPECT_EQ(message(pathDoc(131)), "");
    EXPECT_EQ(doc.svgs[0].polydrawlist.size(), 131u);
    const std::string html = pathDoc(132);
    EXPECT_EQ(message(html), "Path with more than 131 points" + at(html, "<path"));
}

TEST_F(Reader, PicturesInlineFromFilesAndMissing) {
    // Writes a 4x2 red PNG, with a space in its name, for the relative src "img/red%20one.png" to
    // find.
    QDir().mkpath(QString::fromStdString(testFolder() + "/img"));
    QImage red(4, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(testFolder() + "/img/red one.png")));
    const std::string png = pngOf(4, 2, Qt::red).toBase64().toStdString();
    auto image = [](const std::string& src, const std::string& style = "top: 1in; left: 1in; width: 2in") {
        return "    <div class=\"COLUMN\" style=\"" + style + "\"><img src=\"" + src + "\" class=\"IMAGE\" alt=\"Red\"/></div>\r\n";
    };
    // Seven columns: an inline PNG with 0.5in padding, a file, a missing file, a broken base64
    // payload twice, the first payload again, and a different 3x5 PNG.
    read(document(page(image("data:image/png;base64," + png, "top: 1in; left: 1in; width: 2in; padding: 0.5in") +
                       image("img/red%20one.png") + image("missing.png") + image("data:image/png;base64,@@@@") +
                       image("data:image/png;base64,@@@@") + image("data:image/png;base64," + png) +
                       image("data:image/png;base64," + pngOf(3, 5, Qt::blue).toBase64().toStdString()))));
    ASSERT_EQ(doc.divs.size(), 7u);
    // An inline picture's url is the data prefix plus the alt text, and mime holds the whole src.
    EXPECT_EQ(doc.divs[0].url, "data:image/png;base64,Red");  // the alt text keeps its case
    EXPECT_EQ(doc.divs[0].mime, "data:image/png;base64," + png);
    EXPECT_EQ(doc.divs[0].xbmp.size(), QSize(4, 2));
    // A 4 px wide picture at 96 px per inch is 4/96 in wide, and scale is its inverse, 24.
    EXPECT_DOUBLE_EQ(doc.divs[0].scale, 1.0 / (4 / 96.0));
    // 2 px height × 100 × scale, plus 9600, which equals the 0.5in top and bottom padding × 96 ×
    // 100.
    EXPECT_DOUBLE_EQ(doc.divs[0].xheight, 2 * 100 * doc.divs[0].scale + 9600);
    // %20 is decoded and the path is resolved against testFolder().
    EXPECT_EQ(doc.divs[1].url, testFolder() + "/img/red one.png");
    EXPECT_EQ(doc.divs[1].xbmp.width(), 4);
    // A missing file gets "(Not found) " before its path and a 16x16 placeholder picture.
    EXPECT_EQ(doc.divs[2].url, "(Not found) " + testFolder() + "/missing.png");
    EXPECT_EQ(doc.divs[2].xbmp.size(), QSize(16, 16));
    EXPECT_TRUE(doc.divs[3].xbmp.isNull());
    // Repeated payloads give the same picture as their first use, broken or not.
    EXPECT_TRUE(doc.divs[4].xbmp.isNull());
    // A repeated payload gives the same picture and mime as its first use.
    EXPECT_EQ(doc.divs[5].xbmp, doc.divs[0].xbmp);
    EXPECT_EQ(doc.divs[5].mime, doc.divs[0].mime);
    EXPECT_EQ(doc.divs[6].xbmp.size(), QSize(3, 5));
    EXPECT_EQ(doc.divs[6].xbmp.pixel(0, 0), QColor(Qt::blue).rgb());
    // The missing file, and the broken payload once, with its place.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], "Image file \"" + testFolder() + "/missing.png\" not found");
    EXPECT_TRUE(startsWith(notices[1], "Picture cannot be read (Unsupported image format) at Line: ")) << notices[1];
    EXPECT_TRUE(endsWith(notices[1], "'<img src=\"data:...'")) << notices[1];
}

TEST_F(Reader, TableCellsBecomeColumnsPlacedByRowHeights) {
    // The cell paragraph holds x, a break and y.
    const std::string cell = "<div style=\"text-align: left\" class=\"PARAGRAPH\">" + run("x<br/>y") + "</div>";
    read(document(page("<table style=\"top: 1in; left: 2in\"><tr><td style=\"width: 1in\">" + cell +
                       "</td><td style=\"width: 2in; height: 1in\"></td></tr><tr><td>" + cell + "</td><td></td></tr></table>\r\n")));
    ASSERT_EQ(doc.divs.size(), 4u);
    // The table's left of 2in gives 192 px; the second cell starts 1in further, at 192 + 96 = 288.
    EXPECT_EQ(doc.divs[0].gripAbsoluteX, 192);
    EXPECT_EQ(doc.divs[1].gripAbsoluteX, 288);
    EXPECT_EQ(doc.divs[1].width.v, 2);
    EXPECT_EQ(doc.divs[2].gripAbsoluteY, 96 + 96);  // the first row is as tall as its 1in cell
    // A second-row cell without a width takes 2in from the first row's cell in the same column.
    EXPECT_EQ(doc.divs[3].width.v, 2);
    // x, U+200B, break, y.
    EXPECT_EQ(doc.divs[2].content.size(), 4u);
}

}  // namespace
