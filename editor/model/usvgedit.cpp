// Rows of the graphic dialog, their checks, and graphics made or changed from them.
#include "usvgedit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

#include "ustr.h"

namespace {

// Lower-cases ASCII letters only, through lowerAsciiChar.
std::string lower(std::string_view s) {
    std::string t(s);
    for (char& c : t) c = lowerAsciiChar(c);
    return t;
}

// Equal length plus a case-insensitive prefix match makes this a whole-name comparison that
// ignores case.
bool sameName(std::string_view a, std::string_view b) { return a.size() == b.size() && startsWithNoCase(a, b); }

// The surrounding spaces separate the words when createGraphic builds a name such as "PAGE2 Circle
// 7".
const char* kindWord(TSvgObjectType t) {
    switch (t) {
    case TSOT_CIRCLE: return " Circle ";
    case TSOT_LINE: return " Line ";
    case TSOT_RECTANGLE: return " Rectangle ";
    case TSOT_ROUNDRECTANGLE: return " Round rectangle ";
    case TSOT_POLYLINE: return " Polyline ";
    case TSOT_SHAPE: return " Shape ";
    case TSOT_ARROW: return " Arrow ";
    default: return " Text caption ";
    }
}

// A CSS length with its unit: a number, then a unit the length conversions know, nothing more.
bool lengthWithUnit(std::string_view text, TDimension& d) {
    // "12.5px" gives n=4 and u=6; "12" (no unit) and "12 px" (u stops at the space) are both
    // refused.
    const std::string t = lower(trimView(text));
    size_t n = 0;
    while (n < t.size() && (t[n] == '-' || t[n] == '.' || (t[n] >= '0' && t[n] <= '9'))) ++n;
    size_t u = n;
    while (u < t.size() && t[u] >= 'a' && t[u] <= 'z') ++u;
    double v;
    if (u == n || u != t.size() || !parseDecimal(std::string_view(t).substr(0, n), v)) return false;
    const TUnitType unit = unitFromText(std::string_view(t).substr(n));
    if (convertDimension({1, unit}, ut_inch) == 0) return false;  // unknown units, dot600
    d = {v, unit};
    return true;
}

// Reuses the CSS style parser by wrapping the value in a background-color declaration.
TColor colourOf(const std::string& value) {
    return TCStyle::createfromString("Background-color:" + value + ";").background_color;
}

std::string pointName(const TDocument& doc, int32_t index) {
    // An index outside divs, including -1, gives an empty name.
    return index >= 0 && size_t(index) < doc.divs.size() ? doc.divs[size_t(index)].grip.hint : std::string();
}

const char* visibilityText(Tvisibilty v) {
    return v == visibility_hidden ? "hidden" : v == visibility_deleted ? "deleted" : "visible";
}

const char* anchorText(TAnchorType a) { return a == AT_Middle ? "middle" : a == AT_End ? "end" : "start"; }

std::string fontText(const TCStyle& f) {
    std::string font;
    if (f.fontStyle.has(ffBold)) font += "bold ";
    if (f.fontStyle.has(ffItalic)) font += "italic ";
    const double size = std::nearbyint(convertDimension(f.fontSize, ut_pt));
    // A size beyond a million either way, or NaN (which fails size > -1e6), is written as 0; bold
    // italic 12pt Arial gives "bold italic 12pt 'Arial'".
    return font + std::to_string(size > 1e6 || !(size > -1e6) ? 0 : int(size)) + "pt '" + f.fontName + "'";
}

const std::string lengthMessage = "\nDimension and units must be specified\nformat <Number><CSS unit name>\ne.g. ";

// The checks and fields of one graphic from rows; the first failure is kept and ends the work.
class TrowReader {
public:
    TrowReader(const TsvgRows& rows, const TpointNames& points) : rows(rows), points(points) {}
    std::string error;

    std::string text(std::string_view key) const { return rowValue(rows, key); }
    bool ok() const { return error.empty(); }
    // Only the first message is kept, so the dialog reports the earliest problem in reading order.
    void fail(std::string message) {
        if (ok()) error = std::move(message);
    }

