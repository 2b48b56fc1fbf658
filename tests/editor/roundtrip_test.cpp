// Every document the writer makes reads back and writes again byte for byte.
#include <QBuffer>
#include <QDir>
#include <QImage>

#include "format_fixture.h"

namespace {

using RoundTrip = FormatTest;

// Base64 text of a 3 by 5 blue picture from pngOf, placed inline as a data URL in the third
// source.
std::string smallPng() { return pngOf(3, 5, Qt::blue).toBase64().toStdString(); }

// Hand-written documents covering every kind of content.
std::vector<std::string> sources() {
    // The span styles of the second source's runs: one sets face, size, weight, style, colour and
    // underline, the other is monospaced.
    const std::string styled = "font: italic bold 14pt 'Times New Roman';color:#123456;text-decoration: underline;";
    const std::string mono = "font: normal normal 9pt 'Courier New';color:green;";
    std::vector<std::string> docs;
    // The first source is a single page with nothing on it.
    docs.push_back(FormatTest::document(FormatTest::page("")));
    // The second source's three columns mix entities, a no-break space, a field link holding a
    // break, styled and plain rules, three alignments, padding, a border, a hidden column and a
    // width in percent. ReadKeepsWhatTheFormatCarries reads this source by index, so its first two
    // columns must keep their place.
    docs.push_back(FormatTest::document(FormatTest::page(
        column(run("Now is the time for all good men to come to the aid of the party, &lt;&amp;&gt; and&nbsp;so on.") +
                   run(" ", mono) + run("red words", "font: normal normal 12pt 'Arial';color:red;") +
                   run("<a data-lmfield=\"Name\" href=\"x.html\" >Field value that is long enough to wrap<br/>two</a>", styled) +
                   run("a<hr style=\"height: 3px; background-color:blue\"/>b<br/><br/>c<hr/>"),
               "width: 2.500in; position:absolute; top: 1.00in; left: 1.25in; padding: 2px 4px; border: 1px solid red; "
               "background-color: #FAFAFA", "justify") +
        column(run("Right aligned text in a narrow column", mono), "width: 1in; top: 4in; left: 1in; height: 2in; visibility: hidden", "right") +
        column(run("centred"), "width: 50%; top: 5in; left: 1in; border-top: 2px dashed blue", "center"))));
    // The third source has a background picture, pictures inline, by relative path and on a
    // missing file, SVG lines, paths, rectangles, a circle and rotated text, a second svg after a
    // column, then a plain page and a page holding a table; its lines end in CRLF.
    const std::string png = smallPng();
    docs.push_back(FormatTest::document(
        "  <div class=\"PAGE\" id=\"PAGE1\" style=\"background-image: url('FolantOverlays/a.pdf_001.png');\" "
        "data-background-source=\"a.pdf\" data-background-page=\"3\" >\r\n" +
        std::string("    <div class=\"COLUMN\" style=\"top: 1in; left: 1in; width: 2in; padding: 0.1in\" id=\"_Logo\">"
                    "<img src=\"data:image/png;base64,") + png + "\" class=\"IMAGE\" alt=\"Logo\"/></div>\r\n"
        "    <div class=\"COLUMN\" style=\"top: 3in; left: 1in; width: 1in\"><img src=\"pics/b.png\" class=\"IMAGE\" alt=\"b\"/></div>\r\n"
        "    <div class=\"COLUMN\" style=\"top: 3in; left: 3in; width: 1in\"><img src=\"nowhere.png\" class=\"IMAGE\" alt=\"n\"/></div>\r\n"
        "    <svg>\r\n"
        "      <g style=\"stroke:red; stroke-width:2px; stroke-dasharray:4,0,4;\"><line x1=\"1in\" y1=\"1in\" x2=\"2in\" y2=\"1.5in\"/>"
        "<line x1=\"2in\" y1=\"1.5in\" x2=\"3in\" y2=\"1in\"/></g>\r\n"
        "      <g style=\"stroke:blue;stroke-dasharray:1,2;stroke-width:3px\"><line x1=\"1in\" y1=\"2in\" x2=\"2in\" y2=\"2in\"/></g>\r\n"
        "      <g style=\"stroke:black\"><desc>Arrow from 10 20 to 200 240; width:0.1in;</desc><path fill=\"red\" d=\"M 1 1 z\"/>"
        "<path fill=\"yellow\" d=\"M10,20 C30,40 50,60 70,80 \"/><path d=\"M1,2 L3,4 100,4\"/>"
        "<rect x=\"10\" y=\"20\" width=\"30\" height=\"40\" rx=\"5px\" fill=\"none\"/><rect x=\"50\" y=\"60\" width=\"30\" height=\"40\"/>"
        "<circle cx=\"1in\" cy=\"1in\" r=\"0.5in\" fill=\"#102030\"/></g>\r\n"
        "      <text x=\"1in\" y=\"1in\" transform=\"rotate(-30,96,96)\" style=\"fill:green;font:bold 14pt 'Arial';text-anchor:middle\" id=\"Cap\">\r\n"
        "        A &amp; B\r\n      </text>\r\n"
        "      <text transform=\"rotate(45,100,300)\" style=\"font:italic 8pt 'Courier New';text-anchor:end\">x</text>\r\n"
        "    </svg>\r\n" +
        column(run("over the graphics")) + "    <svg><g style=\"stroke:red\"><line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\"/></g></svg>\r\n"
        "  </div>\r\n" +
        FormatTest::page(column(run("second page")), 2) +
        "  <div class=\"PAGE\" id=\"PAGE3\"><table style=\"top: 1in; left: 1in\"><tr><td style=\"width: 1in\">"
        "<div style=\"text-align: left\" class=\"PARAGRAPH\">" + run("cell one") + "</div></td><td style=\"width: 2in\"></td></tr>"
        "<tr><td><div style=\"text-align: right\" class=\"PARAGRAPH\">" + run("cell three") + "</div></td></tr></table></div>\r\n"));
    return docs;
}

TEST_F(RoundTrip, WrittenDocumentsReadBackToTheSameBytes) {
    // Creates pics/b.png so the third source's relative picture resolves; nowhere.png is never
    // made, so one picture points at no file.
    QDir().mkpath(QString::fromStdString(testFolder() + "/pics"));
    QImage b(2, 2, QImage::Format_RGB32);
    b.fill(Qt::green);
    ASSERT_TRUE(b.save(QString::fromStdString(testFolder() + "/pics/b.png")));
    int n = 0;
    for (const std::string& source : sources()) {
        // The trace shows which source failed, counting from 0.
        SCOPED_TRACE(n++);
        // message must come back empty for the source before the fixture's doc is saved.
        ASSERT_EQ(message(source), "");
        // The first save may differ from the source; reading it and saving again must give the
        // same bytes, and a third save with no read in between must too.
        const std::string first = savetomemory(doc);
        ASSERT_EQ(message(first), "");
        const std::string second = savetomemory(doc);
        EXPECT_EQ(first, second);
        ASSERT_EQ(message(second), "");
        EXPECT_EQ(savetomemory(doc), second);
    }
}

TEST_F(RoundTrip, ReadKeepsWhatTheFormatCarries) {
    const std::vector<std::string> docs = sources();
    // Reads the second source, then reads its own save, so every check below holds after a full
    // write and read.
    read(docs[1]);
    read(savetomemory(doc));
    ASSERT_GE(doc.divs.size(), 3u);
    const TDIV& c = doc.divs[0];
    std::u16string text;
    // Line breaks are shown as '|' so that breaks and letters can be matched in one string.
    for (const Tletter& l : c.content) text += l.isLineBreak() ? u'|' : l.letter;
    // Entities come back decoded and &nbsp; as U+00A0, and the single monospaced space joins "on."
    // to "red words".
    EXPECT_NE(text.find(u"party, <&> and\u00A0so on. red words"), std::u16string::npos);
    EXPECT_NE(text.find(u"a|\u0090|b\u200B|\u200B|c|\u0090|"), std::u16string::npos);
    // padding: 2px 4px gives the left and right sides 4, so the left padding reads 4.
    EXPECT_EQ(c.dpadding_Left.v, 4);
    // The second column keeps its hidden state, and its 2in height reads back as 2.
    EXPECT_EQ(doc.divs[1].visibility, visibility_hidden);
    EXPECT_EQ(doc.divs[1].columnHeight.v, 2);
    EXPECT_EQ(doc.tagTexts.size(), 1u);
}

}  // namespace
