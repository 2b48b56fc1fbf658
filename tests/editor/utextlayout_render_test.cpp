/*
 * Checks what a column layout draws into the column's work image, col().xbmp: the image's size,
 * clearing to white, the colours of text, rules, marks, underlines and tags, and whether redrawing
 * only the changed rows gives the same pixels as a whole render. Each test types letters through
 * the ColumnTest fixture, calls relayout() and then reads pixels. The expected x positions come
 * from an "a" 7 px wide and a space 4 px wide in a 40 px column, so "ab" covers x 0 to 13.
 */
#include <QColor>
#include <QImage>
#include <algorithm>
#include <functional>
#include <string>

#include "column_fixture.h"

namespace {

using Render = ColumnTest;

QRgb rgb(int r, int g, int b) { return qRgb(r, g, b); }
const QRgb white = qRgb(255, 255, 255);

// QRect's right() and bottom() are its last pixels, so the inclusive loops count exactly width ×
// height pixels; QRect(15, 0, 25, h), for example, covers x 15 to 39.
int countPixels(const QImage& img, QRgb c, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += img.pixel(x, y) == c;
    return n;
}

TEST_F(Render, WorkImageFollowsWidthHeightAndDpi) {
    struct Case {
        int dpi;
        QSize size;
    } cases[] = {{96, {40, 16}}, {144, {60, 24}}};  // height: round(dpi × 1533 / 9600) + 1
    for (const Case& c : cases) {
        // SetUp() starts each case from a fresh fixture, so the letters typed for the previous dpi
        // are gone.
        SetUp();
        doc.view().screenDPI = c.dpi;
        type(u"a");
        relayout();
        EXPECT_EQ(col().xbmp.size(), c.size) << c.dpi;
    }
}

TEST_F(Render, EmptyColumnIsClearedToWhite) {
    // The image starts red and the wrong size, so the test fails unless relayout both resizes the
    // image and paints every pixel.
    col().xbmp = QImage(5, 5, QImage::Format_RGB32);
    col().xbmp.fill(Qt::red);
    relayout();
    EXPECT_EQ(col().xbmp.size(), QSize(40, 11));
    EXPECT_EQ(countPixels(col().xbmp, white, col().xbmp.rect()), 40 * 11);
}

TEST_F(Render, ImageColumnIsLeftAlone) {
    // With a url set, relayout keeps the image's 7 × 3 size even though the column has a letter.
    col().url = "picture.png";
    col().xbmp = QImage(7, 3, QImage::Format_RGB32);
    type(u"a");
    relayout();
    EXPECT_EQ(col().xbmp.size(), QSize(7, 3));
}

TEST_F(Render, TextIsDrawnInItsColour) {
    // Colours are stored with red in the low byte: 0x0000FF is red, and 0x00FFFF further down is
    // yellow.
    type(u"ab", 0x0000FF);  // red
    relayout();
    const QImage& img = col().xbmp;
    int reddish = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < 14; ++x) {
            QColor c = img.pixelColor(x, y);
            reddish += c.red() > 200 && c.green() < 120 && c.blue() < 120;
        }
    EXPECT_GT(reddish, 5);
    EXPECT_EQ(countPixels(img, white, QRect(15, 0, 25, img.height())), 25 * img.height());
}

TEST_F(Render, MisplacedRuleLetterBecomesUnderscore) {
    type(u"a");
    // A rule letter between other letters on one line is not drawn as a rule; layout rewrites it
    // to '_'.
    type(std::u16string(1, ruleLetter));
    type(u"b");
    relayout();
    EXPECT_EQ(letter(1).letter, u'_');
}

TEST_F(Render, RuleBetweenLineBreaksIsABar) {
    col().dpadding_Left = {2, ut_px};
    col().dpadding_Right = {3, ut_px};
    type(std::u16string(1, ruleLetter), 0x008000);
    letter(0).descent = letter(0).height = 300;  // 3 px thick, as the editor sets it
    type(u"\ra");
    relayout();
    EXPECT_EQ(letter(0).letter, ruleLetter);
    // Inner width 35 px from x = 2, rows 0 to 2.
    const QRgb green = rgb(0, 128, 0);
    // The right padding of 3 px ends the bar at x 36, so x 1 and x 37 stay white. Its
    // 300-hundredths height makes it 3 rows thick, and nothing green may appear below row 2.
    EXPECT_EQ(countPixels(col().xbmp, green, QRect(2, 0, 35, 3)), 35 * 3);
    EXPECT_EQ(countPixels(col().xbmp, green, QRect(0, 3, 40, col().xbmp.height() - 3)), 0);
    EXPECT_EQ(col().xbmp.pixel(1, 1), white);
    EXPECT_EQ(col().xbmp.pixel(37, 1), white);
}

