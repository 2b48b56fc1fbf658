/*
 * Reads a parsed interchange document into a TDocument. readDocument loads the markup from a
 * stream or a file, parses it, fills in default callbacks and runs a Treader. read checks the
 * frame (doctype, header comment, title) before anything is added. It then reads overlays from the
 * body's children, the paper size from the style's page rule, and each div of class page in turn.
 * Each page node passes through pageNode, which starts columns, tables and svg blocks. The
 * reader's own state carries through: k counts pages, s and hasS hold the latest positioned
 * element's style, and points shares reference points between graphics.
 */
#include "ureader.h"

#include <cmath>

#include <QImage>
#include <charconv>
#include <optional>
#include <cstdio>
#include <sys/stat.h>

#include "UwebRead.h"
#include "qwerror.h"
#include "ucss.h"
#include "ureader_impl.h"
#include "utextlayout.h"
#include "ustr.h"
#include "uurl.h"

namespace {

// frame requires this exact text as the node right after the doctype, compared byte for byte.
const char* const headerComment = "<!-- Quenwick Technology HTML5/CSS3 Folant -->";

// The first opening element of that name in a view; -1 when there is none.
int childNamed(const TelementCollection& c, std::string_view name) {
    for (int i = 0; i < c.count(); ++i)
        if (c.nodeType(i) == tt_opennode && c.nodeName(i) == name) return i;
    return -1;
}

// The element id at a path of first children named so; -1 when missing.
int elementAt(const TelementCollection& top, std::initializer_list<std::string_view> path) {
    // owned keeps the current level's child collection alive while c points into it; replacing it
    // frees the level before, which the walk no longer needs.
    std::unique_ptr<TelementCollection> owned;
    const TelementCollection* c = &top;
    int id = -1;
    for (std::string_view name : path) {
        // A level with no child collection ends the walk as missing.
        if (!c) return -1;
        const int i = childNamed(*c, name);
        if (i < 0) return -1;
        // id is the node id of the last name matched, so {"html", "head", "title"} gives the title
        // element itself.
        id = c->nodeID(i);
        owned = c->getChildren(i);
        c = owned.get();
    }
    return id;
}

// Quotes at most the first 15 bytes and doubles each single quote, adding "..." when the text is
// longer: "it's a long sentence" gives 'it''s a long sen...'.
std::string quotation(std::string_view text) {
    std::string q = "'";
    const std::string_view head = text.substr(0, 15);
    for (char c : head) q += c == '\'' ? std::string("''") : std::string(1, c);
    if (text.size() > 15) q += "...";
    return q + "'";
}

int64_t fileAge(const std::string& fn) {
    struct stat st;
    // A file that stat cannot read gives age 0.
    return stat(fn.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
}

}  // namespace

// Copies the four padding sides and four border sides of a style into the div's own box fields.
void takeBox(TDIV& d, const TCStyle& st) {
    d.dpadding_Top = st.padding_top;
    d.dpadding_Right = st.padding_right;
    d.dpadding_Bottom = st.padding_bottom;
    d.dpadding_Left = st.padding_left;
    d.dborder_Top = st.border_top;
    d.dborder_Right = st.border_right;
    d.dborder_Bottom = st.border_bottom;
    d.dborder_Left = st.border_left;
}

// Keys come from grip left and top through gripKey, the same key pointAt builds, so a place
// already holding a point is found rather than made again. Walking from the end lets the lowest
// index win when two points share a place.
Treader::Treader(TDocument& d, TqwkXML& x, std::string fn, const TreadOptions& o)
    : doc(d), xml(x), options(o), fileName(std::move(fn)), folder(documentFolder(fileName)) {
    // Points already in the model (HTML pasted into an open document) are shared too.
    for (size_t i = doc.divs.size(); i-- > 0;)
        if (isPoint(doc.divs[i])) points[gripKey(doc.divs[i].grip.left, doc.divs[i].grip.top)] = int32_t(i);
}

// Appends the element's place as the XML reports it and a quotation of its content; both thrown
// failures and the notKept note use this form.
std::string Treader::located(const std::string& message, int element) const {
    return message + " at " + xml.locusAsText(element) + " " + quotation(el(element).elementContent);
}

// Always throws, so no code after a failed check runs.
void Treader::fail(const std::string& message, int element) const { throw Exception(located(message, element)); }

// Elements that hold text or a picture; empty ones lose nothing.
void Treader::notKept(int element) {
    // Only the first loss is recorded; later ones leave the message as it is.
    if (!doc.notKept.empty()) return;
    const TElement& open = el(element);
    // An open element is scanned through its whole subtree up to its close; any other element is
    // checked alone.
    const int end = open.elementType == tt_opennode && open.elementNext > element ? open.elementNext : element + 1;
    for (int i = element; i < end; ++i) {
        const TElement& e = el(i);
        // Text that trims to nothing does not count as lost content.
        if ((e.elementType == tt_text && !trimView(e.elementContent).empty()) || e.tag == "img" || e.tag == "svg") {
            doc.notKept = located("Content not kept", element);
            return;
        }
    }
}

std::string Treader::attribute(int id, std::string_view name) const { return TattributeCollection(xml, id).value(name); }

bool Treader::hasAttribute(int id, std::string_view name) const {
    return TattributeCollection(xml, id).indexOfname(name) >= 0;
}

const TCStyle& Treader::styleOf(int id) const {
    // Elements without a parsed style share this one default, so callers test hasStyles instead of
    // a null pointer.
    static const TCStyle none;
    const TCStyle* st = el(id).elementStyle;
    return st ? *st : none;
}

// Returns the raw source bytes between the open tag's closing bracket and the close tag's first
// byte, so "<title>Notes</title>" gives "Notes". The view points into xml.ms. A node that is not
// open, or has no later close, gives an empty view.
std::string_view Treader::inner(int id) const {
    const TElement& open = el(id);
    if (open.elementType != tt_opennode || open.elementNext <= id) return {};
    const TElement& close = el(open.elementNext);
    const size_t from = size_t(open.closeBracket) + 1;
    return close.firstByte >= int32_t(from) ? std::string_view(xml.ms).substr(from, size_t(close.firstByte) - from)
                                            : std::string_view();
}

void Treader::frame(const TelementCollection& top) {
    int i = 0;
    // Skips the start node and any leading comments; the doctype match ignores case, but the
    // header comment must follow it directly.
    while (i < top.count() && (top.nodeType(i) == tt_start || startsWith(xml.element(top.index(i)).elementContent, "<!--")))
        ++i;
    if (i >= top.count() || lowerAscii(el(top.nodeID(i)).elementContent) != "<!doctype html>")
        throw Exception("\"<!doctype html>\" missing on line 1");
    if (i + 1 >= top.count() || el(top.nodeID(i + 1)).elementContent != headerComment)
        throw Exception(std::string("\"") + headerComment + "\" missing on line 2");
    const int title = elementAt(top, {"html", "head", "title"});
    if (title < 0) throw Exception("\"<title>\" element missing");
    doc.documentTitle = utf16ToUtf8(decodeContent(trim(inner(title))));
    // A title of "." stands for the file's name part.
    if (doc.documentTitle == ".") doc.documentTitle = fileNamePart(fileName);
}

// Every open or empty child of the body yields one overlay, in body order, whether or not it has a
// background.
void Treader::readOverlays(const TelementCollection& body) {
    doc.overlays.clear();
    for (int i = 0; i < body.count(); ++i) {
        const TelementType t = body.nodeType(i);
        if (t != tt_opennode && t != tt_emptynode) continue;
        const int id = body.nodeID(i);
        ToverlayDef o(i + 1);
        const TCStyle& st = styleOf(id);
        const int bg = st.styles.indexOfName("background-image");
        if (bg >= 0) {
            std::vector<std::string> pieces;
            std::string cur;
            // Splits the background-image value at parentheses and drops single quotes. The second
            // piece is the url, so url('p1.png') gives the pieces "url" and "p1.png".
            for (char c : TStyleList::valueOf(st.styles.lines[size_t(bg)])) {
                if (c == '(' || c == ')') {
                    if (!cur.empty()) pieces.push_back(std::move(cur));
                    cur.clear();
                } else if (c != '\'') {
                    cur += c;
                }
            }
            if (!cur.empty()) pieces.push_back(std::move(cur));
            o.od_url = pieces.size() >= 2 ? pieces[1] : std::string();
        }
        if (hasAttribute(id, "data-background-source")) {
            o.od_backgroundSource = attribute(id, "data-background-source");
            const std::string page = attribute(id, "data-background-page");
            // A page that is empty or not wholly a number reads as 1: "3" gives 3, and "3a" gives
            // 1.
            int n = 1;
            if (std::from_chars(page.data(), page.data() + page.size(), n).ptr != page.data() + page.size() || page.empty())
                n = 1;
            o.od_backgroundPage = n;
            o.od_status = od_hasOverlay;
        }
        // The count before this push, so the first overlay gets 0.
        o.od_originalpage = int32_t(doc.overlays.size());
        // The picture is loaded only when the overlay has a source, a url, and mayRead allows the
        // path. A file that does not load as PNG leaves od_BMP untouched.
        if (o.hasOverlay() && !o.od_url.empty() && mayRead(folder + o.od_url)) {
            const QString path = QString::fromStdString(folder + o.od_url);
            QImage picture;
            if (picture.load(path, "PNG")) o.od_BMP = std::move(picture);
        }
        doc.overlays.push_back(std::move(o));
    }
}

void Treader::createColumn(const TCStyle& st, int element, int32_t topPx, int32_t leftPx) {
    // Document pixels: k page strides, plus the view's client top and the style's top, less 10.
    // With a stride of 1100 and client top 0, a top of 96 on the second page (k = 1) gives 1186.
    const int32_t index =
        doc.newColumn(leftPx, toPixels(double(k) * doc.pageStride() + doc.view().clientTopMemo + topPx - 10));
    TDIV& d = doc.divs[size_t(index)];
    const std::string id = attribute(element, "id");
    // Only an id that starts with an underscore is kept as the user's id.
    if (!id.empty() && id[0] == '_') d.userId = id;
    if (st.visibility == visibility_hidden) {
        d.grip.visible = d.sizer.visible = false;
        d.visibility = visibility_hidden;
    } else {
        d.visibility = visibility_visible;
    }
    // Without styles the height is unknown rather than zero.
    d.columnHeight = st.hasStyles ? st.height : TDimension{0, ut_unknown};
    takeBox(d, st);
    d.dbackGround_Color = st.background_color;
    d.dCellTop = {0, ut_px};
}

void Treader::keepPaperLeft(TDIV& d, const TDimension& left) const {
    // The left edge in screen pixels, floored to 1/64 of a pixel: 1.3 in at 96 dpi is 124.8, which
    // floors to 7987/64 = 124.796875. The difference from dimToPixels' value is stored with the
    // grip X it belongs to.
    const double exact = std::floor(convertDimension(left, ut_inch) * doc.screenDPI() * 64) / 64;
    d.paperShiftX = exact - doc.dimToPixels(left);
    d.paperGripX = d.gripAbsoluteX;
}

TDIV* Treader::focusedTextColumn() const {
    // Null when no div is focused or the focused div is a point; callers that get null skip their
    // work.
    if (doc.focusedDiv < 0 || size_t(doc.focusedDiv) >= doc.divs.size()) return nullptr;
    TDIV& d = doc.divs[size_t(doc.focusedDiv)];
    return isPoint(d) ? nullptr : &d;
}

void Treader::columnContent(int element) {
    TDIV* d = focusedTextColumn();
    if (!d) return;
    // The width of the latest positioned element applies. A percent width is a share of the paper
    // width, so 50% of 8.267 in gives 4.1335 in. The sizer then sits 10 pixels right of the grip
    // plus that width.
    if (hasS && s.width.u != ut_unknown) {
        TDimension w = s.width;
        if (w.u == ut_percent) w = {w.v * doc.paper.width.v / 100, doc.paper.width.u};
        d->width = w;
        d->sizer.left = toPixels(double(d->grip.left) + 10 + doc.dimToPixels(w));
    }
    // Text, anchors and phrases outside paragraphs read as a left-aligned paragraph of their own.
    const bool column = className(element) == "column";
    std::optional<Tblock> loose;
    const TElement& open = el(element);
    // The column's text bytes bound its letters (entities and UTF-8 only shrink), and each
    // element adds at most one (a break): one allocation instead of a doubling per column.
    size_t bound = 0;
    for (int i = element + 1; i < open.elementNext; ++i)
        bound += el(i).elementType == tt_text ? el(i).elementContent.size() : 1;
    d->content.reserve(d->content.size() + bound);
    // Steps through direct children only, with nextSibling; paragraph, picture and inlineNode read
    // what lies deeper.
    for (int i = element + 1; i < open.elementNext; i = xml.nextSibling(i)) {
        const TElement& e = el(i);
        const std::string cls = e.elementType == tt_opennode || e.elementType == tt_emptynode ? className(i) : "";
        // In a column of class column, unclassed inline nodes gather into one loose left-aligned
        // block until a non-inline sibling closes it. Image columns take none.
        if (column && cls.empty() && isInline(i) && !isImage(*d)) {
            if (!loose) loose = beginBlock(fmLJ);
            inlineNode(i, plainFont(), 0);
            continue;
        }
        // Any other child closes the loose block first, so its break lands before the next block
        // begins.
        if (loose) endBlock(*loose);
        loose.reset();
        if (e.elementType == tt_emptynode && cls == "image")
            picture(i);
        else if (e.elementType == tt_opennode && cls == "paragraph")
            paragraph(i);
        else if (column && (e.elementType == tt_opennode || e.elementType == tt_emptynode))
            notKept(i);
    }
    if (loose) endBlock(*loose);
}

void Treader::columnEnd() {
    TDIV* d = focusedTextColumn();
    // Lays out the focused text column only when options.settle is on; image columns and points
    // are left alone.
    if (!d || isImage(*d) || !options.settle) return;
    settle(doc.focusedDiv);
}

// Runs for every node of a page, close nodes included. A node of class image, column or table must
// have a style with a top and a left, and that style becomes s. After that the node's name decides
// the work: a table element is read unless classTable already read it. An open svg is read as a
// block. Any other open or close node starts or ends column content.
void Treader::pageNode(const TelementCollection& page, int i) {
    const TelementType t = page.nodeType(i);
    const int id = page.nodeID(i);
    bool tableRead = false;
    if (t == tt_opennode || t == tt_emptynode) {
        const std::string cls = className(id);
        if (cls == "image" || cls == "column" || cls == "table") {
            const TCStyle& st = styleOf(id);
            if (!st.hasStyles) fail("Style attribute missing", id);
            if (st.top.u == ut_unknown) fail("Style TOP undefined", id);
            if (st.left.u == ut_unknown) fail("Style LEFT undefined", id);
            // s and hasS stay set for the nodes that follow, so columnContent sizes by the most
            // recent positioned element.
            s = st;
            hasS = true;
            if (cls == "table") {
                classTable(id);
                tableRead = true;
            } else {
                createColumn(s, id, doc.dimToPixels(s.top), doc.dimToPixels(s.left));
                keepPaperLeft(doc.divs[size_t(doc.focusedDiv)], s.left);
            }
        }
    }
    const std::string_view name = page.nodeName(i);
    if (name == "table") {
        if (t == tt_opennode && !tableRead) tableElement(id);
    } else if (name != "svg") {
        if (t == tt_opennode) columnContent(id);
        else if (t == tt_closenode) columnEnd();
    } else if (t == tt_opennode) {
        svgBlock(id);
    }
}

void Treader::readPages(const TelementCollection& body) {
    for (int i = 0; i < body.count(); ++i) {
        // Only open divs of class page count. k still advances for a page with no children, so the
        // pages that follow keep their places.
        if (body.nodeType(i) != tt_opennode || body.nodeName(i) != "div" || className(body.nodeID(i)) != "page") continue;
        if (auto page = body.getChildren(i))
            for (int j = 0; j < page->count(); ++j) placed(page->nodeID(j), [&] { pageNode(*page, j); });
        ++k;
    }
}

int Treader::read() {
    // Without at least three elements the document cannot be the interchange format.
    if (xml.count() < 3) throw Exception("Not a valid Quenwick HTML5 document (no HTML tags)");
    auto top = TelementCollection::create(xml);
    if (top->count() < 4) throw Exception("Not a valid Quenwick HTML5 document");
    frame(*top);
    const int body = elementAt(*top, {"html", "body"});
    if (body < 0) throw Exception("\"<body>\" element missing");
    // The range covers the elements strictly between <body> and its close.
    auto bodyNodes = TelementCollection::range(xml, body + 1, el(body).elementNext);
    readOverlays(*bodyNodes);
    const int style = elementAt(*top, {"html", "head", "style"});
    if (style < 0) throw Exception("\"<style>\" element missing");
    pageSize(inner(style));
    doc.view().hScrollPos = doc.view().vScrollPos = 0;
    readPages(*bodyNodes);
    // k pages give k + 1 and none gives 0. A failure after readOverlays leaves whatever was
    // already added in doc.
    return k == 0 ? 0 : k + 1;
}

// The size of the page rule; a text without one, or a side it does not give, keeps the size as it was.
void Treader::pageSize(std::string_view styleText) {
    const std::optional<TcssBlock> rule = pageRule(styleText);
    if (!rule) return;
    // Only the text between the rule's open and close positions is parsed as a style; "width:
    // 8.5in; height: 11in" there sets both sides.
    const TCStyle st = TCStyle::createfromString(styleText.substr(rule->open + 1, rule->close - rule->open - 1));
    if (st.width.u != ut_unknown) doc.paper.width = st.width;
    if (st.height.u != ut_unknown) doc.paper.height = st.height;
}

// Letters get their lines and offsets; no work image is drawn (painting does that).
void Treader::settle(int32_t divIndex) {
    scratch.layout(doc, divIndex);
    scratch.place();
}

int readDocument(TDocument& doc, const std::string& fileName, const std::string* stream, const TreadOptions& options) {
    std::unique_ptr<TqwkXML> xml;
    if (stream) {
        // Only an empty stream is refused here; a file read also records its modification time for
        // loadedFileAge.
        if (stream->empty()) throw Exception("?File \"" + fileName + "\" is empty");
        xml = TqwkXML::loadfromStream(*stream);
    } else {
        xml = TqwkXML::loadfromfile(fileName);
        doc.loadedFileAge = fileAge(fileName);
    }
    // Parse errors are joined one per line; when none are reported the message is "?Unknown
    // error".
    if (!xml->parse()) {
        TStringList lines;
        xml->error(lines);
        std::string message;
        for (const std::string& l : lines) message += (message.empty() ? "" : "\n") + l;
        throw Exception(message.empty() ? "?Unknown error" : message);
    }
    TreadOptions filled = options;
    // Empty callbacks get defaults: a notice prints as "caption: text" on standard error, or as
    // the text alone when the caption is empty.
    if (!filled.notice)
        filled.notice = [](const std::string& text, const std::string& caption) {
            std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
        };
    if (!filled.webRead) filled.webRead = [](TWeb& w) { return w.webRead(); };
    // xml is owned here and outlives the reader, whose views point into it.
    Treader reader(doc, *xml, fileName, filled);
    return reader.read();
}
