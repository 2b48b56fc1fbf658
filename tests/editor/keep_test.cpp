// A round trip keeps every text the model can hold; content it cannot hold is
// named with its locus instead of vanishing.
#include "format_fixture.h"

namespace {

using Keep = FormatTest;

// Every case's column shares this style, so each one sits at the same place and width on the page
// and only its inner markup differs.
const std::string colStyle = "width: 3.000in; position:absolute; top: 1.00in; left: 1.00in;";

std::string paragraphOf(const std::string& inner) {
    return "<div style=\"text-align: left;\" class=\"PARAGRAPH\">" + inner + "</div>";
}

// The four-space indent and trailing CRLF put the column on a line of its own, so loci found by
// line and column count from a known layout.
std::string columnOf(const std::string& inner) {
    return "    <div style=\"" + colStyle + "\" class=\"COLUMN\" id=\"C\">" + inner + "</div>\r\n";
}

// Zero-width letters are skipped and line breaks shown as '|'. Expected strings such as u"one|QR
// code" therefore count the break between the paragraph and the loose anchor as one letter.
std::u16string textOf(const TDIV& d) {
    std::u16string s;
    for (const Tletter& l : d.content)
        if (l.letter != zeroWidthSpace) s += l.isLineBreak() ? u'|' : l.letter;
    return s;
}

// One expected letter, found by its index among the letters textOf shows. Features holds bits
// shifted by TfontFeature values. A red span is checked as colour 0x0000FF. Tagged compares
// against tagNumber being nonzero.
struct Letter {
    size_t at;
    const char* face;
    int pointSize;
    uint8_t features;  // bits of TfontFeature
    TColor colour;
    bool tagged;
};

TEST_F(Keep, TextTheModelCanHoldSurvivesTwoRoundTrips) {
    constexpr uint8_t bold = 1 << ffBold, italic = 1 << ffItalic, underline = 1 << ffUnderline;
    struct Case {
        std::string column;
        std::u16string letters;
        std::vector<Letter> checks;
    } cases[] = {
        {columnOf(paragraphOf(run("a<span style=\"color:red\">b</span>c"))), u"abc",
         {{0, "Arial", 12, 0, 0, 0}, {1, "Arial", 12, 0, 0x0000FF, 0}, {2, "Arial", 12, 0, 0, 0}}},
        {columnOf(paragraphOf(run("a<span style=\"font: italic 9pt 'Courier New'\">b<b>c</b></span>"))), u"abc",
         {{1, "Courier New", 9, italic, 0, 0}, {2, "Courier New", 9, italic | bold, 0, 0}}},
        {columnOf(paragraphOf(run("<b>x</b><strong>y</strong><em>z</em><i>w</i><u>v</u>"))), u"xyzwv",
         {{0, "Arial", 12, bold, 0, 0}, {1, "Arial", 12, bold, 0, 0}, {2, "Arial", 12, italic, 0, 0},
          {3, "Arial", 12, italic, 0, 0}, {4, "Arial", 12, underline, 0, 0}}},
        {columnOf(paragraphOf("bare " + run("run") + " tail")), u"bare run tail",
         {{0, "Times New Roman", 12, 0, 0, 0}, {5, "Arial", 12, 0, 0, 0}, {9, "Times New Roman", 12, 0, 0, 0}}},
        {columnOf(paragraphOf(run("<a data-lmfield=\"F\">in <em>it</em></a>"))), u"in it",
         {{0, "Arial", 12, 0, 0, 1}, {3, "Arial", 12, italic, 0, 1}}},
        {columnOf(paragraphOf(run("one")) + "<a data-lmfield=\"qrcode\" >QR code</a>"), u"one|QR code",
         {{4, "Times New Roman", 12, 0, 0, 1}}},
        {columnOf("loose <b>text</b>" + paragraphOf(run("then"))), u"loose text|then",
         {{6, "Times New Roman", 12, bold, 0, 0}}},
    };
    // Each case must read with no message and nothing reported as not kept. Each round checks the
    // document and then passes its saved text through message, so the second round checks what a
    // first save gave back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        ASSERT_EQ(message(document(page(c.column))), "");
        EXPECT_EQ(doc.notKept, "");
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(doc.divs.size(), 1u);
            EXPECT_EQ(textOf(doc.divs[0]), c.letters) << round;
            // This is built with the same filter as textOf, so an index in checks points at the
            // same letter as in c.letters, '|' breaks included.
            std::vector<const Tletter*> shown;  // as textOf counts them
            for (const Tletter& t : doc.divs[0].content)
                if (t.letter != zeroWidthSpace) shown.push_back(&t);
            for (const Letter& l : c.checks) {
                // at() throws if a check's index runs past the letters shown.
                const Tletter& t = *shown.at(l.at);
                EXPECT_EQ(t.face, l.face) << l.at;
                EXPECT_EQ(t.pointSize, l.pointSize) << l.at;
                EXPECT_EQ(t.features.bits, l.features) << l.at;
                EXPECT_EQ(t.fontcolor, l.colour) << l.at;
                EXPECT_EQ(t.tagNumber != 0, l.tagged) << l.at << " round " << round;
            }
            ASSERT_EQ(message(savetomemory(doc)), "");
        }
        // Two saves in a row must give the same bytes, so saving alone does not change the
        // document.
        const std::string once = savetomemory(doc);
        ASSERT_EQ(message(once), "");
        EXPECT_EQ(savetomemory(doc), once);
    }
}

