/*
 * Turns a document model into one HTML5 string. It writes a head from the prologue with the title
 * and paper size filled in, then one page div per overlay. Each page holds absolutely placed
 * column divs for text and pictures, and inline SVG blocks for graphics and points, in the
 * document's z-order. savetomemory creates a Twriter and calls document(), which first marks the
 * point divs used by some live graphic so page() can write the others as lone points. Page, column
 * and image counters restart per page, while run and paragraph numbers keep counting across the
 * document so their ids never repeat.
 */
#include "UHTMLout.h"
#include "ustr.h"

#include <cmath>

#include "qwerror.h"
#include "u4defs.h"
#include "usvgpoints.h"
#include "uurl.h"
#include "uxml.h"

namespace {

// Copied line by line into the head. document() replaces the marker lines *title*, *page* and
// *width* with the escaped title, an @page rule and the page width and height.
const char* const prologue[] = {
    "<!DOCTYPE html>",
    "<!-- Quenwick Technology HTML5/CSS3 Folant -->",
    "<html>",
    " <head>",
    "  <title>",
    "*title*",
    "  </title>",
    "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>",
    "  <style>",
    "*page*",
    "   @media print",
    "    {",
    "     body {",
    "      margin: 0;",
    "     }",
    "     .PAGE {",
    "      page-break-after:always;",
    "     }",
    "   }",
    "   @media screen",
    "    {",
    "     .PAGE {",
    "      border: 1px solid silver;",
    "      margin: 14px;",
    "      box-shadow: 10px 10px 5px #888888;",
    "      line-height: 1.0;",
    "     }",
    "    }",
    "   line,path",
    "   {stroke-linecap:round}",
    "   @media screen,print",
    "    {",
    "     .PAGE {",
    "*width*",
    "      position:relative;",
    "      top: 0.0in;",
    "      left: 0.0in;",
    "     }",
    "    }",
    "    *, *:before, *:after {",
    "      -moz-box-sizing: border-box;",
    "      -webkit-box-sizing: border-box;",
    "      box-sizing: border-box;",
    "    }",
    "    hr {width: 100%; height:2px; margin:0 auto; border:0 none; background-color:black;}",
    "  </style>",
    " </head>",
};

const char* const svgNamespace = "http://www.w3.org/2000/svg";

std::string fixed2(double v) { return formatFixed(v, 2, 2); }
std::string num(int64_t v) { return std::to_string(v); }

// Attribute values from outside may hold a double quote, which would end the value early.
std::string attr(std::string_view v) {
    // Only the double quote is replaced. Unlike escapeAttribute, ampersands and angle brackets
    // pass through unchanged, and a value without a quote is returned as it is.
    if (v.find('"') == std::string_view::npos) return std::string(v);
    std::string r;
    for (char c : v)
        if (c == '"') r += "&quot;";
        else r += c;
    return r;
}

// A value the reader decodes: nothing in it can end the attribute or the tag, and the
// browser reads what was typed.
std::string escapeAttribute(std::string_view v) {
    std::string r;
    for (char c : v) {
        if (c == '&') r += "&amp;";
        else if (c == '"') r += "&quot;";
        else if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else r += c;
    }
    return r;
}

// A face name as it can stand between single quotes in a style attribute: neither the
// style parser nor CSS takes escapes there, so what would end the name, the declaration,
// the attribute or the tag is left out (no installed face has it in its name).
std::string cssFace(std::string_view face) {
    std::string r;
    for (char c : face)
        if (std::string_view("'\\\";<>&{}").find(c) == std::string_view::npos && uint8_t(c) >= 0x20) r += c;
    return r;
}

// Only the number is tested, so a zero in any unit counts as zero.
bool isZero(const TDimension& d) { return d.v == 0; }

// Holds the model, the growing output and the running counters. document() is the one entry point,
// and it fills out from start to end in a single pass.
class Twriter {
public:
    explicit Twriter(TDocument& d) : doc(d) {}
    TDocument& doc;
    std::string out;

