/*
 * Pins how the column layout turns letters into runs and lines: spaces collapsing, lines breaking,
 * vertical positions taken from padding and borders, alignment, tables growing, and the
 * letter-building helpers addLetter and setLetterFont with their errors. Widths and positions are
 * in hundredths of a pixel: the fixture's column is 4000 wide, an "a" is 700 and a space 400, so
 * "aa aa" takes 1400 + 400 + 1400. lineCount() is the index of the last line, so 0 means one line.
 * layout() returns the column's height and justify() sets the runs' x.
 */
#include <string>

#include "column_fixture.h"
#include "qwerror.h"
#include "uhtml5metrics.h"

namespace {

using Layout = ColumnTest;

TEST_F(Layout, SpacesCollapseToOneSpaceWidth) {
    type(u"a   b");
    relayout();
    // There are three runs: "a", one run holding all three spaces, and "b". Every space sits at
    // 700, and "b" follows one space's width later, at 1100.
    ASSERT_EQ(lay.runCount(), 3);
    EXPECT_EQ(lay.runs()[1].count, 3);
    EXPECT_EQ(lay.runs()[1].width, wSpace);
    EXPECT_EQ(letter(4).hoffs, wA + wSpace);
    for (size_t k = 1; k <= 3; ++k) EXPECT_EQ(letter(k).hoffs, wA) << k;
    EXPECT_EQ(lay.lineCount(), 0);
}

TEST_F(Layout, LeadingSpacesBelongToLineZero) {
    type(u"  a");
    relayout();
    ASSERT_EQ(lay.runCount(), 2);
    EXPECT_TRUE(lay.runs()[0].isSpace);
    EXPECT_EQ(lay.runs()[0].line, 0);
    EXPECT_EQ(letter(2).hoffs, wSpace);
    EXPECT_EQ(letter(0).hoffs, 0);
}

TEST_F(Layout, RepeatedLineBreaksMultiplyTheLineHeight) {
    for (int breaks : {1, 2, 3}) {
        SetUp();
        type(u"a" + std::u16string(size_t(breaks), u'\r') + u"b");
        const double h = relayout();
        ASSERT_EQ(lay.lineCount(), 1) << breaks;
        EXPECT_EQ(lay.lines()[0].height, lineHeight10 * breaks) << breaks;
        EXPECT_EQ(lay.lines()[1].top, lineHeight10 * breaks) << breaks;
        EXPECT_EQ(h, lineHeight10 * (breaks + 1)) << breaks;
        EXPECT_EQ(letter(size_t(breaks) + 1).line, 1);
    }
}

TEST_F(Layout, WordThatExactlyFillsTheLineStays) {
    struct Case {
        double widthPx;
        int lines;
    } cases[] = {{32, 0}, {31.99, 1}, {40, 0}};
    for (const Case& c : cases) {
        SetUp();
        col().width = {c.widthPx, ut_px};
        type(u"aa aa");  // 1400 + 400 + 1400
        relayout();
        EXPECT_EQ(lay.lineCount(), c.lines) << c.widthPx;
    }
}

TEST_F(Layout, OverWideWordLeavesAnEmptyLineZero) {
    col().width = {10, ut_px};
    type(u"aaaa");
    const double h = relayout();
    ASSERT_EQ(lay.lineCount(), 1);
    EXPECT_EQ(lay.lines()[0].height, 0);
    EXPECT_EQ(lay.lines()[0].lastWordRun, -1);
    EXPECT_EQ(lay.runs()[0].line, 1);
    EXPECT_EQ(lay.lines()[1].top, 0);
    EXPECT_EQ(h, lineHeight10);
    EXPECT_EQ(col().xheight, lineHeight10);
}

TEST_F(Layout, ColourChangeSplitsRunsButNotTheWord) {
    col().width = {30, ut_px};
    type(u"aa a");
    type(u"b", 0x0000FF);
    relayout();
    ASSERT_EQ(lay.runCount(), 4);
    EXPECT_EQ(runLine(3), 1);  // "ab" moves as one word
    EXPECT_EQ(runLine(4), 1);
    EXPECT_EQ(runX(4), wA);
}

TEST_F(Layout, LongWordInTwoFontsSplitsAtTheFontChange) {
    col().width = {30, ut_px};
    type(u"aaaa");
    type(u"bbbb", 0, 10, 0, "Times New Roman");
    relayout();
    ASSERT_EQ(lay.runCount(), 2);
    EXPECT_EQ(lay.lineCount(), 2);
    EXPECT_EQ(lay.runs()[0].line, 1);
    EXPECT_EQ(lay.runs()[1].line, 2);
    EXPECT_EQ(lay.runs()[1].x, 0);
}

TEST_F(Layout, TallestLetterSetsBaselineAndHeight) {
    type(u"a");
    type(u"A", 0, 20);
    type(u" a");
    relayout();
    THTMLmetric* m = letter(0).fontMetric;
    // As the letter keeps them: in a float.
    EXPECT_EQ(lay.lines()[0].baseline, float(m->offsetBaseCSS(20)));
    EXPECT_EQ(lay.lines()[0].height, float(m->lineheightCSS(20)));
}

TEST_F(Layout, VerticalPositionsStartInsidePaddingAndBorder) {
    col().dpadding_Top = {5, ut_px};
    col().dborder_Top.bWidth = {1, ut_px};
    col().dCellTop = {2, ut_px};
    col().dpadding_Bottom = {4, ut_px};
    col().dborder_Bottom.bWidth = {9, ut_px};  // not part of the height
    type(u"a\ra");
    const double h = lay.layout(doc, 0);
    // 5 px padding + 1 px border + 2 px cell top = 800.
    EXPECT_EQ(lay.lines()[0].top, 800);
    EXPECT_EQ(lay.lines()[1].top, 800 + lineHeight10);
    EXPECT_EQ(col().lastlinegap, lineHeight10);
    EXPECT_EQ(col().xheight, 800 + 2 * lineHeight10);
    // The returned height adds the 4 px bottom padding (400) to xheight, but not the 9 px bottom
    // border.
    EXPECT_EQ(h, 400 + 800 + 2 * lineHeight10);
}

TEST_F(Layout, EmptyColumnOrBadIndexReturnsTenPixels) {
    // 1000 is 10 px, returned for an empty column and for indices past either end.
    EXPECT_EQ(lay.layout(doc, 0), 1000);
    EXPECT_EQ(lay.layout(doc, 1), 1000);
    EXPECT_EQ(lay.layout(doc, -1), 1000);
    type(u"a b");
    lay.layout(doc, 0);
    const int32_t before = lay.runCount();
    doc.divs.emplace_back();
    EXPECT_EQ(lay.layout(doc, 1), 1000);
    // A layout of an empty column leaves the run table from the earlier layout of column 0 as it
    // was.
    EXPECT_EQ(lay.runCount(), before);
}

TEST_F(Layout, TablesGrowForLongColumns) {
    col().width = {1, ut_px};
    std::u16string text;
    for (int k = 0; k < 3000; ++k) text += u"a ";
    type(text);
    relayout();
    EXPECT_EQ(lay.runCount(), 6000);
    EXPECT_EQ(lay.lineCount(), 3000);  // an empty line 0, then one word per line
    EXPECT_EQ(letter(5998).line, 3000);
}

// Each line's word runs as (x of first word, x of last word).
struct Aligned {
    double first, last;
};

// A line may begin with a space run; the first word is then the next run.
Aligned lineWords(const TcolumnLayout& lay, int line) {
    const Tline& ln = lay.lines()[size_t(line)];
    return {lay.runs()[size_t(ln.firstRun + (lay.runs()[size_t(ln.firstRun)].isSpace ? 1 : 0))].x, lay.runs()[size_t(ln.lastWordRun)].x};
}

TEST_F(Layout, FillStretchesAllButParagraphEnds) {
    type(u"aa aa aa aa aa\raa");
    setFill(fmFill);
    relayout();
    ASSERT_EQ(lay.lineCount(), 3);
    // Lines 0 and 1 end flush at 40 px; line 2 ends its paragraph; line 3 ends the column.
    EXPECT_EQ(lineWords(lay, 0).last + 1400, 4000);
    EXPECT_EQ(lineWords(lay, 1).last + 1400, 4000);
    EXPECT_EQ(lineWords(lay, 2).first, 0);
    EXPECT_EQ(lineWords(lay, 3).first, 0);
}

TEST_F(Layout, FillLeavesSingleWordLinesLeftAligned) {
    col().dpadding_Left = {2, ut_px};
    // The inner width is 3800, so each line holds one word. Fill does not stretch them; both start
    // at the 200 left padding.
    type(u"aaaa aa");  // 2800 + 400, then 1400 does not fit 3800
    setFill(fmFill);
    relayout();
    ASSERT_EQ(lay.lineCount(), 1);
    EXPECT_EQ(lay.runs()[0].x, 200);
    EXPECT_EQ(lay.runs()[2].x, 200);
}

TEST_F(Layout, AlignmentModes) {
    struct Case {
        tFillMode mode;
        double padLeft, padRight, borderLeft;
        double x;
    } cases[] = {
        {fmLJ, 0, 0, 0, 0},
        {fmLJ, 3, 0, 2, 500},
        {fmRJ, 0, 5, 0, 4000 - 1400 - 500},
        {fmCJ, 10, 0, 0, (4000 - 1400) / 2.0},  // the whole width, padding ignored
        {fmFill, 3, 0, 0, 300},                 // the column's last line
    };
    for (const Case& c : cases) {
        SetUp();
        col().dpadding_Left = {c.padLeft, ut_px};
        col().dpadding_Right = {c.padRight, ut_px};
        col().dborder_Left.bWidth = {c.borderLeft, ut_px};
        type(u"aa");
        setFill(c.mode);
        relayout();
        EXPECT_EQ(lay.runs()[0].x, c.x) << int(c.mode);
        EXPECT_EQ(letter(1).hoffs, c.x + wA) << int(c.mode);
    }
}

TEST_F(Layout, ModeOfALineIsThatOfItsFirstLetter) {
    type(u"aa\raa");
    letter(0).justification = fmCJ;
    letter(3).justification = fmRJ;
    relayout();
    EXPECT_EQ(lay.runs()[0].x, 1300);
    EXPECT_EQ(lay.runs()[2].x, 2600);
}

TEST_F(Layout, InsertAndAppendBuildLetters) {
    col().fillMode = fmRJ;
    type(u"ac");
    col().divCursor.insPos = 1;
    // An insert returns the new letter's width, leaves insPos at 1, and takes the column's fill
    // mode as its justification.
    EXPECT_EQ(addLetter(doc, lmInsert, 0, u'b', "Arial", {}, 10, 0xFF, 3), wA);
    EXPECT_EQ(col().divCursor.insPos, 1);
    EXPECT_EQ(letter(1).letter, u'b');
    EXPECT_EQ(letter(1).tagNumber, 3);
    EXPECT_EQ(letter(1).fontcolor, 0xFFu);
    EXPECT_EQ(letter(1).justification, fmRJ);
    EXPECT_EQ(letter(1).height, lineHeight10);

    // '\n' is stored as a line break with lineBreakWidth.
    EXPECT_EQ(addLetter(doc, lmInsert, 0, u'\n', "Arial", {}, 10, 0, 0), lineBreakWidth);
    EXPECT_TRUE(letter(1).isLineBreak());
    addLetter(doc, lmAppend, 0, u'\r', "Arial", {}, 10, 0, 0);
    EXPECT_EQ(col().content.back().letter, u'\r');
    EXPECT_EQ(col().content.back().width, lineBreakWidth);

    addLetter(doc, lmInsert, 0, ruleLetter, "Arial", {}, 10, 0, 0);
    // A rule letter inserted before other letters gets zero height and descent. Appended at the
    // end, it gets a normal 10 pt line height.
    EXPECT_EQ(letter(1).descent, 0);
    EXPECT_EQ(letter(1).height, 0);
    addLetter(doc, lmAppend, 0, ruleLetter, "Arial", {}, 10, 0, 0);
    EXPECT_EQ(col().content.back().height, lineHeight10);
}

TEST_F(Layout, FailedLetterLeavesTheColumnAlone) {
    type(u"ab");
    try {
        // A 200 pt size throws before anything is inserted, so the column keeps its 2 letters.
        addLetter(doc, lmInsert, 0, u'c', "Arial", {}, 200, 0, 0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Point size range error");
    }
    EXPECT_EQ(col().content.size(), 2u);
    // Column 5, insPos 9 and letter index 2 are each past the end of their range, so each call
    // throws ERangeError.
    EXPECT_THROW(addLetter(doc, lmAppend, 5, u'c', "Arial", {}, 10, 0, 0), ERangeError);
    col().divCursor.insPos = 9;
    EXPECT_THROW(addLetter(doc, lmInsert, 0, u'c', "Arial", {}, 10, 0, 0), ERangeError);
    EXPECT_THROW(setLetterFont(doc, 0, 2, "Arial", 0, 10, {}), ERangeError);
}

TEST_F(Layout, SetLetterFontMeasuresAgain) {
    type(u"a\r", 0, 10, 4);
    addLetter(doc, lmAppend, 0, u'\r', "Arial", {}, 10, 0, 0);
    // setLetterFont clears the tag (4 becomes 0), sets the colour and measures again. The line
    // breaks keep lineBreakWidth but take the 12 pt height, 1840.
    for (int k = 0; k < 3; ++k) setLetterFont(doc, 0, k, "Arial", 0xFF00, 12, {});
    EXPECT_EQ(letter(0).width, 1139 * 1600.0 / 2048);
    EXPECT_EQ(letter(0).tagNumber, 0);
    EXPECT_EQ(letter(0).fontcolor, 0xFF00u);
    EXPECT_EQ(letter(0).height, 1840);
    EXPECT_EQ(letter(0).font, letter(0).fontMetric->getlogfont(12));
    EXPECT_EQ(letter(1).width, lineBreakWidth);
    EXPECT_EQ(letter(2).width, lineBreakWidth);
    EXPECT_EQ(letter(1).height, 1840);
}

TEST_F(Layout, FontChangeMakesTheEntryStaleAndRelayoutSeesIt) {
    type(u"aa aa");  // 3200 of 4000: one line
    lay.layout(doc, 0);
    lay.justify();
    ASSERT_EQ(lay.lineCount(), 0);
    EXPECT_TRUE(lay.current());
    // Same letter count, wider letters: 2 × 1139 × 2666 / 2048 + 400 + 1400 no longer fits.
    for (int k : {0, 1}) setLetterFont(doc, 0, k, "Arial", 0, 20, {});
    EXPECT_FALSE(lay.current());
    // justify() on a stale layout lays the column out again before placing runs.
    lay.justify();
    EXPECT_TRUE(lay.current());
    EXPECT_EQ(lay.lineCount(), 1);
    EXPECT_EQ(lay.runs()[0].width, 2 * (1139 * 2666.0 / 2048));
    col().width = {80, ut_px};  // a width change too
    EXPECT_FALSE(lay.current());
    lay.render(lay.layout(doc, 0));
    EXPECT_EQ(lay.lineCount(), 0);
    EXPECT_EQ(letter(3).line, 0);
}

TEST_F(Layout, JustifyingTwiceGivesTheSameOffsets) {
    struct Case {
        tFillMode mode;
        double x0, x2;  // first word of line 0; last word of line 0
    } cases[] = {
        {fmLJ, 300, 300 + 1800},
        {fmRJ, 600, 600 + 1800},     // 4000 - 3200 - padding right 200
        {fmCJ, 400, 400 + 1800},     // (4000 - 3200) / 2, padding ignored
        {fmFill, 300, 4000 - 200 - 1400},  // flush with the inner right edge
    };
    for (const Case& c : cases) {
        SetUp();
        col().dpadding_Left = {3, ut_px};
        col().dpadding_Right = {2, ut_px};
        type(u"aa aa aa");  // 3200 of 3500 inner width, then "aa" on line 1
        setFill(c.mode);
        lay.layout(doc, 0);
        // Each justify must start from the laid-out positions, not from those of the previous
        // justify, so three rounds must give the same x values.
        for (int round = 0; round < 3; ++round) {
            lay.justify();
            ASSERT_EQ(lay.lineCount(), 1) << int(c.mode);
            const Tline& ln = lay.lines()[0];
            EXPECT_EQ(lay.runs()[size_t(ln.firstRun)].x, c.x0) << int(c.mode) << " round " << round;
            EXPECT_EQ(lay.runs()[size_t(ln.lastWordRun)].x, c.x2) << int(c.mode) << " round " << round;
        }
    }
}

}  // namespace