TEST_F(Keep, ContentBeyondTheModelIsNamedWithItsLocus) {
    struct Case {
        std::string column;
        std::string quoted;  // the element named
    } cases[] = {
        {columnOf(paragraphOf(run("a<img src=\"x.png\"/>b"))), "<img src=\"x.png\"/>"},
        {columnOf(paragraphOf(run("a<sup>2</sup>"))), "<sup>"},
        {columnOf("<div>lost words</div>" + paragraphOf(run("kept"))), "<div>"},
        {columnOf(paragraphOf("<table><tr><td>cell</td></tr></table>")), "<table>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const std::string text = document(page(c.column));
        ASSERT_EQ(message(text), "");
        // The locus is the element's closing bracket.
        const size_t gt = text.find('>', text.find(c.quoted));
        // With a newline at offset 50 and the bracket at 60, the expected text says Column 11.
        const int line = int(std::count(text.begin(), text.begin() + long(gt), '\n')) + 1;
        const int column = int(gt - text.rfind('\n', gt)) + 1;
        // Quotes longer than 15 letters are cut. For example, "<img src=\"x.png\"/>" (18 letters)
        // becomes "<img src=\"x.png" followed by "...".
        std::string quote = c.quoted.substr(0, 15);
        if (c.quoted.size() > 15) quote += "...";
        EXPECT_EQ(doc.notKept, "Content not kept at Line: " + std::to_string(line) + " Column: " + std::to_string(column) +
                                   " '" + quote + "'");
    }
    // Empty elements lose nothing.
    ASSERT_EQ(message(document(page(columnOf("<p></p>" + paragraphOf(run("a<span></span>b<sup></sup>")))))), "");
    // Unlike <sup>2</sup> above, an empty <p>, <span> or <sup> holds no text, so nothing is
    // reported.
    EXPECT_EQ(doc.notKept, "");
}

TEST_F(Keep, DeepPhrasesKeepTheirText) {
    std::string deep;
    for (int k = 0; k < 20000; ++k) deep += "<b>";
    deep += "x";
    for (int k = 0; k < 20000; ++k) deep += "</b>";
    ASSERT_EQ(message(document(page(columnOf(paragraphOf(run("a" + deep + "b")))))), "");
    EXPECT_EQ(textOf(doc.divs.at(0)), u"axb");
    // content[1] is x only while no zero-width letter precedes it in the raw content.
    EXPECT_TRUE(doc.divs[0].content[1].features.has(ffBold));
}

}  // namespace
