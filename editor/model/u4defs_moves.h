// Moving columns by their grips: where a dropped grip lands, and the columns
// that move along with it (selected reference points, ID groups).
#pragma once

#include <string>

#include "u4defs.h"

// The group of a stored ID, upper-cased: "_grp_sub" has "GRP"; "_sub" has none ("").
std::string idGroup(const std::string& userId);

// A grip's top-left corner in window pixels.
struct TgripPlace {
    int32_t left = 0, top = 0;
    bool operator==(const TgripPlace&) const = default;
};

// What the window allows a dropped grip, in window pixels.
struct TdropLimits {
    int32_t top = 0;      // no grip above this
    int32_t bottom = 0;   // the drawing area's bottom
    int32_t maxLeft = 0;  // no grip further right
    bool grid = false;    // Align to grid
};

// Where the grip of column index lands when dropped at `dropped`: kept in the
// drawing area, then snapped to the grid of the page it falls on, or (grid
// off, columns only) to the left margin when within 7 pixels of it.
TgripPlace dropGrip(const TDocument& doc, int32_t index, TgripPlace dropped, const TdropLimits& limits);

// The sizer beside the grip, and the absolute position from the grip's window position.
void placeSizer(const TDocument& doc, TDIV& d);
void absoluteFromGrip(const TDocument& doc, TDIV& d);

// Moves column index by (dx, dy) pixels: absolute position, grip and sizer.
void shiftColumn(TDocument& doc, int32_t index, int32_t dx, int32_t dy);
// When index is a selected reference point, every other selected point moves by the same amount.
void moveSelectedPoints(TDocument& doc, int32_t index, int32_t dx, int32_t dy);
// Every other column of index's ID group moves by the same amount; false when it has no group.
bool moveIDGroup(TDocument& doc, int32_t index, int32_t dx, int32_t dy);
