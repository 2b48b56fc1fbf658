// Text as markup data: it can neither end an attribute nor open an element.
#pragma once

#include <string>
#include <string_view>

// `quote` stands for '"': text content wants "&#34;", which the interchange reader
// decodes and "&quot;" not.
inline std::string escapeMarkup(std::string_view s, std::string_view quote) {
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '"': r += quote; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            default: r += c;
        }
    }
    return r;
}
