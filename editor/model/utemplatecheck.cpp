#include "utemplatecheck.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <optional>
#include <unordered_set>

#include "ucss.h"
#include "utemplatecheck_css.h"
#include "ufieldmarker.h"
#include "ustr.h"
#include "uxml.h"

namespace {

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

// f(name in lower case, value as written, where the declaration's name begins) for each
// declaration of a style.
template <class F>
void eachDeclaration(std::string_view declarations, const F& f) {
    for (size_t from = 0; from < declarations.size();) {
        size_t semi = declarations.find(';', from);
        if (semi == std::string_view::npos) semi = declarations.size();
        const std::string_view decl = declarations.substr(from, semi - from);
        const size_t colon = decl.find(':');
        const size_t name = decl.find_first_not_of(" \t\r\n");
        if (colon != std::string_view::npos)
            f(lowerAscii(trimView(decl.substr(0, colon))), decl.substr(colon + 1), from + std::min(name, colon));
        from = semi + 1;
    }
}

// Where a view into the document begins.
size_t offsetIn(std::string_view ms, std::string_view part) { return size_t(part.data() - ms.data()); }

class Tchecker {
public:
    explicit Tchecker(const TqwkXML& x) : xml(x), ms(x.ms) {}

    std::vector<std::string> run() {
        checkStyleElement();
        const std::vector<int> markers = fieldMarkerElements(xml);
        for (int i = 0; i < xml.count(); ++i) {
            const TElement& e = xml.elements[size_t(i)];
            if (!isTag(e)) continue;
            checkClass(i, e);
            if (const auto id = asWritten(xml, e, "id")) checkId(i, *id);
            if (const auto style = asWritten(xml, e, "style")) checkStyle(e, *style);
            checkAttributeNames(i, e);
            if (std::binary_search(markers.begin(), markers.end(), i)) checkMarker(i, e);
            if (e.tag == "img") checkPicture(i, e);
        }
        return std::move(notes);
    }

private:
    void note(const std::string& text) { notes.push_back(text); }

    // The tokenizer's "Line: L Column: C" of element i, from an index of the file's line feeds
    // made once: a template with thousands of notes must not walk the file for each.
    std::string locus(int i) { return placeAt(size_t(xml.elements.at(size_t(i)).closeBracket)); }

    // The same of any byte of the document.
    std::string placeAt(size_t c) {
        if (feeds.empty()) {
            feeds.push_back(0);  // position 0 never counts as a line feed
            for (size_t k = 1; k < ms.size(); ++k)
                if (ms[k] == '\n') feeds.push_back(k);
        }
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
            checkPageSelector(rule->prelude);
            const TCStyle st = checkPageRule(body, from + rule->open);
            if (st.width.u != ut_unknown && st.height.u != ut_unknown) {
                size = dimensionToText(st.width) + " " + dimensionToText(st.height);
                checkAtPageSize(css, from, st);
            }
        }
        if (!hasAtPageRule(css))
            note("no @page rule: a browser prints on its default paper (Letter) and a larger page spills onto two "
                 "sheets; add \"@page { size: " + size + "; margin: 0 }\" to the style at " + locus(s));
    }

    // The rule's style, its sizes and units checked; `at` is its "{".
    TCStyle checkPageRule(std::string_view body, size_t at) {
        const TCStyle st = TCStyle::createfromString(body);
        for (const auto& [side, d] : {std::pair{"width", st.width}, std::pair{"height", st.height}}) {
            if (d.u != ut_unknown) continue;  // one of zero or below: the reader refuses it, with its place
            size_t where = at;  // the declaration when there is one
            eachDeclaration(body, [&](const std::string& name, std::string_view, size_t k) {
                if (name == side) where = at + 1 + k;
            });
            note(std::string("the .PAGE rule gives no ") + side + " that can be read (a number and one of in, cm, mm, q, "
                 "pt, pc, px) at " + placeAt(where));
        }
        checkUnits(body, at + 1, "in the .PAGE rule ");
        return st;
    }

