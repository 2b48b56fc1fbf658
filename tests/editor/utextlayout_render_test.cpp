#include <QColor>
#include <QImage>

#include "column_fixture.h"

namespace {

using Render = ColumnTest;

QRgb rgb(int r, int g, int b) { return qRgb(r, g, b); }
const QRgb white = qRgb(255, 255, 255);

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
        SetUp();
        doc.view().screenDPI = c.dpi;
        type(u"a");
        relayout();
        EXPECT_EQ(col().xbmp.size(), c.size) << c.dpi;
    }
}

TEST_F(Render, EmptyColumnIsClearedToWhite) {
    col().xbmp = QImage(5, 5, QImage::Format_RGB32);
    col().xbmp.fill(Qt::red);
    relayout();
    EXPECT_EQ(col().xbmp.size(), QSize(40, 11));
    EXPECT_EQ(countPixels(col().xbmp, white, col().xbmp.rect()), 40 * 11);
}

TEST_F(Render, ImageColumnIsLeftAlone) {
    col().url = "picture.png";
    col().xbmp = QImage(7, 3, QImage::Format_RGB32);
    type(u"a");
    relayout();
    EXPECT_EQ(col().xbmp.size(), QSize(7, 3));
}

TEST_F(Render, TextIsDrawnInItsColour) {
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
    EXPECT_EQ(col().xbmp.pixel(7 + 3, y), rgb(192, 192, 192));
    EXPECT_EQ(col().xbmp.pixel(7 + 2, y), white);
}

TEST_F(Render, ZeroWidthSpaceMarksTheEndOfThePreviousLetter) {
    type(u"a\u200B\ra");  // as a read "<br/>" leaves it
    relayout();
    const int y = baselineRow();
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
    col().selectionRange = 1;
    relayout();
    EXPECT_EQ(countPixels(col().xbmp, rgb(255, 255, 0), QRect(0, 0, 14, 16)), 0);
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
