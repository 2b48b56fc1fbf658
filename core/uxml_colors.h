// Colour text as a browser reads it: the CSS keywords in any case and every colour form.
#pragma once

#include <optional>
#include <string_view>

#include "uxml_style.h"

bool isColorName(std::string_view keyword);
// Every CSS colour form (names, #rgb to #rrggbbaa, rgb(), hsl(), hwb(), lab(), lch(), oklab(),
// oklch(), color()) as a browser reads it; an alpha below 1 is kept as the colour's transparency
// (its high byte, 255 - alpha). None when the text is no colour.
std::optional<TColor> readColor(std::string_view text);
