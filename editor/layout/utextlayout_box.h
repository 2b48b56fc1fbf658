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

// Per-letter tables get room for some typing beyond the letters they hold: the keystroke
// after a layout would otherwise move them to fresh memory, faulting in every page. The
// room is reserved, not filled, so that it costs no memory until used.
inline size_t withRoom(size_t count) { return count + count / 4 + 64; }
template <class Table>
void sized(Table& table, size_t count) {
    if (table.capacity() < count) table.reserve(withRoom(count));
    table.resize(count);
}
template <class Table>
void atLeast(Table& table, size_t count) {
    if (table.size() < count) sized(table, count);
}

// A table entry, the table's room grown by doubling so that relayout stops allocating once
// warm; only entries in use are filled, so room not yet used costs no memory.
template <class T>
[[gnu::noinline]] void growTo(std::vector<T>& table, size_t index) {
    if (index >= table.capacity()) table.reserve(std::max<size_t>(64, table.capacity() * 2));
    table.resize(index + 1);
}
template <class T>
T& grow(std::vector<T>& table, int32_t index) {
    if (size_t(index) >= table.size()) [[unlikely]]
        growTo(table, size_t(index));
    return table[size_t(index)];
}
