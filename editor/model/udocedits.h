// Edits of the whole document: the state an undo step keeps, the paper size, the paint
// order, and IDs that two merged documents both use.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "u4defs.h"

// Everything a document edit can change; the file name and the view stay with the document.
struct TdocumentState {
    std::vector<TDIV> divs;
    std::vector<TSVG> svgs;
    std::vector<TZorderElement> zorderList;
    std::vector<ToverlayDef> overlays;
    std::vector<std::string> tagTexts;
    TPAPER paper{"A4", ptPortrait};
    std::string documentTitle = ".";
    int32_t pages = 1;
    int32_t focusedDiv = -1;
};

TdocumentState copyState(const TDocument& doc);
// Moves doc's state out, leaving it empty.
TdocumentState takeState(TDocument& doc);
void swapState(TDocument& doc, TdocumentState& state);

// Sets the page size; columns, points and graphics keep their place on their page.
void setPaperSize(TDocument& doc, const TDimension& width, const TDimension& height);

// The page a generated name lies on: the digits after a leading "PAGE", else -1.
int pageOfName(std::string_view name);
// The name z-order entry i goes by: a graphic's name, a column's identification.
std::string zorderName(const TDocument& doc, size_t i);
// Exchanges two entries of the paint order and renumbers the z fields.
void swapZorder(TDocument& doc, size_t a, size_t b);

// Columns on the pages `incoming` (1-based) whose ID a column on another page has already get a
// new one (the ID with the lowest free number appended); returns "old -> new" per renamed column.
std::vector<std::string> renameClashingIds(TDocument& doc, const std::vector<int>& incoming);
// IDs given to more than one column, each once, in document order.
std::vector<std::string> duplicateIds(const TDocument& doc);
