// The inline style record.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "uxml.h"

namespace {

// Compares lengths first, so strncasecmp never reads past either view, and views need not end in a
// null byte because the count bounds the comparison.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Keeps empty pieces: "a,,b" gives "a", "", "b", an empty text gives one empty piece, and a
// trailing separator gives a trailing empty piece. The views point into s, so s must outlive the
// result.
std::vector<std::string_view> splitAt(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (size_t from = 0;;) {
        size_t at = s.find(sep, from);
        parts.push_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

// A run of whitespace touching one of these characters on either side is dropped entirely by
// normalise.
bool hugsSpace(char c) { return c == ':' || c == ';' || c == ',' || c == '/' || c == '\''; }

// The fixed point of the repeated replacements: double quotes become single ones,
// a run of spaces next to one of : ; , / ' disappears, any other run becomes one space.
std::string normalise(std::string_view s) {
    // Example: "  color : \"red\"  ;  x  y " trims to its inner text and becomes "color:'red';x
    // y". Only the run between x and y, with a letter on both sides, survives as one space.
    std::string t;
    t.reserve(s.size());
    size_t a = 0, b = s.size();
    // Trimming drops every control character and space, a wider set than the four whitespace
    // characters collapsed inside the text.
    auto blank = [](char c) { return (unsigned char)c <= ' '; };
    while (a < b && blank(s[a])) ++a;
    while (b > a && blank(s[b - 1])) --b;
    for (size_t i = a; i < b;) {
        char c = s[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            size_t j = i;
            while (j < b && (s[j] == '\t' || s[j] == '\n' || s[j] == '\r' || s[j] == ' ')) ++j;
            // before is read from the output, where double quotes are already single, so a run
            // after a rewritten quote is also dropped.
            char before = t.empty() ? 0 : t.back();
            // j is always below b here, because the last kept character is above a space and a
            // whitespace run cannot reach it; a double quote counts as a single one.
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

// Every property the record decodes, named in decodedNames; other declarations stay in `styles`.
enum Decoded {
    // The order must match decodedNames entry for entry, because decodedIndex returns an array
    // position that is then used as a Decoded value.
    dTextAnchor, dBorder, dBorderTop, dBorderRight, dBorderBottom, dBorderLeft, dPadding, dTop, dHeight, dLeft,
    dWidth, dBottom, dRight, dStrokeWidth, dStroke, dFill, dColor, dBackgroundColor, dTextAlign, dTextDecoration,
    dVisibility, dStrokeDasharray, dFont
};
constexpr std::string_view decodedNames[] = {
    "text-anchor", "border", "border-top", "border-right", "border-bottom", "border-left", "padding", "top",
    "height", "left", "width", "bottom", "right", "stroke-width", "stroke", "fill", "color", "background-color",
    "text-align", "text-decoration", "visibility", "stroke-dasharray", "font"};

// Linear case-insensitive search; an unknown or empty name gives -1.
int decodedIndex(std::string_view name) {
    for (size_t k = 0; k < std::size(decodedNames); ++k)
        if (equalsNoCase(name, decodedNames[k])) return int(k);
    return -1;
}

}  // namespace

// A line without "=" gives an empty name, not the whole line.
std::string_view TStyleList::nameOf(std::string_view line) {
    size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

// Everything after the first "=" is the value, further "=" signs included; a line without "="
// gives an empty value.
std::string_view TStyleList::valueOf(std::string_view line) {
    size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

// Lines without "=" never match; an empty name matches a line that starts with "=".
int TStyleList::indexOfName(std::string_view name) const {
    for (size_t k = 0; k < lines.size(); ++k) {
        size_t eq = lines[k].find('=');
        if (eq != std::string::npos && equalsNoCase(std::string_view(lines[k]).substr(0, eq), name)) return int(k);
    }
    return -1;
}

// Missing parts are filled in: "dashed" becomes "1px dashed black" and "dashed red" becomes "1px
// dashed red". Any other word count than one to three gives zero width and bsNone.
TBorder TCStyle::encodeBorder(std::string_view borderShorthand) {
    TBorder b;
    b.bWidth = {0, ut_px};
    std::string text(borderShorthand);
    size_t n = splitAt(text, ' ').size();
    if (n == 1) text = "1px " + text + " black";
    else if (n == 2) text = "1px " + text;
    else if (n != 3) return b;
    // The words are positional: width, then style, then colour.
    auto parts = splitAt(text, ' ');
    b.bStyle = borderStyleFromText(parts[1]);
    // When the style reads as bsNone, the border keeps zero width and colour 0.
    if (b.bStyle == bsNone) return b;
    std::string width(parts[0]);
    // Every occurrence of a keyword is replaced inside the width text, so "thin" reaches
    // textToDimension as "2px".
    for (auto [word, px] : {std::pair{"medium", "4px"}, {"thin", "2px"}, {"thick", "6px"}})
        for (size_t at; (at = width.find(word)) != std::string::npos;) width.replace(at, strlen(word), px);
    textToDimension(width, b.bWidth);
    b.bColor = colorFromText(parts[2]);
    return b;
}

// The result always has hasStyles set, even for an empty text, because parseDeclarations sets it.
TCStyle TCStyle::createfromString(std::string_view s) {
    TCStyle st;
    st.parseDeclarations(s);
    return st;
}

// Without a style attribute the default record is returned, with hasStyles false. An empty style
// attribute still gives hasStyles true.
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
    // fontStyle is cleared here, but fontSize, fontVSize and fontName are written only when a font
    // declaration supplies them.
    hasStyles = true;
    fontStyle = {};
    std::string t = normalise(s);

    // One declaration per ";", its first ":" becoming "=". A final empty declaration is no line.
    // The first declaration of each decoded name is taken out; the rest stay in `styles`.
    std::vector<std::string>& lines = styles.lines;
    // These views point into t or into rewritten, so both must outlive every call to take.
    std::string_view values[std::size(decodedNames)];
    std::string rewritten[std::size(decodedNames)];
    bool present[std::size(decodedNames)] = {};
    std::string_view text(t);
    // Example: "a:1;;b:2;" gives "a:1", then an empty declaration kept as an empty line, then
    // "b:2"; the final ";" ends the loop with no further line.
    for (size_t from = 0; from < text.size();) {
        size_t semi = text.find(';', from);
        std::string_view decl = text.substr(from, semi == std::string_view::npos ? std::string_view::npos : semi - from);
        from = semi == std::string_view::npos ? text.size() : semi + 1;
        // The name ends at the first "=" of the line: the first ":" or an "=" before it.
        size_t sep = decl.find_first_of("=:");
        // A declaration with neither ":" nor "=" never decodes and is kept verbatim as a line.
        int k = sep == std::string_view::npos ? -1 : decodedIndex(decl.substr(0, sep));
        // Only the first declaration of a decoded name is decoded; later duplicates fall through
        // and are stored in styles like unknown names.
        if (k >= 0 && !present[k]) {
            present[k] = true;
            values[k] = decl.substr(sep + 1);
            // After an "=", the first ":" is still to become "=" (in the value).
            if (decl[sep] == '=' && decl.find(':', sep) != std::string_view::npos) {
                rewritten[k] = values[k];
                rewritten[k][rewritten[k].find(':')] = '=';
                values[k] = rewritten[k];
            }
            continue;
        }
        // Appends to styles.lines; the list is not cleared here.
        std::string& line = lines.emplace_back(decl);
        if (size_t colon = line.find(':'); colon != std::string::npos) line[colon] = '=';
    }
    // The value of a decoded declaration, lower-cased unless asked not to.
    auto take = [&](Decoded name, std::string& value, bool lower = true) {
        // When absent, take returns false and leaves value as it was, so v may still hold an
        // earlier property's text; each use is guarded by this result.
        if (!present[name]) return false;
        value = lower ? lowerAscii(values[name]) : std::string(values[name]);
        return true;
    };
    std::string v;

    // Defaults are set before decoding, so a property that is absent resets its field rather than
    // keeping an older value.
    stroke = 0;
    stroke_dasharray = 0;
    stroke_width = {3.0, ut_px};
    border_top = border_right = border_bottom = border_left = TBorder{{0, ut_px}, bsNone, 0};
    anchor = AT_Start;

    if (take(dTextAnchor, v)) anchor = v == "end" ? AT_End : v == "middle" ? AT_Middle : AT_Start;
    // Per-side declarations override "border" whatever their order in the text, because take looks
    // properties up by name, not by position.
    if (take(dBorder, v)) border_top = border_right = border_bottom = border_left = encodeBorder(v);
    for (auto [name, side] : {std::pair{dBorderTop, &border_top}, {dBorderRight, &border_right},
                              {dBorderBottom, &border_bottom}, {dBorderLeft, &border_left}})
        if (take(name, v)) *side = encodeBorder(v);

    padding_top = padding_right = padding_bottom = padding_left = {0, ut_px};
    // This follows the one-to-four-value shorthand. For example, "1px 2px 3px" gives top 1px, left
    // and right 2px, and bottom 3px. Five or more words leave every side at 0px.
    if (take(dPadding, v)) {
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

    // {1.0, ut_unknown} is what each of the six geometry fields holds when its property is absent.
    for (auto [name, field] : {std::pair{dTop, &top}, {dHeight, &height}, {dLeft, &left},
                               {dWidth, &width}, {dBottom, &bottom}, {dRight, &right}}) {
        *field = {1.0, ut_unknown};
        if (take(name, v)) textToDimension(v, *field);
    }
    if (take(dStrokeWidth, v)) textToDimension(v, stroke_width);

    // An absent stroke, fill or color is 0, the same value as a declared colour that reads as 0,
    // whereas an absent background reads clNone.
    for (auto [name, field] : {std::pair{dStroke, &stroke}, {dFill, &fill}, {dColor, &color}}) {
        *field = 0;
        if (take(name, v)) *field = colorFromText(v);
    }
    background_color = clNone;
    if (take(dBackgroundColor, v)) background_color = colorFromText(v);

    textAlign = taUnknown;
    // Values are compared after lower-casing, so "CENTER" matches; an unrecognised value keeps
    // taUnknown.
    if (take(dTextAlign, v)) {
        if (v == "left") textAlign = taLeft;
        else if (v == "right") textAlign = taRight;
        else if (v == "center" || v == "centre") textAlign = taCentre;
        else if (v == "justify") textAlign = taJustify;
    }
    // Only the exact single word "underline" counts; "underline overline" sets nothing.
    if (take(dTextDecoration, v) && v == "underline") fontStyle.include(ffUnderline);
    // && binds before ?:, so an absent visibility or any value other than "hidden" gives
    // visibility_visible.
    visibility = take(dVisibility, v) && v == "hidden" ? visibility_hidden : visibility_visible;
    // The value is read without lower-casing. Two comma-separated parts give 2, any other count
    // gives 1 ("5,3,2" gives 1), and an absent value stays 0.
    if (take(dStrokeDasharray, v, false)) stroke_dasharray = splitAt(v, ',').size() == 2 ? 2 : 1;

    if (take(dFont, v, false)) {
        // Words split at spaces outside quotes, at quotes and at commas; empty words count.
        std::vector<std::string> words(1);
        // Example: the normalised "bold 12px'Times New Roman',serif" splits into "bold", "12px",
        // "Times New Roman", "", "serif". Spaces inside the quotes are kept.
        bool quoted = false;
        for (char c : v) {
            if (c == '\'') quoted = !quoted;
            if (c == '\'' || c == ',' || (c == ' ' && !quoted)) words.emplace_back();
            else words.back() += c;
        }
        // Only one trailing empty word is dropped.
        if (words.back().empty()) words.pop_back();
        auto remove = [&](std::string_view w) {
            for (size_t k = 0; k < words.size(); ++k)
                if (equalsNoCase(words[k], w)) {
                    words.erase(words.begin() + long(k));
                    return true;
                }
            return false;
        };
        // Only the first "italic" and the first "bold" are removed, while every "normal" goes.
        if (remove("italic")) fontStyle.include(ffItalic);
        if (remove("bold")) fontStyle.include(ffBold);
        while (remove("normal")) {}
        // A size is read only when another word follows it. For the example above, fontSize comes
        // from "12px" and fontName becomes "Times New Roman".
        if (words.size() > 1) {
            fontSize = {12.0, ut_unknown};
            textToDimension(words[0], fontSize);
            // fontVSize starts as a copy of fontSize and is then parsed again from the same word.
            fontVSize = fontSize;
            textToDimension(words[0], fontVSize);
        }
        // The first word is dropped even when it was not read as a size, so a lone remaining word
        // sets neither size nor name.
        if (!words.empty()) words.erase(words.begin());
        if (!words.empty()) fontName = words[0];
    }
}
