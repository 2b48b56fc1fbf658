// What a field marker is, for the filler and the template checker alike.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "uxml.h"

// Script, style, title and textarea hold text, never elements: a browser shows no marker there.
bool holdsRawText(const TElement& e);

// f(i) for each open or empty tag a browser reads as an element, in document order; an f
// that returns bool ends the walk by returning true.
template <class F>
void eachTag(const TqwkXML& xml, const F& f) {
    for (int i = 0; i < xml.count(); ++i) {
        const TElement& e = xml.elements[size_t(i)];
        if (e.elementType != tt_opennode && e.elementType != tt_emptynode) continue;
        if constexpr (std::is_same_v<std::invoke_result_t<F, int>, bool>) {
            if (f(i)) return;
        } else {
            f(i);
        }
        if (holdsRawText(e) && e.elementNext > i) i = e.elementNext;
    }
}

// A field marker is an `a` element carrying `data-lmfield`; its name is that attribute's value.
bool isFieldMarkerTag(const TqwkXML& xml, const TElement& e);
// The markers' element indices, in document order.
std::vector<int> fieldMarkerElements(const TqwkXML& xml);
// The names the markers fill, each once without regard to case, as first written.
std::vector<std::string> fieldMarkerNames(const TqwkXML& xml);
// The index after the marker at element i: past its close tag when it has one.
int markerEnd(const TqwkXML& xml, int i);
