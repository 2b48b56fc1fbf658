#include "utemplatecheck.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_set>

#include "ucss.h"
#include "ustr.h"
#include "uxml.h"

namespace {

// "Line: L Column: C" of a byte, counted as the tokenizer counts an element's place
// (from the line feed before it, so a line's first byte is column 2 after line 1).
std::string placeOf(std::string_view ms, size_t at) {
    const size_t line = size_t(std::count(ms.begin(), ms.begin() + long(std::min(at, ms.size())), '\n')) + 1;
    const size_t start = at == 0 ? std::string_view::npos : ms.rfind('\n', at - 1);
    const size_t column = (start == std::string_view::npos ? at : at - start) + 1;
    return "Line: " + std::to_string(line) + " Column: " + std::to_string(column);
}

// An attribute's value as written.
std::optional<std::string_view> asWritten(const TqwkXML& xml, const TElement& e, std::string_view name) {
    return xml.attributeAsWritten(e.id, name);
}

bool isTag(const TElement& e) { return e.elementType == tt_opennode || e.elementType == tt_emptynode; }

// The length properties whose units the reader takes (or a browser lays out by).
bool isLengthProperty(std::string_view name) {
    static const char* const names[] = {"top", "left", "right", "bottom", "width", "height", "font", "font-size",
                                        "stroke-width", "line-height"};
    if (startsWith(name, "padding") || startsWith(name, "border")) return true;
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
}

// Number-and-letters words of a value whose unit the reader does not know ("2vh", "10ex").
std::vector<std::string> unreadUnits(std::string_view value) {
    std::vector<std::string> found;
    bool quoted = false;
    for (size_t i = 0; i < value.size();) {
        const char c = value[i];
        if (c == '\'' || c == '"') quoted = !quoted;
        const bool starts = !quoted && ((c >= '0' && c <= '9') || c == '.') && (i == 0 || (!std::isalnum((unsigned char)value[i - 1]) && value[i - 1] != '#'));
        if (!starts) {
            ++i;
            continue;
        }
        size_t n = i;
        while (n < value.size() && ((value[n] >= '0' && value[n] <= '9') || value[n] == '.')) ++n;
        size_t u = n;
        while (u < value.size() && (std::isalpha((unsigned char)value[u]) || value[u] == '%')) ++u;
        const std::string unit = lowerAscii(value.substr(n, u - n));
        if (u > n && unitFromText(unit) == ut_unknown) found.push_back(std::string(value.substr(i, u - i)));
        i = u;
    }
    return found;
}

// f(name in lower case, value as written) for each declaration of a style.
template <class F>
void eachDeclaration(std::string_view declarations, const F& f) {
    for (size_t from = 0; from < declarations.size();) {
        size_t semi = declarations.find(';', from);
        if (semi == std::string_view::npos) semi = declarations.size();
        const std::string_view decl = declarations.substr(from, semi - from);
        const size_t colon = decl.find(':');
        if (colon != std::string_view::npos) f(lowerAscii(trimView(decl.substr(0, colon))), decl.substr(colon + 1));
        from = semi + 1;
    }
}

class Tchecker {
public:
    explicit Tchecker(const TqwkXML& x) : xml(x), ms(x.ms) {}

    std::vector<std::string> run() {
        checkStyleElement();
        for (int i = 0; i < xml.count(); ++i) {
            const TElement& e = xml.elements[size_t(i)];
            if (!isTag(e)) continue;
            checkClass(i, e);
            if (const auto id = asWritten(xml, e, "id")) checkId(i, *id);
            if (const auto style = asWritten(xml, e, "style")) checkUnits(*style, [&] { return "at " + locus(i); });
            if (e.tag == "a" && asWritten(xml, e, "data-lmfield")) checkMarker(i, e);
            if (e.tag == "img") checkPicture(i, e);
        }
        return std::move(notes);
    }

private:
    void note(const std::string& text) { notes.push_back(text); }

    // The tokenizer's "Line: L Column: C" of element i, from an index of the file's line feeds
    // made once: a template with thousands of notes must not walk the file for each.
    std::string locus(int i) {
        if (feeds.empty()) {
            feeds.push_back(0);  // position 0 never counts as a line feed
            for (size_t k = 1; k < ms.size(); ++k)
                if (ms[k] == '\n') feeds.push_back(k);
        }
        const size_t c = size_t(xml.elements.at(size_t(i)).closeBracket);
        const size_t below = size_t(std::upper_bound(feeds.begin() + 1, feeds.end(), c) - feeds.begin()) - 1;
        return "Line: " + std::to_string(below + 1) + " Column: " + std::to_string(c - feeds[below] + 1);
    }

    int styleElement() const {
        for (int i = 0; i < xml.count(); ++i)
            if (xml.elements[size_t(i)].elementType == tt_opennode && xml.elements[size_t(i)].tag == "style") return i;
        return -1;
    }

