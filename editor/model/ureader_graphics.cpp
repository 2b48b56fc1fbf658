// Vector graphics of an svg block and the reference points they share.
#include <charconv>
#include <climits>
#include <cmath>

#include "ureader.h"
#include "ureader_impl.h"
#include "ustr.h"

namespace {

const char* kindWord(TSvgObjectType t) {
    switch (t) {
    case TSOT_TEXT: return " Text caption ";
    case TSOT_POLYLINE: return " Polyline ";
    case TSOT_SHAPE: return " Shape ";
    case TSOT_ARROW: return " Arrow ";
    case TSOT_LINE: return " Line ";
    case TSOT_CIRCLE: return " Circle ";
    case TSOT_RECTANGLE: return " Rectangle ";
    default: return " Round rectangle ";
    }
}

TDimension dimension(const std::string& text) {
    // The value is 0 px before textToDimension reads the text.
    TDimension d{0, ut_px};
    textToDimension(text, d);
    return d;
}

// Reads a fill value through the style parser by posing it as a background-color declaration, so
// fills use the same colour syntax.
TColor fillOf(const std::string& value) { return TCStyle::createfromString("background-color:" + value + ";").background_color; }

// Every non-digit separates numbers; read in pairs. Unsigned whole pixels.
std::vector<std::pair<int64_t, int64_t>> pairsOf(std::string_view d) {
    // "M10 20 L30 40" gives (10,20) and (30,40). A minus sign or decimal point only separates, so
    // "-5" reads 5 and "1.5" reads as 1 and 5. Each number caps at 2^40, and an odd last number is
    // dropped.
    std::vector<int64_t> numbers;
    int64_t cur = -1;
    for (char c : d) {
        if (c >= '0' && c <= '9') {
            cur = cur < 0 ? c - '0' : std::min<int64_t>(cur * 10 + (c - '0'), int64_t(1) << 40);
        } else if (cur >= 0) {
            numbers.push_back(cur);
            cur = -1;
        }
        // Scanning stops after more than 2 * maxPathPairs + 2 numbers, which still leaves more
        // pairs than allowed, so path can refuse an overlong path without reading all of it.
        if (numbers.size() > 2 * maxPathPairs + 2) break;
    }
    if (cur >= 0) numbers.push_back(cur);
    std::vector<std::pair<int64_t, int64_t>> pairs;
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) pairs.emplace_back(numbers[i], numbers[i + 1]);
    return pairs;
}

}  // namespace

// Left goes into the high 32 bits and top into the low 32 bits. Negative values keep their bit
// pattern, so distinct pairs give distinct keys.
uint64_t gripKey(int32_t left, int32_t top) { return uint64_t(uint32_t(left)) << 32 | uint32_t(top); }

int32_t Treader::pointAt(const TDimension& x, const TDimension& y) {
    // Place on the page becomes document pixels the way createColumn does it: y adds k page
    // strides and the client top.
    const int32_t yPixel = toPixels(double(k) * doc.pageStride() + doc.view().clientTopMemo + doc.dimToPixels(y));
    const int32_t xPixel = toPixels(double(doc.dimToPixels(x)) + 10);
    // The key adds 10 to y and makePoint gets the y without it. A point asked for twice at the
    // same place, or already loaded, returns the one index, so graphics that share an end share a
    // point.
    const uint64_t key = gripKey(xPixel, yPixel + 10);
    if (const auto found = points.find(key); found != points.end()) return found->second;
    const int32_t index = doc.makePoint(xPixel, yPixel);
    points.emplace(key, index);
    return index;
}

namespace {

// Turns one shape element at a time into a TSVG. Each shape is built from base, the stroke that
// svgChildren sets just before the shape is read. Every point goes through Treader::pointAt.
class TsvgReader {
public:
    explicit TsvgReader(Treader& r) : r(r) {}
    TSVG base;  // the stroke of the shape being read

