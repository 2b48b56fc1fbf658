// One text column in a fresh document, typed into as the editor types.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "u4defs.h"
#include "ulayoutmath.h"
#include "utextlayout.h"

class ColumnTest : public testing::Test {
protected:
    TDocument doc;
    TcolumnLayout lay;

    void SetUp() override {
        doc.divs.clear();
        doc.view().screenDPI = 96;
        doc.view().layoutProfile = TlayoutProfile::gdi;  // the figures below are the GDI rules'
        doc.divs.emplace_back();
        col().width = {40, ut_px};
    }
    void TearDown() override { doc.divs.clear(); }

    TDIV& col() { return doc.divs[0]; }
    Tletter& letter(size_t k) { return col().content.at(k); }

    // Inserts at the caret and moves it on; "\r" makes a line break.
    void type(std::u16string_view text, TColor colour = 0, int pointSize = 10, int tag = 0,
                     const char* face = "Arial") {
        for (char16_t ch : text) {
            addLetter(doc, lmInsert, 0, ch, face, {}, pointSize, colour, tag);
            ++col().divCursor.insPos;
        }
    }
    void setFill(tFillMode m) {
        col().fillMode = m;
        for (Tletter& l : col().content) l.justification = m;
    }
    double relayout() {
        const double h = lay.layout(doc, 0);
        lay.justify();
        lay.render(h);
        return h;
    }
    // Left offset of the word run that holds letter k.
    double runX(size_t k) { return lay.runs().at(size_t(letter(k).element)).x; }
    // Screen row of a line's baseline in the work image.
    int baselineRow(int line = 0) {
        return toScreen(lay.lines().at(size_t(line)).top + lay.lines().at(size_t(line)).baseline, doc.screenDPI());
    }
    int runLine(size_t k) { return lay.runs().at(size_t(letter(k).element)).line; }
};

// Arial (Liberation Sans) at 10 points, whole pixels: "a" and "b" 7 px, a space 4 px.
constexpr double wA = 700, wSpace = 400;
constexpr double lineHeight10 = 1533;  // round(1333.33 × 2355 / 2048)