TEST_F(Render, NoBreakSpaceIsASilverBaseline) {
    type(u"a\u00A0a");
    relayout();
    EXPECT_EQ(letter(1).width, wSpace);
    const int y = baselineRow();
    // The silver mark starts 3 px into the 4 px space that follows the 7 px "a": x 10 is silver
    // while x 9 is still white.
    EXPECT_EQ(col().xbmp.pixel(7 + 3, y), rgb(192, 192, 192));
    EXPECT_EQ(col().xbmp.pixel(7 + 2, y), white);
}

TEST_F(Render, ZeroWidthSpaceMarksTheEndOfThePreviousLetter) {
    type(u"a\u200B\ra");  // as a read "<br/>" leaves it
    relayout();
    const int y = baselineRow();
    // A zero-width space sits at the end of the previous letter, 700, and its silver mark spans
    // from above the baseline to 5 rows below it, reaching back to x 7.
    EXPECT_EQ(letter(1).hoffs, wA);
    EXPECT_EQ(col().xbmp.pixel(7 + 5, y - 3), rgb(192, 192, 192));
    EXPECT_EQ(col().xbmp.pixel(7 + 5, y + 5), rgb(192, 192, 192));
    EXPECT_EQ(col().xbmp.pixel(7, y + 5), rgb(192, 192, 192));
}

TEST_F(Render, UnderlineRunsUnderSpacesBetweenWordsButNotAtTheLineEnd) {
    TfontFeatures underlined;
    underlined.include(ffUnderline);
    for (char16_t ch : std::u16string_view(u"ab cd ef")) {
        addLetter(doc, lmInsert, 0, ch, "Arial", underlined, 10, 0, 0);
        ++col().divCursor.insPos;
    }
    // 14 + 4 + 14 + 4 = 36 px; "ef" would need 14 more, so it wraps.
    relayout();  // "ab cd " fills 36 of 40 px; "ef" goes to the next line
    ASSERT_EQ(runLine(6), 1);
    const QImage& img = col().xbmp;
    const int base = baselineRow();
    auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    int row = -1;  // the underline: ink below the baseline under "a", which has no descender
    for (int y = base + 1; y <= base + 4 && row < 0; ++y)
        if (dark(2, y) && dark(5, y)) row = y;
    ASSERT_GE(row, 0);
    for (int x = 14; x < 18; ++x) EXPECT_TRUE(dark(x, row)) << "gap between words, x " << x;
    for (int x = 34; x < 40; ++x) EXPECT_FALSE(dark(x, row)) << "space ending the line, x " << x;
}

TEST_F(Render, TaggedRunIsUnderlinedInDottedBlue) {
    // The fourth argument is the tag number: only "ab " is tagged, so blue appears under x 0 to 13
    // and nowhere from x 15 on.
    type(u"ab ", 0, 10, 1);
    type(u"ab");
    relayout();
    const int y = baselineRow();
    const QRgb blue = rgb(0, 0, 255);
    EXPECT_GT(countPixels(col().xbmp, blue, QRect(0, y + 2, 14, 2)), 4);
    EXPECT_EQ(countPixels(col().xbmp, blue, QRect(15, 0, 25, col().xbmp.height())), 0);
}

TEST_F(Render, TaggedRunHasTheColumnBackground) {
    col().dbackGround_Color = 0x00FFFF;  // yellow
    type(u"ab", 0, 10, 1);
    relayout();
    EXPECT_GT(countPixels(col().xbmp, rgb(255, 255, 0), QRect(0, 0, 14, 16)), 20);
    // Also while text of the column is selected: the selection is drawn over it.
    col().selectionRange = 1;
    relayout();
    EXPECT_GT(countPixels(col().xbmp, rgb(255, 255, 0), QRect(0, 0, 14, 16)), 20);
}

