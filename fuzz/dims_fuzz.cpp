// Lengths, colours and border shorthands from text, and back to text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "uxml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    TDimension d{1.0, ut_unknown};
    textToDimension(text, d);
    std::string t = dimensionToText(d);
    for (int u = ut_reserved; u <= ut_pc; ++u) (void)convertDimension(d, TUnitType(u));
    (void)unitFromText(text);

    // Every colour read from text, its alpha too, is written so that it reads back the same.
    TColor c = colorFromText(text);
    if (colorFromText(colorToText(c)) != c) abort();

    TBorder b = TCStyle::encodeBorder(text);
    t += borderToText(b);
    (void)borderStyleFromText(text);
    return 0;
}
