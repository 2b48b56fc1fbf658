// Shared by layout, justification and rendering: the column's box in CSS pixels
// and the guard that the work tables describe the column being used.
#pragma once

#include "u4defs.h"

struct TcolumnBox {
    double width, padLeft, padRight, padTop, padBottom, borderLeft, borderRight, borderTop;

    explicit TcolumnBox(const TDIV& d);
    double innerWidth() const { return width - padLeft - padRight - borderLeft - borderRight; }
};

TDIV* columnAt(int divIndex);
// Lays the column out again unless the work tables already describe it.
void ensureLaidOut(int divIndex);
