// Shared by layout, justification and rendering: the column's box in CSS pixels.
#pragma once

#include <algorithm>
#include <vector>

#include "u4defs.h"
#include "utextlayout.h"

struct TcolumnBox {
    double width, padLeft, padRight, padTop, padBottom, borderLeft, borderRight, borderTop;

    explicit TcolumnBox(const TDIV& d);
    double innerWidth() const { return width - padLeft - padRight - borderLeft - borderRight; }
};

// Null for an index outside the document.
TDIV* columnAt(TDocument& doc, int divIndex);

// Whether two letters draw alike: one word run holds only such letters.
inline bool sameRun(const Tletter& a, const Tletter& b) {
    return a.tagNumber == b.tagNumber && a.font == b.font && a.fontcolor == b.fontcolor;
}

// Stacks the lines from top (centipixels) and records the column's text height.
void placeLines(TDIV& div, double top, std::vector<Tline>& lines, int32_t lineCount);

// A table entry, the table grown by doubling so that relayout stops allocating once warm.
template <class T>
T& grow(std::vector<T>& table, int32_t index) {
    if (size_t(index) >= table.size()) table.resize(std::max<size_t>(64, table.size() * 2));
    return table[size_t(index)];
}
