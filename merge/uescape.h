// Text as markup data: it can neither end an attribute nor open an element.
#pragma once

#include <string>
#include <string_view>

// '"' becomes "&quot;", which ends neither an attribute value nor reads as anything but '"'.
inline std::string escapeMarkup(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '"': r += "&quot;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            default: r += c;
        }
    }
    return r;
}
