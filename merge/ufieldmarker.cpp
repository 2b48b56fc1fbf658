// Field markers.
#include "ufieldmarker.h"

#include <algorithm>
#include <unordered_set>

bool holdsRawText(const TElement& e) {
    return e.elementType == tt_opennode &&
           (e.tag == "script" || e.tag == "style" || e.tag == "title" || e.tag == "textarea");
}

// Only the presence of data-lmfield matters here, whatever its value.
bool isFieldMarkerTag(const TqwkXML& xml, const TElement& e) {
    return e.tag == "a" && xml.attributeAsWritten(e.id, "data-lmfield").has_value();
}

std::vector<int> fieldMarkerElements(const TqwkXML& xml) {
    std::vector<int> found;
    eachTag(xml, [&](int i) {
        if (isFieldMarkerTag(xml, xml.elements[size_t(i)])) found.push_back(i);
    });
    return found;
}

std::vector<std::string> fieldMarkerNames(const TqwkXML& xml) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (int i : fieldMarkerElements(xml)) {
        const std::string_view name = *xml.attributeAsWritten(i, "data-lmfield");
        // With markers named "Name", then "NAME", then "Age", the result is "Name" and "Age".
        if (seen.insert(lowerAscii(name)).second) names.emplace_back(name);
    }
    return names;
}

int markerEnd(const TqwkXML& xml, int i) {
    const TElement& e = xml.elements[size_t(i)];
    // An open tag at 5 whose close element is at 8 gives 9; an empty tag at 5, or an open tag
    // without a later close, gives 6.
    return e.elementType == tt_opennode && e.elementNext > i ? e.elementNext + 1 : i + 1;
}
