// Text layout: letters built from font metrics, broken into lines the way a
// browser breaks a div of fixed width, justified, and rendered into the
// column's work image. All measures are centipixels unless said otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "u4defs.h"

// A word run (non-space letters sharing font, colour and tag) or a space run.
struct Trun {
    bool isSpace = false;
    int32_t start = 0;
    int32_t count = 0;
    double width = 0;  // space run: one space, or a line break's width
    double x = 0;      // word run: left offset on its line
    int32_t line = 0;
    int32_t breaks = 0;  // line-break letters in a space run
    int32_t tag = 0;
};

struct Tline {
    double baseline = 0;
    double height = 0;
    double top = 0;  // from the top of the column's border box
    int32_t firstRun = 0;
    int32_t lastWordRun = -1;  // -1: the line holds no word
    int32_t spaceRuns = 0;
    double usedWidth = 0;
};

// The work tables describe the column laid out last; they grow as needed and
// keep their storage, so relayout does not allocate once warm.
extern std::vector<Trun> runs;
extern int32_t runCount;
extern std::vector<Tline> lines;
extern int32_t lineCount;  // index of the last line

enum TletterMode : int { lmAppend = 0, lmInsert = 1 };

// Builds a letter from the metrics and adds it to column divIndex: inserted at
// the caret's insPos (which stays) or appended. Returns its width.
double addLetter(TletterMode mode, int divIndex, char16_t ch, const std::string& face, TfontFeatures features,
                 int pointSize, TColor colour, int tagNumber);
// Gives a letter a new font and colour, clears its tag and measures it again.
void setLetterFont(int divIndex, int letterIndex, const std::string& face, TColor colour, int pointSize,
                   TfontFeatures features);

// Builds runs and lines; returns the content height, bottom padding included
// (1000 for an empty column or an invalid index).
double layoutColumn(int divIndex);
// Shifts each line's word runs by its paragraph's fill mode.
void justifyColumn(int divIndex);
// Sizes the work image from height, draws the text and sets each letter's hoffs and line.
void renderColumn(int divIndex, double height);