    // A browser matches class names as written: ".page" is no rule for class="PAGE".
    void checkPageSelector(std::string_view prelude) {
        if (prelude.find(".PAGE") != std::string_view::npos) return;
        note("the page rule is written \"" + std::string(trimView(prelude)) + "\": a browser matches class names as "
             "written and ignores it (write \".PAGE\") at " + placeAt(offsetIn(ms, trimView(prelude))));
    }

    // A browser prints on the @page size: another .PAGE size is cut or lost on the sheet.
    void checkAtPageSize(std::string_view css, size_t from, const TCStyle& page) {
        const auto paper = atPageSize(css);
        if (!paper || (!differentLength(paper->width, page.width) && !differentLength(paper->height, page.height))) return;
        note("the @page size \"" + dimensionToText(paper->width) + " " + dimensionToText(paper->height) +
             "\" differs from the .PAGE size \"" + dimensionToText(page.width) + " " + dimensionToText(page.height) +
             "\": a browser prints on paper of the @page size (give both the same size) at " + placeAt(from + paper->at));
    }

    // `at`: where the declarations begin in the document.
    void checkUnits(std::string_view declarations, size_t at, const std::string& within = "") {
        eachDeclaration(declarations, [&](const std::string& name, std::string_view value, size_t k) {
            if (!isLengthProperty(name)) return;
            const auto where = [&] { return within + "at " + placeAt(at + k); };
            for (const std::string& word : unreadUnits(value))
                note("unit of \"" + word + "\" is not read (in, cm, mm, q, pt, pc, px, em or %) " + where());
            for (const std::string& word : spacedUnits(value))
                note("\"" + word + "\" has a space before its unit: a browser ignores the declaration and folant reads "
                     "pixels (write it without the space) " + where());
            for (const std::string& number : bareNumbers(name, value))
                note("\"" + number + "\" in \"" + name + "\" has no unit: a browser ignores the declaration (write a "
                     "unit, as \"" + number + (name.rfind("font", 0) == 0 ? "pt" : "px") + "\") " + where());
        });
    }

    void checkStyle(const TElement& e, std::string_view style) {
        const size_t at = offsetIn(ms, style);
        checkUnits(style, at);
        if (asWritten(xml, e, "class") == "TEXT") checkRunFont(style, at);
    }

    // The reader takes a run's font from "font" alone.
    void checkRunFont(std::string_view style, size_t at) {
        bool shorthand = false;
        std::optional<size_t> longhand;
        eachDeclaration(style, [&](const std::string& name, std::string_view, size_t k) {
            if (name == "font") shorthand = true;
            else if (!longhand && (name == "font-size" || name == "font-family" || name == "font-weight" || name == "font-style"))
                longhand = k;
        });
        if (longhand && !shorthand)
            note("the run's font is given by font-size, font-family, font-weight or font-style, which folant does not "
                 "read: write \"font: normal|italic normal|bold SIZEpt 'FACE'\" at " + placeAt(at + *longhand));
        if (!shorthand) return;
        const double points = std::nearbyint(convertDimension(TCStyle::createfromString(style).fontSize, ut_pt));
        if (!(points >= 4 && points <= 144))
            note("the run's font gives no size folant reads (4 to 144 points): write \"font: normal|italic "
                 "normal|bold SIZEpt 'FACE'\" at " + placeAt(at));
    }

    // Only data-lmfield on an a element is a field marker.
    void checkAttributeNames(int i, const TElement& e) {
        for (int32_t k = 0; k < e.attributeCount; ++k) {
            const std::string name = xml.attributeName(xml.attributeStore[size_t(e.firstAttribute + k)]);
            if (looksLikeMarkerAttribute(name))
                note("attribute \"" + name + "\" looks like a misspelt field marker: tarvik fills only \"data-lmfield\" at " +
                     locus(i));
            else if (name == "data-lmfield" && e.tag != "a")
                note("data-lmfield on a \"" + std::string(e.tag) + "\" element is no field marker: tarvik fills only an "
                     "a element carrying it (write <a data-lmfield=…>) at " + locus(i));
        }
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
        eachDeclaration(declarations, [&](const std::string& name, std::string_view value, size_t) {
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

std::vector<std::string> fieldNames(const TqwkXML& xml) { return fieldMarkerNames(xml); }
