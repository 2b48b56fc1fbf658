// The browser profile of the column layout: figures read from Chromium 156 on
// Linux, and edits that reshape part of a column agreeing with a column laid
// out from scratch.
#include <functional>
#include <string>

#include "column_fixture.h"

namespace {

class BrowserColumn : public ColumnTest {
protected:
    void SetUp() override {
        ColumnTest::SetUp();
        doc.view().layoutProfile = TlayoutProfile::browser;
        col().width = {600, ut_px};
    }
    // The letters of each line, as the layout placed them.
    std::vector<std::u16string> shownLines() {
        lay.place();
        std::vector<std::u16string> out;
        for (const Tletter& l : col().content) {
            if (out.size() <= size_t(l.line)) out.resize(size_t(l.line) + 1);
            out[size_t(l.line)] += l.letter;
        }
        return out;
    }
};

TEST_F(BrowserColumn, AdvancesAreChromiumsShapedAdvancesAtTheCutSize) {
    // Chromium: a span of 64 "a" in Arial 10pt is 474.40625 px wide (shaped
    // at 13.328125 px, rounded up to 1/64 px).
    type(std::u16string(64, u'a'));
    relayout();
    EXPECT_EQ(lay.lineCount(), 0);
    EXPECT_EQ(lay.line(0).usedWidth, 47440.625);
    const Tletter& last = letter(63);
    EXPECT_NEAR(last.hoffs + last.width, 47440.625, 100.0 / 64);
    // The GDI rules of the same document: whole pixels.
    doc.view().layoutProfile = TlayoutProfile::gdi;
    for (size_t k = 0; k < 64; ++k) setLetterFont(doc, 0, int(k), "Arial", 0, 10, {});
    relayout();
    lay.place();
    EXPECT_EQ(letter(63).hoffs + letter(63).width, 64 * wA);
}

TEST_F(BrowserColumn, LineHeightsAndBaselinesAreChromiums) {
    // Chromium's line box of one line: its height and the baseline's depth, px.
    struct Case {
        const char* face;
        int points;
        double height, baseline;
    } cases[] = {{"Arial", 6, 11, 9}, {"Arial", 12, 18, 14}, {"Times New Roman", 9, 15, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face + std::to_string(c.points));
        col().content.clear();
        col().divCursor.insPos = 0;
        type(u"Line", 0, c.points, 0, c.face);
        relayout();
        EXPECT_EQ(lay.line(0).height, 100 * c.height);
        EXPECT_EQ(lay.line(0).baseline, 100 * c.baseline);
    }
}

TEST_F(BrowserColumn, BreaksWhereChromiumBreaks) {
    struct Case {
        double width;  // px
        std::u16string text;
        std::vector<std::u16string> lines;
    } cases[] = {
        // After a hyphen inside a word, which the GDI rules never break.
        {40, u"well-known", {u"well-", u"known"}},
        {60, u"on 2026-12-13", {u"on 2026-", u"12-13"}},
        // Never at a no-break space.
        {50, u"aaaa 10\u00A0km", {u"aaaa ", u"10\u00A0km"}},
        // Runs of spaces take one space's room; the space at a line's end hangs
        // past the edge (4 "a" and a space take 33.36 px, with a second space 37.06 px).
        {34.4, u"aa   aa bb", {u"aa   aa ", u"bb"}},
        // A word wider than the line overflows it.
        {10, u"wide", {u"wide"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        col().content.clear();
        col().divCursor.insPos = 0;
        col().width = {c.width, ut_px};
        type(c.text);
        relayout();
        EXPECT_EQ(shownLines(), c.lines);
    }
}

TEST_F(BrowserColumn, LineBreakLettersEndParagraphsAndRightAlignmentEndsAtThePadding) {
    col().width = {200, ut_px};
    col().dpadding_Right = {10, ut_px};
    type(u"one\rtwo");
    setFill(fmRJ);
    relayout();
    EXPECT_EQ(shownLines(), (std::vector<std::u16string>{u"one ", u"two"}));  // a line break is a space letter
    // The right edge of "two" is the content box's: 190 px.
    const Tletter& o = letter(6);
    EXPECT_NEAR(o.hoffs + o.width, 19000, 100.0 / 64);
}

// Edits reshape only part of the column; what they leave must be what a
// layout from scratch makes of the edited column.
TEST_F(BrowserColumn, EditsReshapeToWhatAFreshLayoutMakes) {
    const std::u16string text = u"AVAWAVA Tower, office-ready; 2026-12-13 Yours sincerely, WAVE To";
    auto typeAt = [this](int32_t at, std::u16string_view t) {
        col().divCursor.insPos = at;
        type(t);
    };
    auto erase = [this](size_t at) {
        col().content.erase(col().content.begin() + long(at));
        ++col().revision;
    };
    struct Edit {
        const char* name;
        std::function<void()> apply;
    } edits[] = {
        {"type inside a kerned pair", [&] { typeAt(1, u"W"); }},
        {"type at the end", [&] { typeAt(int32_t(col().content.size()), u"A"); }},
        {"type a space", [&] { typeAt(10, u" "); }},
        {"delete from a kerned pair", [&] { erase(3); }},
        {"delete the first letter", [&] { erase(0); }},
        {"change a letter's font", [&] { setLetterFont(doc, 0, 5, "Times New Roman", 0, 10, {}); }},
        {"change a letter's size", [&] { setLetterFont(doc, 0, 20, "Arial", 0, 14, {}); }},
        {"break a line", [&] { typeAt(8, u"\r"); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        col().content.clear();
        col().divCursor.insPos = 0;
        col().width = {120, ut_px};
        type(text.substr(0, 20));
        type(text.substr(20), 0, 12, 0, "Times New Roman");
        relayout();
        e.apply();
        relayout();
        lay.place();
        const std::vector<Tletter> edited = col().content;
        TcolumnLayout fresh;
        fresh.layout(doc, 0);
        fresh.place();
        ASSERT_EQ(col().content.size(), edited.size());
        for (size_t k = 0; k < edited.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(edited[k].width, letter(k).width);
            EXPECT_EQ(edited[k].hoffs, letter(k).hoffs);
            EXPECT_EQ(edited[k].line, letter(k).line);
        }
    }
}

TEST(LayoutProfile, FromText) {
    EXPECT_EQ(layoutProfileFromText("browser"), TlayoutProfile::browser);
    EXPECT_EQ(layoutProfileFromText("gdi"), TlayoutProfile::gdi);
    for (const char* other : {"", "GDI", "browser ", "chromium"}) EXPECT_EQ(layoutProfileFromText(other), std::nullopt) << other;
    EXPECT_EQ(TView().layoutProfile, TlayoutProfile::browser);
}

}  // namespace