TEST_F(Render, LettersGetLinesAndOffsetsAtAnyDpi) {
    doc.view().screenDPI = 144;
    type(u"aa  aa aa");
    relayout();
    const double expected[][2] = {{0, 0}, {700, 0}, {1400, 0}, {1400, 0}, {1800, 0}, {2500, 0},
                                  {3200, 0}, {0, 1}, {700, 1}};
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(letter(k).hoffs, expected[k][0]) << k;
        EXPECT_EQ(letter(k).line, expected[k][1]) << k;
    }
}

}  // namespace

// A render after an edit draws again only what changed; the image must be the one a
// render from nothing makes. Each step edits the column, then both images are compared.
TEST_F(Render, RedrawingChangedLinesGivesTheImageOfAWholeRender) {
    const auto compareWithWholeRender = [this](const char* step) {
        // After the whole render, col().xbmp is put back to this image, so the next incremental
        // render continues from incrementally drawn pixels rather than from the whole render's.
        const QImage incremental = col().xbmp;  // shares the pixels: the next render keeps its rows
        TcolumnLayout whole;
        // A separate TcolumnLayout has no earlier state, so it lays out and draws every row of the
        // same column.
        whole.render(whole.layout(doc, 0));
        EXPECT_EQ(incremental, col().xbmp) << step;
        col().xbmp = incremental;
    };
    const auto erase = [this](size_t from, size_t count) {
        col().content.erase(col().content.begin() + long(from), col().content.begin() + long(from + count));
        // The cursor moves to the end so that later typing appends.
        col().divCursor.insPos = int(col().content.size());
    };
    // The steps accumulate within a profile; SetUp() resets the fixture only between the two
    // profiles.
    for (TlayoutProfile profile : {TlayoutProfile::gdi, TlayoutProfile::browser}) {
        SetUp();
        doc.view().layoutProfile = profile;
        col().width = {160, ut_px};
        type(u"The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.\r");
        type(std::u16string(1, ruleLetter) + u"\r" + u"tag", 0, 10, 0);
        type(u"ged words", 0x0000FF, 12, 1);
        type(u" and a\u00A0no-break\u200B\rspace, then more words to wrap over a few lines.");
        relayout();
        compareWithWholeRender("first render");

        struct Step {
            const char* name;
            std::function<void()> edit;
        } steps[] = {
            {"a letter below a line-end mark", [&] {  // the mark reaches into the line below
                 const auto& L = col().content;
                 const auto zwsp = std::find_if(L.begin(), L.end(), [](const Tletter& l) { return l.letter == zeroWidthSpace; });
                 col().divCursor.insPos = int(zwsp - L.begin()) + 2;
                 type(u"s");
             }},
            {"a letter at the end", [&] { type(u"x"); }},
            {"a word in the first line", [&] { col().divCursor.insPos = 4; type(u"very "); }},
            {"letters deleted in the middle", [&] { erase(30, 12); }},
            {"a letter recoloured", [&] { letter(2).fontcolor = 0x00FF00; ++col().revision; }},
            {"a line break typed", [&] { col().divCursor.insPos = 10; type(u"\r"); }},
            {"a bigger letter", [&] { setLetterFont(doc, 0, 12, "Arial", 0, 24, {}); }},
            {"most letters deleted", [&] { erase(20, col().content.size() - 20); }},
            {"lines typed again", [&] { type(u" words, words and words again to fill lines"); }},
            {"the column narrowed", [&] { col().width = {120, ut_px}; }},
            {"a background", [&] { col().dbackGround_Color = 0x00FFFF; }},
        };
        for (const Step& s : steps) {
            s.edit();
            relayout();
            compareWithWholeRender(s.name);
        }
    }
}

TEST_F(Render, ALetterTypedOnTheLastLineRedrawsRowsNearItOnly) {
    col().width = {160, ut_px};
    for (int i = 0; i < 12; ++i) type(u"words on lines ");
    relayout();
    ASSERT_GE(lay.lineCount(), 6);
    type(u"x");
    relayout();
    const auto& change = lay.lastChange();
    // lineCount() is the index of the last line, so lineCount() - 3 is three lines above it. The
    // changed rows must begin below that line's baseline and form a non-empty span that ends
    // within the image.
    EXPECT_GT(change.first, baselineRow(lay.lineCount() - 3));
    EXPECT_LE(change.last, col().xbmp.height());
    EXPECT_LT(change.first, change.last);
}
