// One text column in a fresh document, typed into as the editor types.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "u4defs.h"
#include "ulayoutmath.h"
#include "utextlayout.h"

class ColumnTest : public testing::Test {
protected:
    void SetUp() override {
        divs.clear();
        screenDPI = 96;
        divs.emplace_back();
        col().width = {40, ut_px};
    }
    void TearDown() override { divs.clear(); }

    static TDIV& col() { return divs[0]; }
    static Tletter& letter(size_t k) { return col().content.at(k); }

    // Inserts at the caret and moves it on; "\r" makes a line break.
    static void type(std::u16string_view text, TColor colour = 0, int pointSize = 10, int tag = 0,
                     const char* face = "Arial") {
        for (char16_t ch : text) {
            addLetter(lmInsert, 0, ch, face, {}, pointSize, colour, tag);
            ++col().divCursor.insPos;
        }
    }
    static void setFill(tFillMode m) {
        col().fillMode = m;
        for (Tletter& l : col().content) l.justification = m;
    }
    static double relayout() {
        const double h = layoutColumn(0);
        justifyColumn(0);
        renderColumn(0, h);
        return h;
    }
    // Left offset of the word run that holds letter k.
    static double runX(size_t k) { return runs.at(size_t(letter(k).element)).x; }
    // Screen row of a line's baseline in the work image.
    static int baselineRow(int line = 0) {
        return toScreen(lines.at(size_t(line)).top + lines.at(size_t(line)).baseline);
    }
    static int runLine(size_t k) { return runs.at(size_t(letter(k).element)).line; }
};

// Arial (Liberation Sans) at 10 points, whole pixels: "a" and "b" 7 px, a space 4 px.
constexpr double wA = 700, wSpace = 400;
constexpr double lineHeight10 = 1533;  // round(1333.33 × 2355 / 2048)
