// The inline style parser, then the text forms of what it decoded.
#include <cstdint>
#include <string>

#include "uxml.h"

// Parses any text as an inline style and writes back each dimension, border and colour it decoded.
// It also looks up every style line by its own name, so each decoded value passes through its text
// writer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TCStyle st = TCStyle::createfromString(text);
    std::string out;
    for (const TDimension* d : {&st.top, &st.left, &st.width, &st.height, &st.bottom, &st.right, &st.fontSize,
                                &st.fontVSize, &st.stroke_width, &st.padding_top, &st.padding_left})
        out += dimensionToText(*d);
    for (const TBorder* b : {&st.border_top, &st.border_right, &st.border_bottom, &st.border_left})
        out += borderToText(*b);
    for (TColor c : {st.color, st.background_color, st.stroke, st.fill}) out += colorToText(c);
    for (const std::string& line : st.styles.lines) (void)st.styles.indexOfName(TStyleList::nameOf(line));
    return 0;
}