    void checkStyleElement() {
        const int s = styleElement();
        if (s < 0) return;  // the reader refuses such a file
        const TElement& open = xml.elements[size_t(s)];
        const size_t from = size_t(open.closeBracket) + 1;
        const size_t to = open.elementNext > s ? size_t(xml.elements[size_t(open.elementNext)].firstByte) : from;
        const std::string_view css = ms.substr(from, to > from ? to - from : 0);
        const auto rule = pageRule(css);
        std::string size = "WIDTH HEIGHT";
        if (!rule) {
            note("no .PAGE rule in an \"@media screen,print\" block: the page size stays as it was (A4) at " +
                 locus(s));
        } else {
            const std::string_view body = css.substr(rule->open + 1, rule->close - rule->open - 1);
            const TCStyle st = checkPageRule(body, from + rule->open);
            if (st.width.u != ut_unknown && st.height.u != ut_unknown)
                size = dimensionToText(st.width) + " " + dimensionToText(st.height);
        }
        if (!hasAtPageRule(css))
            note("no @page rule: a browser prints on its default paper (Letter) and a larger page spills onto two "
                 "sheets; add \"@page { size: " + size + "; margin: 0 }\" to the style at " + locus(s));
    }

    // The rule's style, its sizes and units checked.
    TCStyle checkPageRule(std::string_view body, size_t at) {
        const TCStyle st = TCStyle::createfromString(body);
        for (const auto& [side, d] : {std::pair{"width", st.width}, std::pair{"height", st.height}}) {
            if (d.u != ut_unknown) continue;  // one of zero or below: the reader refuses it, with its place
            note(std::string("the .PAGE rule gives no ") + side + " that can be read (a number and one of in, cm, mm, q, "
                 "pt, pc, px) at " + placeOf(ms, at));
        }
        checkUnits(body, [&] { return "in the .PAGE rule at " + placeOf(ms, at); });
        return st;
    }

    // where: the place, worked out only for a note (finding a line is a walk through the file).
    template <class Where>
    void checkUnits(std::string_view declarations, const Where& where) {
        eachDeclaration(declarations, [&](const std::string& name, std::string_view value) {
            if (!isLengthProperty(name)) return;
            for (const std::string& word : unreadUnits(value))
                note("unit of \"" + word + "\" is not read (in, cm, mm, q, pt, pc, px, em or %) " + where());
        });
    }

    void checkClass(int i, const TElement& e) {
        static const char* const classes[] = {"PAGE", "COLUMN", "PARAGRAPH", "TEXT"};
        const auto cls = asWritten(xml, e, "class");
        if (!cls) return;
        for (const char* wanted : classes)
            if (*cls != wanted && lowerAscii(*cls) == lowerAscii(wanted))
                note("class \"" + std::string(*cls) + "\" differs from \"" + wanted +
                     "\" only in letter case: a browser and tarvik tell them apart (write \"" + wanted + "\") at " +
                     locus(i));
    }

    // A column's own id ("_name") is kept in lower case, as the properties editor writes it.
    void checkId(int i, std::string_view id) {
        if (!startsWith(id, "_") || lowerAscii(id) == id) return;
        note("id \"" + std::string(id) + "\" has capitals: a resave writes it as \"" + lowerAscii(id) +
             "\" and a script looking for \"" + std::string(id) + "\" will not find it at " + locus(i));
    }

    // A marker holds one text node: tarvik replaces the anchor, that node and the close tag.
    void checkMarker(int i, const TElement& e) {
        const std::string name(*asWritten(xml, e, "data-lmfield"));
        const bool hasText = e.elementType == tt_opennode && i + 1 < xml.count() &&
                             xml.elements[size_t(i + 1)].elementType == tt_text && e.elementNext == i + 2;
        if (trimView(name).empty())
            note("field marker without a name (data-lmfield=\"\") at " + locus(i));
        else if (!hasText)
            note("field marker \"" + name + "\" is empty or holds more than one text: give it a placeholder text at " +
                 locus(i));
    }

    // A picture fills its column in folant and its PDF; a browser needs the width for that.
    void checkPicture(int i, const TElement& e) {
        const auto cls = asWritten(xml, e, "class");
        if (!cls || lowerAscii(*cls) != "image" || fillsWidth(asWritten(xml, e, "style").value_or(""))) return;
        note("picture without \"width:100%\" in its style: a browser shows it at its own size where folant fills the "
             "column with it (write style=\"width:100%;height:auto;\") at " + locus(i));
    }

    static bool fillsWidth(std::string_view declarations) {
        bool fills = false;
        eachDeclaration(declarations, [&](const std::string& name, std::string_view value) {
            if (name == "width") fills = trimView(value) == "100%";  // the last one counts
        });
        return fills;
    }

    const TqwkXML& xml;
    const std::string_view ms;
    std::vector<std::string> notes;
    std::vector<size_t> feeds;  // the sentinel 0, then every line feed after position 0
};

}  // namespace

std::vector<std::string> templateWarnings(const TqwkXML& xml) { return Tchecker(xml).run(); }

std::vector<std::string> fieldNames(const TqwkXML& xml) {
    std::vector<std::string> names;
    std::unordered_set<std::string_view> seen;  // views into the document's bytes
    for (const TElement& e : xml.elements) {
        if (!isTag(e) || e.tag != "a") continue;
        const auto name = asWritten(xml, e, "data-lmfield");
        if (name && seen.insert(*name).second) names.emplace_back(*name);
    }
    return names;
}
