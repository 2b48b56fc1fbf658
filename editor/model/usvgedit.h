// The graphic dialog's model part: the property rows it offers for a new or an existing
// graphic, their checks, and the graphic made from them. No widgets, so it runs headless.
#pragma once

#include <string>
#include <vector>

#include "u4defs.h"
#include "usvgpoints.h"

// One row of the property grid.
struct TsvgRow {
    std::string key, value;
    bool operator==(const TsvgRow&) const = default;
};
using TsvgRows = std::vector<TsvgRow>;

// The value of row key, empty when there is no such row.
std::string rowValue(const TsvgRows& rows, std::string_view key);
// Sets row key's value; false when there is no such row.
bool setRowValue(TsvgRows& rows, std::string_view key, const std::string& value);

// A reference point of the page: its grip hint ("POINT7") and its index in divs.
struct TpointName {
    std::string name;
    int32_t index = -1;
};
using TpointNames = std::vector<TpointName>;

// The page under window row y (downY): the page the dialog works on.
int32_t pageUnder(const TDocument& doc, int32_t y);
// The reference points whose grip lies on page, in divs order.
TpointNames pointsOnPage(const TDocument& doc, int32_t page);
// The divs index of the point named name (ignoring case), or -1.
int32_t pointIndex(const TpointNames& points, std::string_view name);

// The values a new graphic starts with; a created graphic changes them.
struct TsvgDefaults {
    std::string fontshorthand = "normal normal 12pt 'Arial'";
    std::string rotate = "45";
    std::string align = "start";
    std::string fill = "none";
    std::string stroke = "black";
    std::string caption = "text caption";
    std::string strokewidth = "2px";
    std::string radius = "1in";
    std::string arrowfill = "skyblue";
    std::string arrowwidth = "10px";
};

// The kinds the dialog creates, in the order it offers them, with their combo texts.
struct TsvgKind {
    const char* item;  // "*    Circle"
    TSvgObjectType type;
};
const std::vector<TsvgKind>& createKinds();

// Rows a new graphic of kind type is offered.
TsvgRows createRows(TSvgObjectType type, const TpointNames& points, const TsvgDefaults& defaults);
// Rows of graphic index as it is now; "Z Order" is left empty for the caller to fill.
TsvgRows editRows(const TDocument& doc, int32_t index);

// The checks of rows for a graphic of g.element and, when they pass, g's fields from them.
// Returns the first failing check's message; g is left as it was then.
std::string rowsToGraphic(const TsvgRows& rows, const TpointNames& points, int32_t screenDPI, TSVG& g);

// Create: a graphic of kind type on page from rows, appended to the document. Returns its index,
// or -1 with the message in error (nothing changed then).
int32_t createGraphic(TDocument& doc, TSvgObjectType type, int32_t page, const TsvgRows& rows,
                      const TpointNames& points, std::string& error);
// Apply: graphic index takes rows (Visibility included). Returns the message of a failing check
// (nothing changed then) or empty.
std::string applyRows(TDocument& doc, int32_t index, const TsvgRows& rows, const TpointNames& points);

// The defaults follow a graphic just created from rows.
void followDefaults(TsvgDefaults& defaults, const TSVG& g, const TsvgRows& rows);
// The points row's names: parts starting with a digit are point numbers.
std::vector<std::string> pointsRowNames(std::string_view row);
// "POINT7" gives "7": what the points row shows and point picking appends.
std::string pointNumber(const std::string& hint);
