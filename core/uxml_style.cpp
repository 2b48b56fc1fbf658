// The inline style record.
#include <cstring>
#include <strings.h>

#include "uxml.h"

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::vector<std::string_view> splitAt(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (size_t from = 0;;) {
        size_t at = s.find(sep, from);
        parts.push_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

bool hugsSpace(char c) { return c == ':' || c == ';' || c == ',' || c == '/' || c == '\''; }

// The fixed point of the repeated replacements: double quotes become single ones,
// a run of spaces next to one of : ; , / ' disappears, any other run becomes one space.
std::string normalise(std::string_view s) {
    std::string t;
    t.reserve(s.size());
    size_t a = 0, b = s.size();
    auto blank = [](char c) { return (unsigned char)c <= ' '; };
    while (a < b && blank(s[a])) ++a;
    while (b > a && blank(s[b - 1])) --b;
    for (size_t i = a; i < b;) {
        char c = s[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            size_t j = i;
            while (j < b && (s[j] == '\t' || s[j] == '\n' || s[j] == '\r' || s[j] == ' ')) ++j;
            char before = t.empty() ? 0 : t.back();
            char after = s[j] == '"' ? '\'' : s[j];
            if (!hugsSpace(before) && !hugsSpace(after)) t += ' ';
            i = j;
            continue;
        }
        t += c == '"' ? '\'' : c;
        ++i;
    }
    return t;
}

}  // namespace

std::string_view TStyleList::nameOf(std::string_view line) {
    size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

std::string_view TStyleList::valueOf(std::string_view line) {
    size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

int TStyleList::indexOfName(std::string_view name) const {
    for (size_t k = 0; k < lines.size(); ++k) {
        size_t eq = lines[k].find('=');
        if (eq != std::string::npos && equalsNoCase(std::string_view(lines[k]).substr(0, eq), name)) return int(k);
    }
    return -1;
}

TBorder TCStyle::encodeBorder(std::string_view borderShorthand) {
    TBorder b;
    b.bWidth = {0, ut_px};
    std::string text(borderShorthand);
    size_t n = splitAt(text, ' ').size();
    if (n == 1) text = "1px " + text + " black";
    else if (n == 2) text = "1px " + text;
    else if (n != 3) return b;
    auto parts = splitAt(text, ' ');
    b.bStyle = borderStyleFromText(parts[1]);
    if (b.bStyle == bsNone) return b;
    std::string width(parts[0]);
    for (auto [word, px] : {std::pair{"medium", "4px"}, {"thin", "2px"}, {"thick", "6px"}})
        for (size_t at; (at = width.find(word)) != std::string::npos;) width.replace(at, strlen(word), px);
    textToDimension(width, b.bWidth);
    b.bColor = colorFromText(parts[2]);
    return b;
}

TCStyle TCStyle::createfromString(std::string_view s) {
    TCStyle st;
    st.parseDeclarations(s);
    return st;
}

TCStyle TCStyle::create(TattributeCollection& attributes) {
    int k = attributes.indexOfname("style");
    if (k < 0) return TCStyle();
    std::string v = attributes.value(k);
    size_t a = 0, b = v.size();
    while (a < b && (unsigned char)v[a] <= ' ') ++a;
    while (b > a && (unsigned char)v[b - 1] <= ' ') --b;
    return createfromString(std::string_view(v).substr(a, b - a));
}

void TCStyle::parseDeclarations(std::string_view s) {
    hasStyles = true;
    fontStyle = {};
    std::string t = normalise(s);

    // One declaration per ";", its first ":" becoming "=". A final empty declaration is no line.
    std::vector<std::string>& lines = styles.lines;
    std::string cur;
    bool named = false;
    for (char c : t) {
        if (c == ';') {
            lines.push_back(std::move(cur));
            cur.clear();
            named = false;
        } else if (c == ':' && !named) {
            cur += '=';
            named = true;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(std::move(cur));

    // Takes the first declaration of that name out of the list; the value lower-cased unless asked not to.
    auto take = [&](std::string_view name, std::string& value, bool lower = true) {
        int k = styles.indexOfName(name);
        if (k < 0) return false;
        std::string_view v = TStyleList::valueOf(lines[size_t(k)]);
        value = lower ? lowerAscii(v) : std::string(v);
        lines.erase(lines.begin() + k);
        return true;
    };
    std::string v;

    stroke = 0;
    stroke_dasharray = 0;
    stroke_width = {3.0, ut_px};
    border_top = border_right = border_bottom = border_left = TBorder{{0, ut_px}, bsNone, 0};
    anchor = AT_Start;

    if (take("text-anchor", v)) anchor = v == "end" ? AT_End : v == "middle" ? AT_Middle : AT_Start;
    if (take("border", v)) border_top = border_right = border_bottom = border_left = encodeBorder(v);
    for (auto [name, side] : {std::pair{"border-top", &border_top}, {"border-right", &border_right},
                              {"border-bottom", &border_bottom}, {"border-left", &border_left}})
        if (take(name, v)) *side = encodeBorder(v);

    padding_top = padding_right = padding_bottom = padding_left = {0, ut_px};
    if (take("padding", v)) {
        auto parts = splitAt(v, ' ');
        TDimension p[4];
        for (size_t k = 0; k < parts.size() && k < 4; ++k) {
            p[k] = {0, ut_px};
            textToDimension(parts[k], p[k]);
        }
        switch (parts.size()) {
        case 1: padding_top = padding_right = padding_bottom = padding_left = p[0]; break;
        case 2: padding_top = padding_bottom = p[0]; padding_right = padding_left = p[1]; break;
        case 3: padding_top = p[0]; padding_right = padding_left = p[1]; padding_bottom = p[2]; break;
        case 4: padding_top = p[0]; padding_right = p[1]; padding_bottom = p[2]; padding_left = p[3]; break;
        default: break;
        }
    }

    for (auto [name, field] : {std::pair{"top", &top}, {"height", &height}, {"left", &left},
                               {"width", &width}, {"bottom", &bottom}, {"right", &right}}) {
        *field = {1.0, ut_unknown};
        if (take(name, v)) textToDimension(v, *field);
    }
    if (take("stroke-width", v)) textToDimension(v, stroke_width);

    for (auto [name, field] : {std::pair{"stroke", &stroke}, {"fill", &fill}, {"color", &color}}) {
        *field = 0;
        if (take(name, v)) *field = colorFromText(v);
    }
    background_color = clNone;
    if (take("background-color", v)) background_color = colorFromText(v);

    textAlign = taUnknown;
    if (take("text-align", v)) {
        if (v == "left") textAlign = taLeft;
        else if (v == "right") textAlign = taRight;
        else if (v == "center" || v == "centre") textAlign = taCentre;
        else if (v == "justify") textAlign = taJustify;
    }
    if (take("text-decoration", v) && v == "underline") fontStyle.include(ffUnderline);
    visibility = take("visibility", v) && v == "hidden" ? visibility_hidden : visibility_visible;
    if (take("stroke-dasharray", v, false)) stroke_dasharray = splitAt(v, ',').size() == 2 ? 2 : 1;

    if (take("font", v, false)) {
        // Words split at spaces outside quotes, at quotes and at commas; empty words count.
        std::vector<std::string> words(1);
        bool quoted = false;
        for (char c : v) {
            if (c == '\'') quoted = !quoted;
            if (c == '\'' || c == ',' || (c == ' ' && !quoted)) words.emplace_back();
            else words.back() += c;
        }
        if (words.back().empty()) words.pop_back();
        auto remove = [&](std::string_view w) {
            for (size_t k = 0; k < words.size(); ++k)
                if (equalsNoCase(words[k], w)) {
                    words.erase(words.begin() + long(k));
                    return true;
                }
            return false;
        };
        if (remove("italic")) fontStyle.include(ffItalic);
        if (remove("bold")) fontStyle.include(ffBold);
        while (remove("normal")) {}
        if (words.size() > 1) {
            fontSize = {12.0, ut_unknown};
            textToDimension(words[0], fontSize);
            fontVSize = fontSize;
            textToDimension(words[0], fontVSize);
        }
        if (!words.empty()) words.erase(words.begin());
        if (!words.empty()) fontName = words[0];
    }
}