    TDimension length(std::string_view key, const std::string& label, const char* example,
                      const std::string& empty = {}, bool positive = false) {
        TDimension d{0, ut_px};
        std::string t = text(key);
        if (trimView(t).empty() && !empty.empty()) t = empty;
        // After an earlier failure the text is not parsed and d stays 0px.
        if (ok() && (!lengthWithUnit(t, d) || (positive && !(d.v > 0)))) fail(label + lengthMessage + example);
        return d;
    }
    TDimension strokeWidth() { return length("Stroke-width", "Stroke-width", "0.12in"); }

    int32_t point(std::string_view key, const std::string& message) {
        // A missing name fails and still returns -1.
        const int32_t i = pointIndex(points, trimView(text(key)));
        if (i < 0) fail(message);
        return i;
    }
    // Two distinct points, or a failure.
    std::pair<int32_t, int32_t> pair(std::string_view a, std::string_view b, const std::string& missingA,
                                     const std::string& missingB, const std::string& same) {
        const int32_t first = point(a, missingA), second = point(b, missingB);
        // Compared only while no failure is kept, so two missing points (both -1) are not also
        // reported as equal.
        if (ok() && first == second) fail(same);
        return {first, second};
    }

    std::vector<int32_t> pointList(bool bezier) {
        std::vector<int32_t> list;
        for (const std::string& name : pointsRowNames(text("Points"))) {
            const int32_t i = pointIndex(points, name);
            // Unknown names still push -1, keeping the list aligned with the row; the kept error
            // stops the graphic being used.
            if (i < 0) fail(name + " does not exist");
            list.push_back(i);
        }
        const size_t n = list.size();
        // Valid counts are 4, 7, 10 and so on; n<4 is tested first, so n-1 never wraps for an
        // empty list.
        if (bezier && (n < 4 || (n - 1) % 3 != 0))
            fail(std::to_string(n) + " points defined \nBezier polyline must be at least 4 points\nand then increasing by "
                                     "multiples of 3 points\ne.g. 4 points, 7 points, 10 points, 13 points etc");
        if (n > maxGraphicPoints)
            fail(std::to_string(n) + " points defined \nA polyline or shape may have at most " +
                 std::to_string(maxGraphicPoints) + " points");
        return list;
    }

    int32_t rotation() {
        const std::string t = trim(text("Rotate"));
        int v = -1;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        // The whole text must be an integer: "90.5" stops at the dot and "" fails to parse, so
        // both are refused.
        if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v < 0 || v > 359)
            fail("Rotate angle in degrees must be between 0 and 359");
        return v;
    }

private:
    const TsvgRows& rows;
    const TpointNames& points;
};

void readLine(TrowReader& r, TSVG& g) {
    g.stroke_width = r.strokeWidth();
    std::tie(g.fromPoint, g.toPoint) = r.pair("From", "To", "Origin point \"FROM\" not specified",
                                              "Destination point \"TO\" not specified", "FROM and TO points must be different");
    const std::string style = trim(r.text("Style"));
    // Any other style text, including blank, becomes solid (0).
    g.dashStyle = style == "dashed" ? 1 : style == "dotted" ? 2 : 0;
}

void readArrow(TrowReader& r, TSVG& g, int32_t screenDPI) {
    g.stroke_width = r.strokeWidth();
    g.arrowWidth = r.length("Width", "Width", "0.12in");
    std::tie(g.arrowfromPoint, g.arrowtoPoint) =
        r.pair("From", "To", "Origin point \"FROM\" not specified", "Destination point \"TO\" not specified",
               "FROM and TO points must be different");
    // A fresh shaper sized for the screen, so no cached path from before carries over.
    g.arrow.emplace(screenDPI);
}

void readCircle(TrowReader& r, TSVG& g) {
    g.stroke_width = r.strokeWidth();
    // A blank radius falls back to 30px; it must be positive.
    g.radius = r.length("Radius", "Circle Radius", "1.12in", "30px", true);
    g.center = r.point("Center", "Center point not specified");
}

void readRectangle(TrowReader& r, TSVG& g) {
    g.stroke_width = r.strokeWidth();
    const bool round = g.element == TSOT_ROUNDRECTANGLE;
    // Read before the corner points, so a bad corner radius is the error shown when both are
    // wrong.
    if (round) g.rrcorner = r.length("Corner radius", "Round rectangle corner radius", "1.12in", "10px", true);
    const auto [a, b] = r.pair("Topleft", "Bottomright", "Rectangle \"TOPLEFT\" not specified",
                               "Rectangle \"BOTTOMRIGHT\" not specified",
                               "\"TOPLEFT\" and \"BOTTOMRIGHT\" points must be different");
    (round ? g.rrtopleft : g.topleft) = a;
    (round ? g.rrbottomRight : g.bottomRight) = b;
}

