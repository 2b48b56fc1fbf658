// The checker's readings of style text and attribute names (utemplatecheck.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uxml_style.h"

// Lengths written with a space before the unit ("100 mm"): a browser drops the declaration.
std::vector<std::string> spacedUnits(std::string_view value);
// Numbers without a unit in a length (property name in lower case): a browser drops the
// declaration. 0 needs none; line-height takes a plain number; a font's weight is one.
std::vector<std::string> bareNumbers(std::string_view name, std::string_view value);
// The size of the first top-level @page rule given as two lengths, and where its value begins.
struct TatPageSize {
    TDimension width, height;
    size_t at = 0;  // in the style text
};
std::optional<TatPageSize> atPageSize(std::string_view css);
// Whether two page lengths differ by more than the writer's rounding.
bool differentLength(const TDimension& a, const TDimension& b);
// An attribute name that is not data-lmfield but looks like it was meant to be.
bool looksLikeMarkerAttribute(std::string_view lowerName);
