// The reference points a graphic hangs on, and whether the graphic can be shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "u4defs.h"

// A polyline or shape holds at most this many points: what the reader takes from
// a path and what the page painter draws. More is refused where it would arise.
constexpr size_t maxGraphicPoints = 131;

// Every point index g uses, in the order of its kind's fields.
std::vector<int32_t> graphicPoints(const TSVG& g);

// Whether every point g uses exists and is not deleted. A graphic whose point is
// gone is neither painted nor written, but stays in svgs with its z-order entry:
// indices, z-order and undo snapshots keep referring to it, and undoing the
// point's deletion brings it back.
bool graphicPointsLive(const TDocument& doc, const TSVG& g);

// A polyline or shape with more points than the limit; false for any other graphic.
bool tooManyPoints(const TSVG& g);
// "Graphic NAME has more than 131 points", for the message that refuses it.
std::string tooManyPointsMessage(const TSVG& g);