    void add(TSVG g) {
        g.page = r.k + 1;
        g.name = "Page" + std::to_string(r.k + 1) + kindWord(g.element) + std::to_string(r.doc.svgs.size());
        r.doc.addGraphic(std::move(g));
    }

    int32_t point(const std::string& x, const std::string& y) { return r.pointAt(dimension(x), dimension(y)); }
    int32_t pixelPoint(int64_t x, int64_t y) {
        return r.pointAt({double(x), ut_px}, {double(y), ut_px});
    }

    void path(int id, const std::string& description) {
        TSVG g = base;
        std::string d = r.attribute(id, "d");
        const bool arrow = description.find("Arrow") != std::string::npos;
        // An arrow takes its coordinates from the description up to the first semicolon. The whole
        // description is also parsed as style below, where its width becomes the arrow width.
        if (arrow) d = description.substr(0, description.find(';'));
        // Any c or C in the data makes a polyline; otherwise the path is a shape.
        g.element = arrow ? TSOT_ARROW : d.find_first_of("cC") != std::string::npos ? TSOT_POLYLINE : TSOT_SHAPE;
        const auto pairs = pairsOf(d);
        if (pairs.size() > size_t(maxPathPairs)) r.fail("Path with more than " + std::to_string(maxPathPairs) + " points", id);
        std::vector<int32_t> points;
        for (auto [x, y] : pairs) points.push_back(pixelPoint(x, y));
        const TCStyle st = TCStyle::createfromString("background-color:" + r.attribute(id, "fill") + ";" + description);
        g.fill = st.background_color;
        if (arrow) {
            g.arrowWidth = st.width;
            // An arrow with no pairs starts at a point made for pixel (0, 0); with one pair it
            // ends where it starts.
            g.arrowfromPoint = points.size() > 0 ? points[0] : pixelPoint(0, 0);
            g.arrowtoPoint = points.size() > 1 ? points[1] : g.arrowfromPoint;
            g.arrow.emplace(r.doc.screenDPI());
        } else {
            g.polydrawlist = std::move(points);
        }
        add(std::move(g));
    }

    void line(int id) {
        TSVG g = base;
        g.element = TSOT_LINE;
        g.fromPoint = point(r.attribute(id, "x1"), r.attribute(id, "y1"));
        g.toPoint = point(r.attribute(id, "x2"), r.attribute(id, "y2"));
        add(std::move(g));
    }

    void circle(int id) {
        TSVG g = base;
        g.element = TSOT_CIRCLE;
        g.center = point(r.attribute(id, "cx"), r.attribute(id, "cy"));
        g.radius = dimension(r.attribute(id, "r"));
        g.fill = fillOf(r.attribute(id, "fill"));
        add(std::move(g));
    }

    void rect(int id) {
        TSVG g = base;
        const TDimension x = dimension(r.attribute(id, "x")), y = dimension(r.attribute(id, "y"));
        const TDimension w = dimension(r.attribute(id, "width")), h = dimension(r.attribute(id, "height"));
        const TDimension rx = dimension(r.attribute(id, "rx"));
        const int32_t first = r.pointAt(x, y);
        // The far corner is x plus width and y plus height, both converted to inches first, so the
        // two may be given in different units.
        const int32_t second = r.pointAt({convertDimension(x, ut_inch) + convertDimension(w, ut_inch), ut_inch},
                                         {convertDimension(y, ut_inch) + convertDimension(h, ut_inch), ut_inch});
        g.fill = fillOf(r.attribute(id, "fill"));
        // Any non-zero rx makes a round rectangle with that corner.
        if (rx.v != 0) {
            g.element = TSOT_ROUNDRECTANGLE;
            g.rrtopleft = first;
            g.rrbottomRight = second;
            g.rrcorner = rx;
        } else {
            g.element = TSOT_RECTANGLE;
            g.topleft = first;
            g.bottomRight = second;
        }
        add(std::move(g));
    }

private:
    Treader& r;
};

}  // namespace