    void line(std::string_view s) { out.append(s).append("\r\n"); }
    void piece(std::string_view s) { out.append(s); }

    void document();

private:
    void page(const ToverlayDef& overlay);
    void openSvg(bool& svgOpen);
    void lonePoint(int32_t index);
    void column(const TDIV& d);
    void imageColumn(const TDIV& d, const std::string& styleParts);
    void textColumn(const TDIV& d, const std::string& styleParts);
    void letters(const TDIV& d);
    void graphic(const TSVG& g);
    void caption(const TSVG& g);
    void path(const TSVG& g);
    void arrow(const TSVG& g);
    void anchor(int32_t tagNumber);
    std::string columnId(const TDIV& d) const;
    double inchX(int32_t point) const;
    double inchY(int32_t point) const;
    int32_t pxX(int32_t point) const;
    int32_t pxY(int32_t point) const;
    TDIV& point(int32_t index) const;

    // n is the current page (1 after the first page starts); k and m count columns and images on
    // that page; p and r number paragraphs and text runs across the whole document.
    int32_t n = 0, k = 0, m = 0, p = 0, r = 0;
    std::vector<bool> pointUsed;  // by a graphic that is written, per divs index
};

std::string backgroundPart(const TDIV& d) {
    std::string s;
    // clNone writes no background. A hidden div stays in the output, hidden by CSS.
    if (d.dbackGround_Color != clNone) s += "Background-color: " + colorToText(d.dbackGround_Color) + ";";
    if (d.visibility == visibility_hidden) s += "Visibility:hidden;";
    return s;
}

std::string borderPart(const TDIV& d) {
    const std::string t[4] = {borderToText(d.dborder_Top), borderToText(d.dborder_Right),
                              borderToText(d.dborder_Bottom), borderToText(d.dborder_Left)};
    // If all four sides give the same text, one border shorthand is written, or nothing when that
    // text is none. Otherwise each side other than none gets its own declaration; for example, a
    // top of 1px solid black with the rest none gives only border-top:1px solid black;.
    if (t[0] == t[1] && t[0] == t[2] && t[0] == t[3]) return t[0] == "none" ? std::string() : "border:" + t[0] + ";";
    const char* const names[4] = {"border-top:", "border-right:", "border-bottom:", "border-left:"};
    std::string s;
    for (int i = 0; i < 4; ++i)
        if (t[i] != "none") s += names[i] + t[i] + ";";
    return s;
}

std::string paddingPart(const TDIV& d) {
    // Padding is left out only when all four sides are zero. Otherwise all four are written in
    // top, right, bottom, left order, zeros included.
    if (isZero(d.dpadding_Top) && isZero(d.dpadding_Right) && isZero(d.dpadding_Bottom) && isZero(d.dpadding_Left))
        return {};
    return "padding: " + dimensionToText(d.dpadding_Top) + " " + dimensionToText(d.dpadding_Right) + " " +
           dimensionToText(d.dpadding_Bottom) + " " + dimensionToText(d.dpadding_Left) + ";";
}

void Twriter::document() {
    out.reserve(1 << 16);
    piece("\xEF\xBB\xBF");
    // The model itself is changed here, so an empty title stays a dot after saving.
    if (doc.documentTitle.empty()) doc.documentTitle = ".";
    for (const char* l : prologue) {
        const std::string_view s(l);
        if (s == "*title*") {
            line(escapeText(doc.documentTitle));
        } else if (s == "*page*") {
            // Without it a browser prints on its own default paper and a larger page spills.
            line("   @page { size: " + dimensionToText(doc.paper.width) + " " + dimensionToText(doc.paper.height) +
                 "; margin: 0 }");
        } else if (s == "*width*") {
            line("      width:" + dimensionToText(doc.paper.width) + ";");
            line("      height:" + dimensionToText(doc.paper.height) + ";");
        } else {
            line(s);
        }
    }
    line(" <body>");
    // Deleted graphics, and graphics whose points are not all live, mark nothing. Indices outside
    // the divs vector are ignored, so a bad reference cannot write past the end.
    pointUsed.assign(doc.divs.size(), false);
    for (const TSVG& g : doc.svgs)
        if (g.visibility != visibility_deleted && graphicPointsLive(doc, g))
            for (const int32_t q : graphicPoints(g))
                if (q >= 0 && size_t(q) < pointUsed.size()) pointUsed[size_t(q)] = true;
    // One page is written per overlay, so the page count equals the overlay count.
    for (const ToverlayDef& o : doc.overlays) page(o);
    line(" </body>");
    line("</html>");
}

void Twriter::page(const ToverlayDef& overlay) {
    // n is raised before use, so the first page is numbered 1, and the per-page column and image
    // counts restart.
    ++n;
    k = m = 0;
    line(pageOpenTag(n, overlay));
    line("  <!-- ************ -->");
    bool svgOpen = false;
    // Graphics and lone points that follow each other in z-order share one svg element. A column
    // between them closes it, and the next graphic opens a fresh one, so stacking order is kept.
    for (const TZorderElement& z : doc.zorderList) {
        if (z.ZO == ZO_SVG) {
            const TSVG& g = doc.svgAt(z.entry);
            // A graphic on a point that is gone stays in the model (see usvgpoints.h), unwritten.
            if (g.page != n || g.visibility == visibility_deleted || !graphicPointsLive(doc, g)) continue;
            // The reader would refuse the file: nothing is saved instead.
            if (tooManyPoints(g)) throw Exception(tooManyPointsMessage(g));
            // A graphic on another page, deleted, or on a dead point is skipped earlier; reaching
            // here means it is written.
            openSvg(svgOpen);
            graphic(g);
        } else {
            const TDIV& d = doc.divAt(z.entry);
            if (d.xhomePage != n || d.visibility == visibility_deleted) continue;
            if (isPoint(d)) {
                // pointUsed is indexed by div index, the same value divAt takes in z.entry.
                if (!pointUsed[size_t(z.entry)]) {
                    openSvg(svgOpen);
                    lonePoint(z.entry);
                }
                continue;
            }
            if (svgOpen) {
                line("    </svg>");
                svgOpen = false;
            }
            column(d);
        }
    }
    if (svgOpen) line("    </svg>");
    line("  </div><!-- PAGE" + num(n) + " -->");
    line("");
}

void Twriter::openSvg(bool& svgOpen) {
    // Does nothing while an svg is open. The new one covers the whole paper from the page's top
    // left, so graphic coordinates are page-relative.
    if (svgOpen) return;
    piece("    <svg xmlns=\"");
    piece(svgNamespace);
    line("\" version=\"1.1\" height=\"" + dimensionToText(doc.paper.height) + "\" width=\"" +
         dimensionToText(doc.paper.width) + "\"  style=\"position:absolute; top: 0; left: 0;\">");
    svgOpen = true;
}

// A point no written graphic hangs on would otherwise not come back; a browser shows nothing.
void Twriter::lonePoint(int32_t index) {
    // Written as pixel coordinates from pxX and pxY, relative to the current page.
    line("      <desc>Point at " + num(pxX(index)) + " " + num(pxY(index)) + "</desc>");
}

std::string Twriter::columnId(const TDIV& d) const {
    // Without a user id the position is used: the third column on page 2 is PAGE2COLUMN3.
    return d.userId.empty() ? "PAGE" + num(n) + "COLUMN" + num(k) : attr(d.userId);
}

void Twriter::column(const TDIV& d) {
    const std::string parts = backgroundPart(d) + borderPart(d) + paddingPart(d);
    if (isPoint(d)) return;
    if (isImage(d))
        imageColumn(d, parts);
    else
        textColumn(d, parts);
}

std::string topLeft(const TDocument& doc, const TDIV& d, int32_t n) {
    // gripAbsoluteY is measured down the whole document, so (n-1) page strides are subtracted
    // before dividing by screenDPI. For example, with 96 DPI, a stride of 1100, page 2 and a grip
    // of 1196, top is 96/96 = 1.00in.
    const double top = (int64_t(d.gripAbsoluteY) - int64_t(n - 1) * doc.pageStride()) / double(doc.screenDPI());
    return "top: " + fixed2(top) + "in; left: " + fixed2(d.gripAbsoluteX / double(doc.screenDPI())) + "in;";
}

// A picture not found keeps the path it was looked for under.
std::string pictureSource(const TDIV& d) {
    static const std::string notFound = "(Not found) ";
    // Strips the (Not found) prefix so the saved src points at the original path.
    return startsWith(d.url, notFound) ? d.url.substr(notFound.size()) : d.url;
}

// The alt text kept after an inline picture's header, commas and all.
std::string altOfInline(const std::string& s) {
    const size_t a = s.find(',');
    // Everything after the first comma, later commas included; no comma gives an empty alt. For
    // example, data:x,Sea view, dusk gives Sea view, dusk.
    return a == std::string::npos ? std::string() : s.substr(a + 1);
}

void Twriter::imageColumn(const TDIV& d, const std::string& styleParts) {
    // A picture counts both as a column (k) and as an image (m), so its div and img ids are
    // numbered separately.
    ++k;
    ++m;
    const std::string id = columnId(d);
    line("    <div style=\"" + styleParts + " position:absolute; " + topLeft(doc, d, n) + " width: " +
         dimensionToText(d.width) + ";\" class=\"COLUMN\" id=\"" + id + "\">");
    const bool inline_ = startsWith(d.url, "data:");
    const std::string path = pictureSource(d);
    // An inline picture takes its src from d.mime. A file path is made relative to the document's
    // own filename, and its alt is just the file name part.
    const std::string src = inline_ ? d.mime : FilePathTorelativeURL(path, doc.filename);
    const std::string alt = inline_ ? altOfInline(d.url) : fileNamePart(path);
    line("      <img src=\"" + attr(src) + "\" style=\"width:100%;height:auto;\" id=\"PAGE" + num(n) + "IMAGE" + num(m) +
         "\" class=\"IMAGE\" alt=\"" + attr(alt) + "\"/>");
    line("    </div>");
}

void Twriter::textColumn(const TDIV& d, const std::string& styleParts) {
    ++k;
    const std::string id = columnId(d);
    // An unknown height writes no height, so the column grows with its text.
    const std::string height =
        d.columnHeight.u == ut_unknown ? std::string() : " height:" + dimensionToText(d.columnHeight) + ";";
    line("    <div style=\"" + styleParts + "width: " + dimensionToText(d.width) + "; position:absolute; " +
         topLeft(doc, d, n) + height + "\" class=\"COLUMN\" id=\"" + id + "\">");
    letters(d);
    line("    </div><!-- id=\"" + id + "\" -->");
    line("");
}

const char* paragraphOpen(tFillMode f) {
    // Returns the tag only up to the id prefix; the caller appends the paragraph number and the
    // closing of the tag. Left alignment covers fmLJ and every other value.
    switch (f) {
    case fmFill: return "      <div style=\"line-height:8px;text-align: justify;\" class=\"PARAGRAPH\" id=\"PARAGRAPH";
    case fmRJ: return "      <div style=\"line-height:8px;text-align: right;\" class=\"PARAGRAPH\" id=\"PARAGRAPH";
    case fmCJ: return "      <div style=\"line-height:8px;text-align: center;\" class=\"PARAGRAPH\" id=\"PARAGRAPH";
    default: return "      <div style=\"line-height:8px;text-align: left;\" class=\"PARAGRAPH\" id=\"PARAGRAPH";
    }
}

// The run's open tag up to the run number; the colour is given.
std::string runOpen(const Tletter& l, TColor colour) {
    // The font shorthand is written as style, weight, size and quoted face. Tagged runs get a TAG
    // id prefix instead of TEXT, and the caller appends the run number.
    std::string s = "<span style=\"font: ";
    s += l.features.has(ffItalic) ? "italic " : "normal ";
    s += l.features.has(ffBold) ? "bold " : "normal ";
    s += num(l.pointSize) + "pt '" + cssFace(l.face.str()) + "';color:" + colorToText(colour) + ";";
    if (l.features.has(ffUnderline)) s += "text-decoration: underline;";
    s += l.tagNumber ? "\" class=\"TEXT\" id=\"TAG" : "\" class=\"TEXT\" id=\"TEXT";
    return s;
}

// What decides a run and its paragraph; compared per letter instead of building the open tag.
struct TrunKey {
    uint8_t features = 0;  // italic, bold, underline
    int32_t pointSize = 0;
    const std::string* face = nullptr;
    TColor colour = 0;
    int32_t tag = 0;
    tFillMode justification = fmLJ;

