// Shared by layout, justification and rendering: the column's box in CSS pixels.
#pragma once

#include "u4defs.h"

struct TcolumnBox {
    double width, padLeft, padRight, padTop, padBottom, borderLeft, borderRight, borderTop;

    explicit TcolumnBox(const TDIV& d);
    double innerWidth() const { return width - padLeft - padRight - borderLeft - borderRight; }
};

// Null for an index outside the document.
TDIV* columnAt(TDocument& doc, int divIndex);