// Children of an svg block, a group or a link: a browser draws shapes at any depth, in
// groups with or without a style; what is still not read is named in doc.notKept.
void Treader::svgChildren(int element, const std::string& inherited) {
    // Each level gets its own TsvgReader. The text of the latest desc applies to the next path and
    // is cleared after that path or by the next desc.
    TsvgReader reader(*this);
    std::string description;
    const TElement& open = el(element);
    for (int i = element + 1; i < open.elementNext; i = xml.nextSibling(i)) {
        const TElement& e = el(i);
        if (e.elementType != tt_opennode && e.elementType != tt_emptynode) continue;
        const std::string_view tag = e.tag;
        if (tag == "desc") {
            description.clear();
            // Only a text node directly after an open desc counts as its description; a "Point at"
            // description makes or finds a lone point at once.
            if (e.elementType == tt_opennode && e.elementNext > i + 1 && el(i + 1).elementType == tt_text)
                description = trim(utf16ToUtf8(decodeContent(el(i + 1).elementContent)));
            if (startsWith(description, "Point at ")) lonePoint(description);
            continue;
        }
        // A transform on anything but text drops the element, with everything under it.
        if (hasAttribute(i, "transform") && tag != "text") {
            droppedGraphic(i);
            continue;
        }
        if (tag == "text") {
            caption(i, inherited);
        } else if (tag == "g" || tag == "a") {
            // The group's own stroke text comes before what it inherits, and the joined text
            // passes down to its children.
            if (e.elementType == tt_opennode) svgChildren(i, strokeStyle(i) + ";" + inherited);
        } else if (tag == "path" || tag == "line" || tag == "circle" || tag == "rect") {
            reader.base = strokeOf(TCStyle::createfromString(strokeStyle(i) + ";" + inherited));
            if (tag == "path") reader.path(i, description);
            else if (tag == "line") reader.line(i);
            else if (tag == "circle") reader.circle(i);
            else reader.rect(i);
            if (tag == "path") description.clear();
        } else if (tag != "title" && tag != "metadata" && tag != "defs" && tag != "style") {
            droppedGraphic(i);
        }
    }
}

void Treader::svgBlock(int element) { svgChildren(element, ""); }

// An element's own stroke: its style, then its presentation attributes (CSS puts the style first).
std::string Treader::strokeStyle(int id) const {
    std::string text = attribute(id, "style");
    // A style of "stroke:red" with stroke-width="2" gives "stroke:red;stroke-width:2".
    for (const char* name : {"stroke", "stroke-width", "stroke-dasharray", "visibility"})
        if (hasAttribute(id, name)) text += std::string(";") + name + ":" + attribute(id, name);
    return text;
}

TSVG Treader::strokeOf(const TCStyle& st) {
    TSVG base;
    base.stroke = st.stroke;
    base.stroke_width = st.stroke_width;
    base.visibility = st.visibility;
    // A dash array of 0 or 2 stays as it is, and any other value becomes 1.
    base.dashStyle = st.stroke_dasharray == 0 ? 0 : st.stroke_dasharray == 2 ? 2 : 1;
    return base;
}

void Treader::droppedGraphic(int element) {
    // Only the first loss is named; later ones leave the note as it is.
    if (doc.notKept.empty()) doc.notKept = located("Graphic not kept", element);
}

// "Point at X Y" (whole pixels): a reference point that no graphic uses yet.
void Treader::lonePoint(const std::string& description) {
    // Exactly one pair is needed: "Point at 120 340" makes or finds the point at pixel (120, 340).
    // Any other count does nothing.
    const auto pairs = pairsOf(description);
    if (pairs.size() == 1) pointAt({double(pairs[0].first), ut_px}, {double(pairs[0].second), ut_px});
}