    // Only the italic, bold and underline bits are kept, so other feature bits, the rule bit
    // included, never split a run.
    TrunKey(const Tletter& l, TColor c)
        : features(uint8_t(l.features.bits & ((1 << ffItalic) | (1 << ffBold) | (1 << ffUnderline)))),
          pointSize(l.pointSize), face(&l.face.str()), colour(c), tag(l.tagNumber), justification(l.justification) {}
    TrunKey() = default;
    bool sameRun(const TrunKey& o) const {
        return features == o.features && pointSize == o.pointSize && colour == o.colour && tag == o.tag &&
               justification == o.justification && face == o.face;
    }
};

bool isRule(const Tletter& l) { return l.letter == ruleLetter && l.features.has(ffHR); }

// The rule with the colour and font features of the letter two before it.
Tletter ruleInRun(const Tletter& rule, const Tletter& before) {
    // Keeps the rule's letter, size and rule bit, and takes the colour and the three style bits
    // from the earlier letter. The result then has the same run key as that text.
    Tletter keyed = rule;
    keyed.fontcolor = before.fontcolor;
    keyed.features.bits = uint8_t((before.features.bits & ((1 << ffItalic) | (1 << ffBold) | (1 << ffUnderline))) |
                                  (rule.features.bits & (1 << ffHR)));
    return keyed;
}

void Twriter::anchor(int32_t tagNumber) {
    piece("<a ");
    // tagNumber is 1-based into tagTexts. A number out of range gives a bare <a >. Each line is
    // name=value; href stays href and any other name becomes data-name. Entries with no '=' or a
    // blank value are skipped, so href=x.html and target=_blank give <a href="x.html"
    // data-target="_blank" >.
    if (tagNumber >= 1 && size_t(tagNumber) <= doc.tagTexts.size()) {
        const std::string& t = doc.tagTexts[size_t(tagNumber - 1)];
        for (size_t from = 0; from < t.size();) {
            size_t lf = t.find('\n', from);
            if (lf == std::string::npos) lf = t.size();
            const std::string_view entry = std::string_view(t).substr(from, lf - from);
            from = lf + 1;
            const size_t eq = entry.find('=');
            const std::string_view name = entry.substr(0, eq);
            const std::string_view value = eq == std::string_view::npos ? std::string_view() : entry.substr(eq + 1);
            if (value.find_first_not_of(' ') == std::string_view::npos) continue;
            piece(name == "href" ? "href=\"" : "data-" + std::string(name) + "=\"");
            piece(attr(value));
            piece("\" ");
        }
    }
    piece(">");
}

void Twriter::letters(const TDIV& d) {
    const std::vector<Tletter>& L = d.content;
    TrunKey key;
    bool inRun = false, anchorOpen = false;
    int32_t lastLine = 0;
    // Closes the anchor inside the span and leaves a comment with the run number. The paragraph
    // stays open.
    auto closeRun = [&] {
        line(anchorOpen ? "</a></span><!-- TAG#" + num(r) : "</span><!-- #" + num(r));
        piece("   -->");
        anchorOpen = false;
    };
    for (size_t i = 0; i < L.size(); ++i) {
        // A rule stays in the run of the text before it (its colour and font): read back, the
        // breaks around it take that run's font.
        Tletter keyed;
        // keyed holds the changed copy, so l may refer to it. A rule in the first two letters has
        // no earlier letter two back and keeps its own key.
        const Tletter& l = isRule(L[i]) && i >= 2 ? (keyed = ruleInRun(L[i], L[i - 2])) : L[i];
        const TrunKey k(l, l.fontcolor);
        if (!inRun || !k.sameRun(key)) {
            if (inRun) closeRun();
            ++r;
            // A new run only opens a new paragraph when the justification changes. A colour or
            // font change inside a paragraph just starts another span.
            if (!inRun || k.justification != key.justification) {
                if (inRun) line("</div><!-- PARAGRAPH" + num(p) + " -->");
                line(paragraphOpen(k.justification) + num(++p) + "\">");
            }
            key = k;
            inRun = true;
            piece(runOpen(l, k.colour) + num(r) + "\">");
            if (l.tagNumber) {
                anchor(l.tagNumber);
                anchorOpen = true;
            }
            // lastLine is reset at each new run, so a run's first letter never adds a line end.
            lastLine = l.line;
        } else if (l.line != lastLine) {
            lastLine = l.line;
            // A line end inside an anchor would read back as a line break; one
            // after anything but a space would be a space the browser shows.
            if (!anchorOpen && i > 0 && L[i - 1].letter == ' ') piece("\r\n");
        }
        const char16_t c = l.letter;
        if (c == '>') piece("&gt;");
        else if (c == '&') piece("&amp;");
        else if (c == '<') piece("&lt;");
        else if (c == noBreakSpace) piece("&nbsp;");
        else if (c == zeroWidthSpace) {}
        else if (l.isLineBreak()) {
            // A line-break letter writes <br/> unless it is the last letter or is followed by a
            // rule.
            if (i + 1 < L.size() && !isRule(L[i + 1])) piece("<br/>");
        } else if (c == ' ') piece(" ");
        else if (isRule(l)) {
            // The height comes from the rule's descent divided by 100, in pixels. The colour is
            // taken from the stored letter, not the keyed copy. ++i then skips the letter right
            // after the rule.
            piece("<hr style=\"height: " + num(toPixels(l.descent / 100.0)) + "px; background-color:" +
                  colorToText(L[i].fontcolor) + "\"/>");
            ++i;
        } else if (isHigh(c) && i + 1 < L.size() && isLow(L[i + 1].letter)) {
            const char16_t pair[2] = {c, L[i + 1].letter};
            piece(utf16ToUtf8(std::u16string_view(pair, 2)));
            ++i;
        } else {
            piece(utf16ToUtf8(std::u16string_view(&c, 1)));
        }
    }
    // Empty content writes no paragraph at all, since inRun never became true.
    if (inRun) {
        closeRun();
        line("</div><!-- PARAGRAPH" + num(p) + " -->");
    }
}

TDIV& Twriter::point(int32_t index) const { return doc.divAt(index); }

// The inch versions feed SVG attributes in "in" units. The pixel versions below scale to 96 per
// inch and round with toPixels. Both subtract the same 10 from the grip and, for y, the earlier
// pages' strides.
double Twriter::inchX(int32_t q) const { return (point(q).gripAbsoluteX - 10) / double(doc.screenDPI()); }
double Twriter::inchY(int32_t q) const {
    return (int64_t(point(q).gripAbsoluteY) - 10 - int64_t(n - 1) * doc.pageStride()) / double(doc.screenDPI());
}
// For example, at screenDPI 192, a grip x of 410 gives (400 * 96) / 192 = 200.
int32_t Twriter::pxX(int32_t q) const { return toPixels((point(q).gripAbsoluteX - 10) * 96.0 / doc.screenDPI()); }
int32_t Twriter::pxY(int32_t q) const {
    return toPixels((int64_t(point(q).gripAbsoluteY) - 10 - int64_t(n - 1) * doc.pageStride()) * 96.0 / doc.screenDPI());
}

void Twriter::graphic(const TSVG& g) {
    // Captions are written without the <g> stroke wrapper.
    if (g.element == TSOT_TEXT) return caption(g);
    const std::string stroke = "      <g style=\"stroke:" + colorToText(g.stroke) + "; stroke-width:" +
                               dimensionToText(g.stroke_width) + ";";
    // The stroke width in whole pixels sets the dash lengths. Style 2 with w = 3 gives dashes of
    // (3+1)/2 = 2 and gaps of 6.
    const int32_t w = toPixels(convertDimension(g.stroke_width, ut_px));
    // Hidden stays hidden: read back so, and not shown by a browser either.
    const std::string close = g.visibility == visibility_hidden ? " visibility:hidden;\">" : "\">";
    // Any shape keeps its dashes: a browser and the page painter draw them on every kind.
    if (g.dashStyle == 1)
        line(stroke + " stroke-dasharray:" + num(w) + ",0," + num(w) + ";" + close);
    else if (g.dashStyle == 2)
        line(stroke + "stroke-dasharray:" + num((int64_t(w) + 1) / 2) + "," + num(2 * int64_t(w)) + ";" + close);
    else
        line(stroke + close);
    const std::string fill = colorToText(g.fill);
    switch (g.element) {
    case TSOT_LINE:
        line("        <line x1=\"" + fixed2(inchX(g.fromPoint)) + "in\" y1=\"" + fixed2(inchY(g.fromPoint)) + "in\" x2=\"" +
             fixed2(inchX(g.toPoint)) + "in\" y2=\"" + fixed2(inchY(g.toPoint)) + "in\"/>");
        break;
    case TSOT_CIRCLE:
        line("        <circle cx=\"" + fixed2(inchX(g.center)) + "in\" cy=\"" + fixed2(inchY(g.center)) + "in\" fill=\"" +
             fill + "\" r=\"" + dimensionToText(g.radius) + "\"/>");
        break;
    case TSOT_RECTANGLE:
    case TSOT_ROUNDRECTANGLE: {
        const bool round = g.element == TSOT_ROUNDRECTANGLE;
        // Rounded and plain rectangles keep their corners in different fields. min and abs make
        // any corner order give a positive size: x1 100 and x2 40 give x 40 and width 60.
        const int32_t a = round ? g.rrtopleft : g.topleft, b = round ? g.rrbottomRight : g.bottomRight;
        const int64_t x1 = pxX(a), y1 = pxY(a), x2 = pxX(b), y2 = pxY(b);
        line("        <rect x=\"" + num(std::min(x1, x2)) + "\" y=\"" + num(std::min(y1, y2)) + "\" width=\"" +
             num(std::abs(x2 - x1)) + "\" height=\"" + num(std::abs(y2 - y1)) + "\"" +
             (round ? " rx=\"" + dimensionToText(g.rrcorner) + "\"" : std::string()) + " fill=\"" + fill + "\"/>");
        break;
    }
    case TSOT_POLYLINE:
    case TSOT_SHAPE: path(g); break;
    case TSOT_ARROW: arrow(g); break;
    default: break;
    }
    line("      </g>");
}

void Twriter::path(const TSVG& g) {
    piece("        <path fill=\"" + colorToText(g.fill) + "\" d=\"");
    // The first point gets M and the second C for a polyline or L for a shape. Later points just
    // continue under that command. An empty list writes d="".
    for (size_t i = 0; i < g.polydrawlist.size(); ++i) {
        if (i == 0) piece("M");
        if (i == 1) piece(g.element == TSOT_POLYLINE ? "C" : "L");
        piece(num(pxX(g.polydrawlist[i])) + "," + num(pxY(g.polydrawlist[i])) + " ");
    }
    line("\" />");
}

void Twriter::arrow(const TSVG& g) {
    // The desc records the endpoints and width in page pixels. The path then starts with an M at
    // the tip, followed by the arrow's outline.
    const int32_t fx = pxX(g.arrowfromPoint), fy = pxY(g.arrowfromPoint);
    const int32_t tx = pxX(g.arrowtoPoint), ty = pxY(g.arrowtoPoint);
    line("        <desc>Arrow from " + num(fx) + " " + num(fy) + " to " + num(tx) + " " + num(ty) +
         "; width:" + dimensionToText(g.arrowWidth) + ";</desc>");
    std::string outline;
    if (g.arrow) {
        // Shaping the path stores it in the Tarrow that the graphic points to. The model is
        // changed by saving, and a later save reuses that path.
        Tarrow& a = const_cast<Tarrow&>(*g.arrow);
        // Never painted: shape it as the painter would.
        if (a.svgPath().empty()) {
            const TDIV &from = point(g.arrowfromPoint), &to = point(g.arrowtoPoint);
            // The painter is given absolute grip positions, not page-relative ones.
            a.transformPath({from.gripAbsoluteX, from.gripAbsoluteY}, {to.gripAbsoluteX, to.gripAbsoluteY},
                            doc.dimToPixels(g.arrowWidth), doc.screenDPI());
        }
        outline = a.svgPath();
    }
    line("        <path fill=\"" + colorToText(g.fill) + "\" d=\" M " + num(tx) + " " + num(ty) + " " + outline + "\" />");
}

void Twriter::caption(const TSVG& g) {
    const int32_t o = g.textorigin;
    const TCStyle& f = g.textFontCSS;
    std::string font;
    if (f.fontStyle.has(ffBold)) font += "bold ";
    if (f.fontStyle.has(ffItalic)) font += "italic ";
    font += num(toPixels(convertDimension(f.fontSize, ut_pt))) + "pt '" + cssFace(f.fontName) + "'";
    const char* anchorText = g.Anchor == AT_Middle ? "middle" : g.Anchor == AT_End ? "end" : "start";
    // Written as a clockwise angle after the minus sign, so it must not be negative itself.
    const int32_t rotation = ((g.rotation % 360) + 360) % 360;
    // x and y are in inches, while the rotation centre is the same origin in page pixels.
    line("      <text x=\"" + fixed2(inchX(o)) + "in\" y=\"" + fixed2(inchY(o)) + "in\" transform=\"rotate(-" +
         num(rotation) + "," + num(pxX(o)) + "," + num(pxY(o)) + ")\" style=\"fill:" + colorToText(g.fill) +
         ";stroke:none;font:" + font + ";text-anchor:" + anchorText + ";" +
         (g.visibility == visibility_hidden ? "visibility:hidden;" : "") + "\" " +
         (g.idss.empty() ? std::string() : "id=\"" + escapeAttribute(g.idss) + "\" ") + ">");
    line("        " + escapeText(g.labelText));
    line("      </text>");
}

}  // namespace

std::string pageOpenTag(int n, const ToverlayDef& overlay) {
    std::string background;
    // With an overlay, the page gets a CSS background image plus data attributes for the overlay's
    // source and page number. Without one, it gets only a class and an id.
    if (overlay.hasOverlay())
        background = " style=\"background-image: url('" + attr(overlay.od_url) + "');\" data-background-source=\"" +
                     attr(overlay.od_backgroundSource) + "\" data-background-page=\"" +
                     num(overlay.od_backgroundPage) + "\" ";
    return "  <div class=\"PAGE\" id=\"PAGE" + num(n) + "\" " + background + ">";
}

std::string escapeText(std::string_view text) {
    // Quotes pass through unchanged; this is used for element text (title and captions), not for
    // attributes.
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        if (c == '&') r += "&amp;";
        else if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else r += c;
    }
    return r;
}

// A graphic with too many points throws from page(), so nothing is returned. Saving can also
// change the model: an empty title becomes a dot, and unpainted arrows get their paths.
std::string savetomemory(TDocument& doc) {
    Twriter w(doc);
    w.document();
    return std::move(w.out);
}
