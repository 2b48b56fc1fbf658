/*
 * Places cells by summing column widths or row heights from the table's left or top edge.
 */
#include "utable.h"

#include "qwerror.h"

namespace {

TDimension offset(TDimension start, const std::vector<TDimension>& sizes, int n, const char* what) {
    // n may equal the count, giving the far edge; each size is converted to start's unit.
    if (n < 0 || size_t(n) > sizes.size()) throw ERangeError(std::string(what) + " index out of range");
    for (int k = 0; k < n; ++k) start.v += convertDimension(sizes[size_t(k)], start.u);
    return start;
}

}  // namespace

TDimension Table::cellLeft(int x) const { return offset(left, colWidths, x, "Column"); }
TDimension Table::cellTop(int y) const { return offset(top, rowHeights, y, "Row"); }

TDimension Table::cellWidth(int x) const {
    if (x < 0 || x >= columns()) throw ERangeError("Column index out of range");
    return colWidths[size_t(x)];
}