// The numbers of a caption's rotate(): separated by commas or spaces, decimals allowed.
// other: whether the transform holds more than the rotation.
static std::vector<double> rotateArguments(std::string_view transform, bool& other) {
    // The transform is lowered first, so ROTATE( is found too. "rotate(90, 120 340)" gives 90, 120
    // and 340 with other false; "translate(5,5) rotate(90)" sets other.
    const std::string lower = lowerAscii(transform);
    const size_t at = lower.find("rotate(");
    const size_t close = at == std::string::npos ? std::string::npos : lower.find(')', at);
    const std::string rest =
        at == std::string::npos ? lower : lower.substr(0, at) + (close == std::string::npos ? "" : lower.substr(close + 1));
    // other is also true for a transform that holds no rotate at all but is not blank.
    other = !trimView(rest).empty();
    std::vector<double> numbers;
    if (at == std::string::npos) return numbers;
    std::string_view args = std::string_view(lower).substr(at + 7, close == std::string::npos ? std::string::npos : close - at - 7);
    for (size_t i = 0; i < args.size();) {
        if (args[i] == ',' || (unsigned char)args[i] <= ' ') {
            ++i;
            continue;
        }
        size_t end = args.find_first_of(", \t\r\n", i);
        if (end == std::string_view::npos) end = args.size();
        double v = 0;
        // An unreadable number counts as 0 and keeps its place among the arguments.
        if (!parseDecimal(args.substr(i, end - i), v)) v = 0;
        numbers.push_back(v);
        i = end;
    }
    return numbers;
}

void Treader::caption(int id, const std::string& inherited) {
    // Builds a font shorthand from the caption's merged style, such as bold 12pt 'Arial', and
    // parses it back as textFontCSS. A size beyond a million points, or not a number, becomes 0.
    const TCStyle st = TCStyle::createfromString(attribute(id, "style") + ";" + inherited);
    std::string font;
    if (st.fontStyle.has(ffBold)) font += "bold ";
    if (st.fontStyle.has(ffItalic)) font += "italic ";
    const double size = std::nearbyint(convertDimension(st.fontSize, ut_pt));
    font += std::to_string(size > 1e6 || size < -1e6 || !(size == size) ? 0 : int(size)) + "pt '" + st.fontName + "'";
    TSVG g;
    g.element = TSOT_TEXT;
    g.textFontCSS = TCStyle::createfromString("font:" + font + ";");
    g.fill = st.fill;
    g.Anchor = st.anchor;
    g.visibility = st.visibility;
    // The transform attribute is required even when it holds no rotate.
    if (!hasAttribute(id, "transform")) fail("TRANSFORM attribute missing on TEXT CAPTION element", id);
    bool other = false;
    const std::vector<double> rotate = rotateArguments(attribute(id, "transform"), other);
    if (other) droppedGraphic(id);  // a translation or scale the caption cannot hold
    const double angle = rotate.empty() ? 0 : std::nearbyint(rotate[0]);
    // The angle is stored negated, so rotate(30) gives -30; a magnitude above a million gives 0.
    g.rotation = std::abs(angle) > 1e6 ? 0 : -int(angle);
    // The rotation's centre is the caption's origin; without one, the text's own place.
    if (rotate.size() >= 3)
        g.textorigin = pointAt({std::nearbyint(rotate[1]), ut_px}, {std::nearbyint(rotate[2]), ut_px});
    else
        g.textorigin = pointAt(dimension(attribute(id, "x")), dimension(attribute(id, "y")));
    TattributeCollection attrs(xml, id);
    const int idAt = attrs.indexOfname("id");
    // Entities decoded, as the browser reads the id, so that one the writer escaped reads back.
    g.idss = idAt >= 0 ? utf16ToUtf8(decodeContent(attrs.valueView(idAt))) : std::string();
    // All its text, markup inside or not, as a browser shows it.
    std::string text;
    const TElement& open = el(id);
    for (int i = id + 1; i < open.elementNext; ++i)
        if (el(i).elementType == tt_text) text += utf16ToUtf8(decodeContent(el(i).elementContent));
    g.labelText = trim(text);
    g.page = k + 1;
    // Named the way TsvgReader::add names shapes, by page and by the count of graphics so far.
    g.name = "Page" + std::to_string(k + 1) + kindWord(TSOT_TEXT) + std::to_string(doc.svgs.size());
    doc.addGraphic(std::move(g));
}
