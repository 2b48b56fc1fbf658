// Edits of the whole document: the state an undo step keeps, the paper size, the paint
// order, and IDs that two merged documents both use.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "u4defs.h"
#include "u4defs_state.h"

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
