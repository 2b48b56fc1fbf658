// What the painter's files share: colours, pens and pixel conversions.
#pragma once

#include <QPainter>
#include <QPen>

#include "u4defs.h"
#include "upaint.h"

namespace paint {

// A Windows colour value 0x00BBGGRR, fully opaque.

constexpr TColor clSilver = 0xC0C0C0, clBlue = 0xFF0000, clRed = 0x0000FF;

// A pen as GDI+ draws it: flat ends, dots one width long with one width gaps,
// dashes three widths long.
QPen linePen(TColor c, double width, Qt::PenStyle style = Qt::SolidLine);

// An anti-aliased line of odd width sits on pixel centres, one of even width
// between them, so that either covers whole pixels.
inline QPointF onPixels(QPointF q, int width) { return width % 2 ? q + QPointF(0.5, 0.5) : q; }

// Inches of a CSS length times the document's resolution, unrounded.
inline double pixelsOf(const TDocument& doc, const TDimension& d) {
    return convertDimension(d, ut_inch) * doc.screenDPI();
}

}  // namespace paint