void readCaption(TrowReader& r, TSVG& g) {
    g.textorigin = r.point("Origin", "Origin point not specified");
    g.rotation = r.rotation();
    const std::string align = trim(r.text("Align"));
    // Unrecognised alignment text becomes start.
    g.Anchor = align == "middle" ? AT_Middle : align == "end" ? AT_End : AT_Start;
    g.labelText = r.text("Caption");
    g.idss = trim(r.text("ID"));
    // The font row is parsed as a CSS font shorthand.
    g.textFontCSS = TCStyle::createfromString("font:" + r.text("Font") + ";");
}

}  // namespace

std::string rowValue(const TsvgRows& rows, std::string_view key) {
    // The first row with the key wins; a missing key gives an empty value.
    for (const TsvgRow& r : rows)
        if (r.key == key) return r.value;
    return {};
}

bool setRowValue(TsvgRows& rows, std::string_view key, const std::string& value) {
    // Only an existing row is changed; a missing key adds no row and returns false.
    for (TsvgRow& r : rows)
        if (r.key == key) {
            r.value = value;
            return true;
        }
    return false;
}

int32_t pageUnder(const TDocument& doc, int32_t y) {
    const TView& v = doc.view();
    const int32_t stride = doc.pageStride();
    // Converts a window y to document space before dividing; with clientTopMemo 50, vScrollPos
    // 2000 and stride 1100, y=150 lands on page (150-50+2000)/1100+1 = 2. Without a stride every y
    // is page 1.
    return stride > 0 ? (y - v.clientTopMemo + v.vScrollPos) / stride + 1 : 1;
}

TpointNames pointsOnPage(const TDocument& doc, int32_t page) {
    const int32_t stride = doc.pageStride();
    TpointNames names;
    for (size_t i = 0; i < doc.divs.size(); ++i) {
        const TDIV& d = doc.divs[i];
        // A deleted point is painted no more: nothing new may hang on it.
        if (!isPoint(d) || d.visibility == visibility_deleted) continue;
        // The same 1-based page formula as pageUnder, applied to the point's absolute y.
        if ((stride > 0 ? d.gripAbsoluteY / stride + 1 : 1) == page) names.push_back({d.grip.hint, int32_t(i)});
    }
    return names;
}

int32_t pointIndex(const TpointNames& points, std::string_view name) {
    // The first case-insensitive match wins; -1 when none matches.
    for (const TpointName& p : points)
        if (sameName(p.name, name)) return p.index;
    return -1;
}

// Drops the first five characters: "point12" gives "12", which pointsRowNames turns back into
// "point12"; a hint shorter than five gives "".
std::string pointNumber(const std::string& hint) { return hint.substr(std::min<size_t>(5, hint.size())); }

std::vector<std::string> pointsRowNames(std::string_view row) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < row.size()) {
        // Splits on single spaces; repeated or leading spaces give empty parts, which are skipped.
        const size_t end = std::min(row.find(' ', at), row.size());
        const std::string_view part = row.substr(at, end - at);
        // "3 4 corner" gives point3, point4 and corner: only a leading digit adds the prefix.
        if (!part.empty()) names.push_back((part[0] >= '0' && part[0] <= '9' ? "point" : "") + std::string(part));
        at = end + 1;
    }
    return names;
}

const std::vector<TsvgKind>& createKinds() {
    // Built once and shared by every caller.
    static const std::vector<TsvgKind> kinds = {
        {"*    Circle", TSOT_CIRCLE},          {"*    Line", TSOT_LINE},
        {"*    Rectangle", TSOT_RECTANGLE},    {"*    Round rectangle", TSOT_ROUNDRECTANGLE},
        {"*    Bezier polyline", TSOT_POLYLINE}, {"*    Shape", TSOT_SHAPE},
        {"*    Arrow", TSOT_ARROW},            {"*    Text caption", TSOT_TEXT}};
    return kinds;
}

