// The browser profile of the column layout: figures read from Chromium 156 on
// Linux, and edits that reshape part of a column agreeing with a column laid
// out from scratch.
#include <functional>
#include <string>
#include <tuple>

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
    EXPECT_NEAR(double(last.hoffs) + last.width, 47440.625, 100.0 / 64);
    // The GDI rules of the same document: whole pixels.
    doc.view().layoutProfile = TlayoutProfile::gdi;
    for (size_t k = 0; k < 64; ++k) setLetterFont(doc, 0, int(k), "Arial", 0, 10, {});
    relayout();
    lay.place();
    EXPECT_EQ(double(letter(63).hoffs) + letter(63).width, 64 * wA);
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
    EXPECT_NEAR(double(o.hoffs) + o.width, 19000, 100.0 / 64);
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

// A relayout compares the letters with those it last read and resumes at the
// paragraph of the first that changed: edits in any paragraph, edits that keep
// the letter count, letters written behind its back and another column laid
// out in between must all give what a layout from scratch gives.
TEST_F(BrowserColumn, RelayoutAfterAnyChangeIsALayoutFromScratch) {
    auto at = [this](size_t k) -> Tletter& {
        ++col().revision;
        return letter(k);
    };
    auto typeAt = [this](int32_t k, std::u16string_view t, TColor colour = 0) {
        col().divCursor.insPos = k;
        type(t, colour);
    };
    struct Edit {
        const char* name;
        std::function<void()> apply;
    } edits[] = {
        {"nothing", [] {}},
        {"colour in the first paragraph", [&] { at(3).fontcolor = 0xFF; }},
        {"colour in the last paragraph", [&] { at(60).fontcolor = 0xFF; }},
        {"tag of a paragraph's first letter", [&] { at(23).tagNumber = 4; }},
        {"fill mode of the second paragraph", [&] { setFillMode(doc, 0, 23, 48, fmRJ); }},
        {"fill mode of the last letters", [&] { setFillMode(doc, 0, 55, 68, fmFill); }},
        {"a line break becomes a space", [&] { at(22).width = 400; }},
        {"a space becomes a line break", [&] { at(29).width = lineBreakWidth; }},
        {"a line becomes a rule", [&] {
             at(48).letter = ruleLetter, letter(48).features.include(ffHR);
             letter(49).letter = u' ', letter(49).width = lineBreakWidth;
         }},
        {"a letter becomes a no-break space", [&] { at(45).letter = noBreakSpace; }},
        {"a letter's width", [&] { at(50).width = 1; }},
        {"a letter's screen font", [&] { at(10).font = letter(30).font; }},
        {"a letter's point size", [&] { at(5).pointSize = 14; }},
        {"a rule letter gets its mark", [&] {
             // A rule's line is as high as the rule, not as its font's line.
             at(48).letter = ruleLetter, letter(48).height = 500;
             letter(49).letter = u' ', letter(49).width = lineBreakWidth;
             relayout();
             at(48).features.include(ffHR);
         }},
        {"a letter's line and run", [&] { at(52).line = 0, letter(52).element = 0; }},
        {"font of the first letter", [&] { setLetterFont(doc, 0, 0, "Courier New", 0, 10, {}); }},
        {"font of a paragraph's first letter", [&] { setLetterFont(doc, 0, 23, "Arial", 0, 10, {}); }},
        {"type in the second paragraph", [&] { typeAt(30, u"VA "); }},
        {"type at a paragraph's start", [&] { typeAt(23, u"W", 0xFF); }},
        {"type a line break", [&] { typeAt(40, u"\r"); }},
        {"delete a line break", [&] { col().content.erase(col().content.begin() + 22), ++col().revision; }},
        {"delete the last letter", [&] { col().content.pop_back(), ++col().revision; }},
        {"delete all but one", [&] { col().content.resize(1), ++col().revision; }},
        {"laid out by the GDI rules in between", [&] {
             doc.view().layoutProfile = TlayoutProfile::gdi;
             lay.layout(doc, 0);
             doc.view().layoutProfile = TlayoutProfile::browser;
             ++col().revision;
         }},
        {"a column of thousands of fonts in between", [&] {
             // More fonts than the layout keeps numbers for: its numbering starts again.
             TDIV other = col();
             other.content.clear();
             doc.divs.push_back(other);
             for (const char* face : {"Arial", "Times New Roman", "Courier New"})
                 for (const int style : {0, 1, 2, 3})
                     for (int size = 4; size <= 144; ++size) {
                         TfontFeatures f;
                         if (style & 1) f.include(ffBold);
                         if (style & 2) f.include(ffItalic);
                         addLetter(doc, lmAppend, 1, u'a' + char16_t(size % 26), face, f, size, 0, 0);
                     }
             lay.layout(doc, 1);
             doc.divs.pop_back();
         }},
        {"another column in between", [&] {
             doc.divs.push_back(col());
             doc.divs.back().content.erase(doc.divs.back().content.begin() + 10);
             lay.layout(doc, 1);
             doc.divs.pop_back();
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        col().content.clear();
        col().divCursor.insPos = 0;
        col().width = {150, ut_px};
        type(u"AVAWAVA Tower, office-\r");
        type(u"ready; WAVE To the  end.\r", 0, 12, 0, "Times New Roman");
        setFillMode(doc, 0, 0, 48, fmFill);
        type(u"Yours sincerely, AVA");
        relayout();
        e.apply();
        relayout();
        lay.place();
        const std::vector<Tletter> edited = col().content;
        const std::vector<Trun> runs(lay.runs().begin(), lay.runs().begin() + lay.runCount());
        const std::vector<Tline> lines(lay.lines().begin(), lay.lines().begin() + lay.lineCount() + 1);
        TcolumnLayout fresh;
        fresh.layout(doc, 0);
        fresh.place();
        ASSERT_EQ(fresh.runCount(), int32_t(runs.size()));
        ASSERT_EQ(fresh.lineCount() + 1, int32_t(lines.size()));
        for (size_t k = 0; k < edited.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(edited[k].width, letter(k).width);
            EXPECT_EQ(edited[k].hoffs, letter(k).hoffs);
            EXPECT_EQ(edited[k].line, letter(k).line);
            EXPECT_EQ(edited[k].element, letter(k).element);
        }
        for (size_t r = 0; r < runs.size(); ++r) {
            SCOPED_TRACE(r);
            const Trun& a = runs[r];
            const Trun& b = fresh.run(r);
            EXPECT_EQ(std::tie(a.isSpace, a.start, a.count, a.width, a.x, a.line, a.breaks, a.tag),
                      std::tie(b.isSpace, b.start, b.count, b.width, b.x, b.line, b.breaks, b.tag));
        }
        for (size_t n = 0; n < lines.size(); ++n) {
            SCOPED_TRACE(n);
            const Tline& a = lines[n];
            const Tline& b = fresh.line(n);
            EXPECT_EQ(std::tie(a.top, a.height, a.baseline, a.firstRun, a.lastWordRun, a.spaceRuns, a.usedWidth),
                      std::tie(b.top, b.height, b.baseline, b.firstRun, b.lastWordRun, b.spaceRuns, b.usedWidth));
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
