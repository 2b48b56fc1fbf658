// Paragraphs of a column are blocks: each starts on a line of its own, as a
// browser shows them, whether or not the file has a break between them.
#include "format_fixture.h"

namespace {

using Paragraphs = FormatTest;

std::string paragraph(const std::string& runs, const std::string& align = "left") {
    return "      <div style=\"line-height:8px;text-align: " + align + ";\" class=\"PARAGRAPH\" id=\"P\">" + runs + "</div>\r\n";
}

std::string columnOf(const std::string& paragraphs) {
    return "    <div style=\"width: 3.000in; position:absolute; top: 1.00in; left: 1.00in;\" class=\"COLUMN\" id=\"C\">\r\n" +
           paragraphs + "    </div>\r\n";
}

// Letters as text: "|" a line break, "~" the zero-width mark a <br/> leaves, "=" a rule.
std::u16string shown(const TDIV& d) {
    std::u16string s;
    for (const Tletter& l : d.content)
        s += l.isLineBreak() ? u'|' : l.letter == zeroWidthSpace ? u'~' : l.letter == ruleLetter ? u'=' : l.letter;
    return s;
}

TEST_F(Paragraphs, StartOnTheirOwnLine) {
    struct Case {
        std::vector<std::string> runs;  // one paragraph each
        std::u16string letters;
    } cases[] = {
        {{"one", "two"}, u"one|two"},
        {{"a", "b", "c"}, u"a|b|c"},
        {{"one<br/>", "two"}, u"one~|two"},
        {{"one", "<br/>two"}, u"one~|two"},
        {{"one<hr/>", "two"}, u"one|=|two"},
        {{"one", "<hr/>two"}, u"one|=|two"},
        {{"", "two"}, u"two"},
        {{"one", ""}, u"one"},
        {{"one", "", "two"}, u"one|two"},
        {{"one", "<a data-lmfield=\"F\">two</a>"}, u"one|two"},
    };
    for (const Case& c : cases) {
        std::string paragraphs;
        for (const std::string& r : c.runs) paragraphs += paragraph(run(r));
        SCOPED_TRACE(paragraphs);
        ASSERT_EQ(message(document(page(columnOf(paragraphs)))), "");
        EXPECT_EQ(shown(doc.divs.at(0)), c.letters);
    }
    // The break ends the paragraph before: its mode and font, and no tag.
    read(document(page(columnOf(paragraph(run("<a data-lmfield=\"F\">one</a>", "font: normal normal 9pt 'Arial';color:red;")) +
                                paragraph(run("two"), "right")))));
    const Tletter& br = doc.divs.at(0).content.at(3);
    EXPECT_EQ(br.pointSize, 9);
    EXPECT_EQ(br.fontcolor, 0x0000FFu);
    EXPECT_EQ(br.tagNumber, 0);
    EXPECT_EQ(br.justification, fmLJ);
    EXPECT_EQ(doc.divs[0].content.at(4).line, 1);
    EXPECT_EQ(doc.divs[0].content.at(4).justification, fmRJ);
}

// A hand-made template with one paragraph per line and no <br/>: resaved, each
// line's break closes the paragraph before (a leading <br/> would show an empty
// line), and the resaved file resaves byte for byte.
TEST_F(Paragraphs, OneParagraphPerLineResavesWithoutEmptyLines) {
    struct Case {
        std::vector<std::string> aligns;
        std::vector<std::string> written;  // each paragraph's runs as written, in order
    } cases[] = {
        {{"left", "center", "right"},
         {">one<br/></span>", ">two<br/></span>", ">three</span>"}},
        {{"center", "center", "left"},  // equal modes share one paragraph
         {">one<br/>\r\ntwo<br/></span>", ">three</span>"}},
    };
    const char* words[] = {"one", "two", "three"};
    for (const Case& c : cases) {
        std::string paragraphs;
        for (size_t k = 0; k < c.aligns.size(); ++k) paragraphs += paragraph(run(words[k]), c.aligns[k]);
        SCOPED_TRACE(paragraphs);
        ASSERT_EQ(message(document(page(columnOf(paragraphs)))), "");
        EXPECT_EQ(shown(doc.divs.at(0)), u"one|two|three");
        const std::string first = savetomemory(doc);
        EXPECT_EQ(first.find("\"><br/>"), std::string::npos) << first;
        size_t at = 0;
        for (const std::string& w : c.written) {
            at = first.find(w, at);
            ASSERT_NE(at, std::string::npos) << w << "\n" << first;
        }
        ASSERT_EQ(message(first), "");
        EXPECT_EQ(shown(doc.divs.at(0)), u"one~|two~|three");
        EXPECT_EQ(savetomemory(doc), first);
    }
}

TEST_F(Paragraphs, TableCellsToo) {
    const std::string table = "<table style=\"top: 1in; left: 1in\"><tr><td style=\"width: 2in\">" + paragraph(run("one")) +
                              paragraph(run("two"), "right") + "</td></tr></table>";
    ASSERT_EQ(message(document(page(table))), "");
    EXPECT_EQ(shown(doc.divs.at(0)), u"one|two");
}

// Justification changed line by line, as the editor does it, the break letter
// going with the line before or with the line after: the writer's output reads
// back unchanged. (The rule keeps the mode of the line before it: a change
// right before a rule does not survive a resave, with or without this reading.)
TEST_F(Paragraphs, WriterMadeJustificationChangesResaveToTheSameBytes) {
    const tFillMode modes[] = {fmRJ, fmLJ, fmCJ, fmCJ, fmFill, fmRJ, fmLJ};
    for (int breakGoesWith : {0, 1}) {
        SCOPED_TRACE(breakGoesWith);
        read(document(page(columnOf(paragraph(run("left<br/>right<br/>x<hr/>centre words that fill a line or two of "
                                                  "the column<br/>") + run("end", "font: normal bold 10pt 'Arial';color:red;"))))));
        std::vector<Tletter>& L = doc.divs.at(0).content;
        int line = 0;
        for (Tletter& l : L) {
            if (l.isLineBreak()) {
                l.justification = modes[std::min(line + breakGoesWith, 6)];
                ++line;
            } else {
                l.justification = modes[std::min(line, 6)];
            }
        }
        ++doc.divs[0].revision;
        const size_t letters = L.size();
        const std::string first = savetomemory(doc);
        ASSERT_NE(first.find("text-align: center;"), std::string::npos);
        ASSERT_EQ(message(first), "");
        EXPECT_EQ(doc.divs.at(0).content.size(), letters);
        EXPECT_EQ(savetomemory(doc), first);
    }
}

}  // namespace