TsvgRows createRows(TSvgObjectType type, const TpointNames& points, const TsvgDefaults& df) {
    const size_t n = points.size();
    // A new graphic starts from the page's last two points: A is the second last and B the last;
    // with one point only A is filled.
    const std::string A = n >= 2 ? points[n - 2].name : n == 1 ? points[0].name : std::string();
    const std::string B = n >= 2 ? points[n - 1].name : std::string();
    auto last = [&](size_t count) {
        std::string joined;
        // The last count names, or "" when the page has fewer; with five points and count 3, i
        // runs 2 to 4.
        for (size_t i = n - std::min(n, count); n >= count && i < n; ++i) joined += (joined.empty() ? "" : " ") + points[i].name;
        return joined;
    };
    switch (type) {
    case TSOT_SHAPE: return {{"Points", last(3)}, {"Stroke", df.stroke}, {"Fill", "none"}, {"Stroke-width", df.strokewidth}};
    case TSOT_POLYLINE: return {{"Points", last(4)}, {"Stroke", "black"}, {"Fill", "none"}, {"Stroke-width", df.strokewidth}};
    case TSOT_LINE:
        return {{"From", A}, {"To", B}, {"Stroke", "black"}, {"Stroke-width", df.strokewidth}, {"Style", "solid"}};
    case TSOT_ARROW:
        return {{"From", A}, {"To", B}, {"Stroke", "none"}, {"Stroke-width", "0px"}, {"Width", df.arrowwidth},
                {"Fill", df.arrowfill}};
    case TSOT_CIRCLE:
        return {{"Center", A}, {"Radius", df.radius}, {"Stroke", "black"}, {"Stroke-width", df.strokewidth}, {"Fill", "none"}};
    case TSOT_TEXT:
        return {{"Origin", A}, {"Fill", df.stroke}, {"Align", df.align}, {"Font", df.fontshorthand},
                {"Caption", df.caption}, {"Rotate", df.rotate}};
    // Rectangles, round rectangles and any other kind share these rows.
    default: {
        TsvgRows rows = {{"Topleft", A}, {"Bottomright", B}, {"Stroke", df.stroke}, {"Stroke-width", df.strokewidth}, {"Fill", "none"}};
        if (type == TSOT_ROUNDRECTANGLE) rows.push_back({"Corner radius", "3px"});
        return rows;
    }
    }
}

