/*
 * Reads CSS values and @page rules for the template checker, working on bytes and ASCII case.
 * eachNumber walks a value and skips quoted text and anything inside parentheses. It hands each
 * free-standing number, with the position just after it, to a callback, and spacedUnits and
 * bareNumbers then judge what follows that number. atPageSize finds an @page block among cssBlocks
 * and reads its size declaration as two lengths. looksLikeMarkerAttribute measures edit distance
 * to data-lmfield to catch misspelt marker attributes.
 */
#include "utemplatecheck_css.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ucss.h"
#include "ustr.h"
#include "uxml.h"

namespace {

// Counts '.' as a digit so that 1.5 or .5 reads as one run rather than two numbers.
bool isDigit(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// f(number, its position, the position after it) for each number of a value that stands on
// its own (not in quotes, brackets, a colour or a name); the position of its sign if any.
template <class F>
void eachNumber(std::string_view value, const F& f) {
    // Holds the opening quote character until its match turns up; everything quoted is skipped,
    // parentheses included.
    char quote = 0;
    int depth = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') quote = c;
        // Depth counts open parentheses, so digits inside rgb(...) or url(...) are never reported.
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        // A number may start only after a non-alphanumeric that is not '#' or '.'. So in "#333"
        // the first '3' follows '#' and each later '3' follows a digit, while "h1" is a name. A
        // leading '-' is not alphanumeric, so the number starts at its digit and the sign is left
        // out.
        const bool starts = depth == 0 && isDigit(c) && (i == 0 || (!std::isalnum((unsigned char)value[i - 1]) && value[i - 1] != '#' && value[i - 1] != '.'));
        if (!starts) continue;
        // n runs to the end of the digits and dots; setting i to n - 1 makes the loop resume at n.
        size_t n = i;
        while (n < value.size() && isDigit(value[n])) ++n;
        f(value.substr(i, n - i), n);
        i = n - 1;
    }
}

// Returns from itself when no letter or '%' follows, which callers read as "no unit".
size_t unitEnd(std::string_view value, size_t from) {
    while (from < value.size() && (std::isalpha((unsigned char)value[from]) || value[from] == '%')) ++from;
    return from;
}

}  // namespace

namespace {

// The end of a unit word after spaces from `after`, when a unit CSS reads is there; else 0.
size_t spacedUnitEnd(std::string_view value, size_t after) {
    // The unit must come after at least one space (u > after), be non-empty, end at a
    // non-alphanumeric or at the value's end, and be known to unitFromText. For "100 mm": after =
    // 3, u = 4, end = 6, giving 6.
    size_t u = after;
    while (u < value.size() && value[u] == ' ') ++u;
    const size_t end = unitEnd(value, u);
    const bool wordEnds = end == value.size() || !std::isalnum((unsigned char)value[end]);
    return u > after && end > u && wordEnds && unitFromText(lowerAscii(value.substr(u, end - u))) != ut_unknown ? end : 0;
}

}  // namespace

std::vector<std::string> spacedUnits(std::string_view value) {
    std::vector<std::string> found;
    // The text kept runs from the number's end through the unit, spaces included: "100 mm" is
    // reported as "100" + " mm".
    eachNumber(value, [&](std::string_view number, size_t after) {
        if (const size_t end = spacedUnitEnd(value, after))
            found.emplace_back(std::string(number) + std::string(value.substr(after, end - after)));
    });
    return found;
}

std::vector<std::string> bareNumbers(std::string_view name, std::string_view value) {
    std::vector<std::string> found;
    // A unitless line-height is a valid multiplier, so nothing in it is reported.
    if (name == "line-height") return found;
    eachNumber(value, [&](std::string_view number, size_t after) {
        // Skips numbers followed by a unit or '%', and also those with a spaced unit, which
        // spacedUnits reports.
        if (unitEnd(value, after) > after || spacedUnitEnd(value, after)) return;  // a unit, or a spaced one
        double v = 0;
        // Zero needs no unit, and text that does not parse is not a number to report.
        if (!parseDecimal(number, v) || v == 0) return;
        // In the font shorthand a bare 100 to 900 in steps of 100 is a weight: "font: 700 12pt"
        // reports nothing for 700.
        const bool weight = name == "font" && v >= 100 && v <= 900 && std::fmod(v, 100) == 0;
        // The number's view points into value, so the byte before it can be read directly; in
        // "12pt/1.2" that byte is '/'.
        const bool afterSlash = number.data() > value.data() && number.data()[-1] == '/';  // font: 12pt/1.2
        if (!weight && !afterSlash) found.emplace_back(number);
    });
    return found;
}

std::optional<TatPageSize> atPageSize(std::string_view css) {
    for (const TcssBlock& b : cssBlocks(css, 0, css.size())) {
        // rfind with position 0 is a starts-with test on the trimmed, lowered prelude.
        if (lowerAscii(trimView(b.prelude)).rfind("@page", 0) != 0) continue;
        // Lowering keeps the length, so a position in body plus b.open + 1 is the same position in
        // css.
        const std::string body = lowerAscii(css.substr(b.open + 1, b.close - b.open - 1));
        // Tries each "size" in turn. One that is not followed, after spaces, by ':' is skipped,
        // and so is one preceded by a letter, digit or '-', which rules out "font-size".
        for (size_t at = body.find("size"); at != std::string::npos; at = body.find("size", at + 4)) {
            size_t colon = at + 4;
            while (colon < body.size() && body[colon] == ' ') ++colon;
            if (colon >= body.size() || body[colon] != ':' || (at > 0 && (std::isalnum((unsigned char)body[at - 1]) || body[at - 1] == '-')))
                continue;
            // The value ends at the first ';' or '}', or at the end of the body when there is
            // neither.
            size_t end = body.find_first_of(";}", colon);
            const std::string value(trimView(std::string_view(body).substr(colon + 1, (end == std::string::npos ? body.size() : end) - colon - 1)));
            const size_t space = value.find(' ');
            // A one-word size returns at once rather than trying a later size declaration or
            // block.
            if (space == std::string::npos) return std::nullopt;
            TatPageSize size;
            textToDimension(value.substr(0, space), size.width);
            textToDimension(trimView(std::string_view(value).substr(space)), size.height);
            // A width or height that textToDimension left non-positive in inches makes the rule
            // unusable.
            if (convertDimension(size.width, ut_inch) <= 0 || convertDimension(size.height, ut_inch) <= 0) return std::nullopt;
            // Points at the first non-space byte of the value in the original css, one past the
            // colon.
            size.at = b.open + 1 + colon + 1;
            while (size.at < css.size() && css[size.at] == ' ') ++size.at;
            return size;
        }
    }
    return std::nullopt;
}

bool differentLength(const TDimension& a, const TDimension& b) {
    // Lengths within 0.005 inch of each other count as equal.
    return std::fabs(convertDimension(a, ut_inch) - convertDimension(b, ut_inch)) > 0.005;
}

namespace {

// Levenshtein distance kept in a single row. diagonal holds the previous row's entry at j - 1
// before it is overwritten. "data-lmfeild" differs from the marker by two substitutions and scores
// 2.
size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

bool looksLikeMarkerAttribute(std::string_view lowerName) {
    constexpr std::string_view marker = "data-lmfield";
    // The exact marker name is the real attribute, not a lookalike.
    if (lowerName == marker) return false;
    // "lmfield" is five edits away from data-lmfield, so it is named explicitly.
    return lowerName == "lmfield" || editDistance(lowerName, marker) <= 2;
}
