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

int toInt(std::string_view s) {
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : 0;
}

TDimension dimension(const std::string& text) {
    TDimension d{0, ut_px};
    textToDimension(text, d);
    return d;
}

TColor fillOf(const std::string& value) { return TCStyle::createfromString("background-color:" + value + ";").background_color; }

// Every non-digit separates numbers; read in pairs. Unsigned whole pixels.
std::vector<std::pair<int64_t, int64_t>> pairsOf(std::string_view d) {
    std::vector<int64_t> numbers;
    int64_t cur = -1;
    for (char c : d) {
        if (c >= '0' && c <= '9') {
            cur = cur < 0 ? c - '0' : std::min<int64_t>(cur * 10 + (c - '0'), int64_t(1) << 40);
        } else if (cur >= 0) {
            numbers.push_back(cur);
            cur = -1;
        }
        if (numbers.size() > 2 * maxPathPairs + 2) break;
    }
    if (cur >= 0) numbers.push_back(cur);
    std::vector<std::pair<int64_t, int64_t>> pairs;
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) pairs.emplace_back(numbers[i], numbers[i + 1]);
    return pairs;
}

}  // namespace

uint64_t gripKey(int32_t left, int32_t top) { return uint64_t(uint32_t(left)) << 32 | uint32_t(top); }

int32_t Treader::pointAt(const TDimension& x, const TDimension& y) {
    const int32_t yPixel = toPixels(double(k) * doc.pageStride() + doc.view().clientTopMemo + doc.dimToPixels(y));
    const int32_t xPixel = toPixels(double(doc.dimToPixels(x)) + 10);
    const uint64_t key = gripKey(xPixel, yPixel + 10);
    if (const auto found = points.find(key); found != points.end()) return found->second;
    const int32_t index = doc.makePoint(xPixel, yPixel);
    points.emplace(key, index);
    return index;
}

namespace {

class TsvgReader {
public:
    TsvgReader(Treader& r, TSVG base) : r(r), base(std::move(base)) {}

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
        if (arrow) d = description.substr(0, description.find(';'));
        g.element = arrow ? TSOT_ARROW : d.find('c') != std::string::npos ? TSOT_POLYLINE : TSOT_SHAPE;
        const auto pairs = pairsOf(d);
        if (pairs.size() > size_t(maxPathPairs)) r.fail("Path with more than " + std::to_string(maxPathPairs) + " points", id);
        std::vector<int32_t> points;
        for (auto [x, y] : pairs) points.push_back(pixelPoint(x, y));
        const TCStyle st = TCStyle::createfromString("background-color:" + r.attribute(id, "fill") + ";" + description);
        g.fill = st.background_color;
        if (arrow) {
            g.arrowWidth = st.width;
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
        const int32_t second = r.pointAt({convertDimension(x, ut_inch) + convertDimension(w, ut_inch), ut_inch},
                                         {convertDimension(y, ut_inch) + convertDimension(h, ut_inch), ut_inch});
        g.fill = fillOf(r.attribute(id, "fill"));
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
    const TSVG base;
};

}  // namespace

void Treader::svgBlock(int element) {
    const TElement& open = el(element);
    for (int i = element + 1; i < open.elementNext; i = xml.nextSibling(i)) {
        const TElement& e = el(i);
        if (e.elementType == tt_opennode && e.tag == "text" && styleOf(i).hasStyles) caption(i);
        if (e.elementType == tt_opennode && e.tag == "g" && styleOf(i).hasStyles) group(i);
    }
}

void Treader::caption(int id) {
    const TCStyle& st = styleOf(id);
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
    if (!hasAttribute(id, "transform")) fail("TRANSFORM attribute missing on TEXT CAPTION element", id);
    std::vector<std::string> pieces;
    std::string cur;
    for (char c : attribute(id, "transform") + ")))") {
        if (c == '(' || c == ',' || c == ')') {
            if (!cur.empty()) pieces.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    const int angle = pieces.size() > 1 ? toInt(pieces[1]) : 0;
    g.rotation = angle == INT32_MIN ? 0 : -angle;
    const int x = pieces.size() > 2 ? toInt(pieces[2]) : 0, y = pieces.size() > 3 ? toInt(pieces[3]) : 0;
    g.textorigin = pointAt({double(x), ut_px}, {double(y), ut_px});
    TattributeCollection attrs(xml, id);
    const int idAt = attrs.indexOfname("id");
    // Entities decoded, as the browser reads the id, so that one the writer escaped reads back.
    g.idss = idAt >= 0 ? utf16ToUtf8(decodeContent(attrs.valueView(idAt))) : std::string();
    const TElement& open = el(id);
    for (int i = id + 1; i < open.elementNext; i = xml.nextSibling(i)) {
        if (el(i).elementType == tt_text) g.labelText = trim(utf16ToUtf8(decodeContent(el(i).elementContent)));
    }
    g.page = k + 1;
    g.name = "Page" + std::to_string(k + 1) + kindWord(TSOT_TEXT) + std::to_string(doc.svgs.size());
    doc.addGraphic(std::move(g));
}

void Treader::group(int id) {
    const TCStyle& st = styleOf(id);
    TSVG base;
    base.stroke = st.stroke;
    base.stroke_width = st.stroke_width;
    base.visibility = st.visibility;
    base.dashStyle = st.stroke_dasharray == 0 ? 0 : st.stroke_dasharray == 2 ? 2 : 1;
    TsvgReader reader(*this, base);
    std::string description;
    const TElement& open = el(id);
    for (int i = id + 1; i < open.elementNext; i = xml.nextSibling(i)) {
        const TElement& e = el(i);
        const bool element = e.elementType == tt_opennode || e.elementType == tt_emptynode;
        if (element && e.tag == "desc") {
            description.clear();
            if (e.elementType == tt_opennode && e.elementNext > i + 1 && el(i + 1).elementType == tt_text)
                description = trim(utf16ToUtf8(decodeContent(el(i + 1).elementContent)));
        } else if (element && e.tag == "path") {
            reader.path(i, description);
            description.clear();
        } else if (element && e.tag == "line") {
            reader.line(i);
        } else if (element && e.tag == "circle") {
            reader.circle(i);
        } else if (element && e.tag == "rect") {
            reader.rect(i);
        }
    }
}