TsvgRows editRows(const TDocument& doc, int32_t index) {
    const TSVG& g = doc.svgAt(index);
    const std::string stroke = colorToText(g.stroke), width = dimensionToText(g.stroke_width), fill = colorToText(g.fill);
    // Visibility and the Z Order row close every kind's rows; a caption places them in the middle
    // instead.
    const TsvgRows tail = {{"Visibility", visibilityText(g.visibility)}, {"Z Order", ""}};
    TsvgRows rows;
    switch (g.element) {
    case TSOT_POLYLINE:
    case TSOT_SHAPE: {
        std::string list;
        // Each entry adds a leading space, which pointsRowNames skips when the rows are read back.
        for (int32_t p : g.polydrawlist) list += " " + pointNumber(pointName(doc, p));
        rows = {{"Stroke", stroke}, {"Stroke-width", width}, {"Fill", fill}, {"Points", list}};
        break;
    }
    case TSOT_ARROW:
        rows = {{"From", pointName(doc, g.arrowfromPoint)}, {"To", pointName(doc, g.arrowtoPoint)}, {"Stroke", stroke},
                {"Stroke-width", width}, {"Width", dimensionToText(g.arrowWidth)}, {"Fill", fill}};
        break;
    case TSOT_TEXT:
        // Returns at once, so the tail append below is not repeated for captions.
        return {{"ID", g.idss}, {"Origin", pointName(doc, g.textorigin)}, {"Fill", fill}, {"Align", anchorText(g.Anchor)},
                tail[0], tail[1], {"Font", fontText(g.textFontCSS)}, {"Caption", g.labelText},
                {"Rotate", std::to_string(g.rotation)}};
    case TSOT_LINE:
        rows = {{"From", pointName(doc, g.fromPoint)}, {"To", pointName(doc, g.toPoint)}, {"Stroke", stroke},
                {"Style", g.dashStyle == 1 ? "dashed" : g.dashStyle == 2 ? "dotted" : "solid"}, {"Stroke-width", width}};
        break;
    case TSOT_CIRCLE:
        rows = {{"Center", pointName(doc, g.center)}, {"Radius", dimensionToText(g.radius)}, {"Stroke", stroke},
                {"Stroke-width", width}, {"Fill", fill}};
        break;
    default: {
        const bool round = g.element == TSOT_ROUNDRECTANGLE;
        rows = {{"Topleft", pointName(doc, round ? g.rrtopleft : g.topleft)},
                {"Bottomright", pointName(doc, round ? g.rrbottomRight : g.bottomRight)}, {"Stroke", stroke},
                {"Stroke-width", width}, {"Fill", fill}};
        if (round) rows.push_back({"Corner radius", dimensionToText(g.rrcorner)});
    }
    }
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

std::string rowsToGraphic(const TsvgRows& rows, const TpointNames& points, int32_t screenDPI, TSVG& g) {
    // The work is done on a copy, so g is left unchanged when any check fails.
    TSVG next = g;
    TrowReader r(rows, points);
    switch (next.element) {
    case TSOT_LINE: readLine(r, next); break;
    case TSOT_ARROW: readArrow(r, next, screenDPI); break;
    case TSOT_CIRCLE: readCircle(r, next); break;
    case TSOT_RECTANGLE:
    case TSOT_ROUNDRECTANGLE: readRectangle(r, next); break;
    case TSOT_TEXT: readCaption(r, next); break;
    case TSOT_POLYLINE:
    case TSOT_SHAPE:
        next.stroke_width = r.strokeWidth();
        next.polydrawlist = r.pointList(next.element == TSOT_POLYLINE);
        break;
    }
    // Colours are read only after every check has passed.
    if (!r.ok()) return r.error;
    // Captions have no stroke row; their colour comes from Fill.
    if (next.element != TSOT_TEXT) next.stroke = colourOf(r.text("Stroke"));
    next.fill = colourOf(r.text("Fill"));
    g = std::move(next);
    return {};
}

int32_t createGraphic(TDocument& doc, TSvgObjectType type, int32_t page, const TsvgRows& rows,
                      const TpointNames& points, std::string& error) {
    TSVG g;
    g.element = type;
    g.page = page;
    error = rowsToGraphic(rows, points, doc.screenDPI(), g);
    // On failure -1 is returned and error holds the first message.
    if (!error.empty()) return -1;
    // The number is the graphic count before adding.
    g.name = "PAGE" + std::to_string(page) + kindWord(type) + std::to_string(doc.svgs.size());
    return doc.addGraphic(std::move(g));
}

std::string applyRows(TDocument& doc, int32_t index, const TsvgRows& rows, const TpointNames& points) {
    TSVG& g = doc.svgAt(index);
    TSVG next = g;
    if (std::string error = rowsToGraphic(rows, points, doc.screenDPI(), next); !error.empty()) return error;
    // "hidden" and "visible" are taken as written, any other non-blank text deletes the graphic,
    // and a blank row keeps its visibility.
    const std::string visibility = trim(rowValue(rows, "Visibility"));
    if (visibility == "hidden") next.visibility = visibility_hidden;
    else if (visibility == "visible") next.visibility = visibility_visible;
    else if (!visibility.empty()) next.visibility = visibility_deleted;
    g = std::move(next);
    return {};
}

void followDefaults(TsvgDefaults& df, const TSVG& g, const TsvgRows& rows) {
    // Captions record only the font row's text, rotation and alignment, then stop.
    if (g.element == TSOT_TEXT) {
        df.fontshorthand = rowValue(rows, "Font");
        df.rotate = std::to_string(g.rotation);
        df.align = anchorText(g.Anchor);
        return;
    }
    df.strokewidth = dimensionToText(g.stroke_width);
    df.stroke = colorToText(g.stroke);
    // Arrows record width and fill into their own defaults, leaving the shape fill alone.
    if (g.element == TSOT_ARROW) {
        df.arrowwidth = dimensionToText(g.arrowWidth);
        df.arrowfill = colorToText(g.fill);
        return;
    }
    // Lines have no fill row, so only other kinds update the fill default; only circles update the
    // radius.
    if (g.element != TSOT_LINE) df.fill = colorToText(g.fill);
    if (g.element == TSOT_CIRCLE) df.radius = dimensionToText(g.radius);
}

