// Grid geometry for laying out an HTML table's cells as columns.
#pragma once

#include <vector>

#include "uxml_style.h"

class Table {
public:
    std::vector<TDimension> colWidths;
    std::vector<TDimension> rowHeights;
    TDimension top, left;

    Table(TDimension x, TDimension y) : top(y), left(x) {}
    void addColumn(TDimension w) { colWidths.push_back(w); }
    // A row of the fixed height 327.8 px.
    void addRow() { rowHeights.push_back({327.8, ut_px}); }
    void addRow(TDimension h) { rowHeights.push_back(h); }
    int columns() const { return int(colWidths.size()); }
    int rows() const { return int(rowHeights.size()); }
    // Out-of-range indices raise ERangeError.
    TDimension cellLeft(int x) const;
    TDimension cellTop(int y) const;
    TDimension cellWidth(int x) const;
};
