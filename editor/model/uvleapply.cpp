/*
 * Turns a column (TDIV) or the document into name/value rows for the property editor, and writes
 * edited rows back. columnRows and documentRows produce the text; applyRows decides between
 * document and column by the presence of a "Title" row and dispatches to applyDocument or
 * applyColumn. Each apply step compares a row with the text the editor showed, so untouched rows
 * are never reparsed. Stores go through Tstore, which skips equal values and calls beforeChange
 * before a store that changes one. Validation throws TvleError part way through, so steps already
 * run keep their stores.
 */
#include "uvleapply.h"

#include <algorithm>
#include <cmath>

#include "u4defs_ids.h"
#include "udocedits.h"
#include "uxml_colors.h"

namespace {

double inches(const TDimension& d) { return convertDimension(d, ut_inch); }

// Left and right paddings and borders.
double sidesInches(const TDIV& d) {
    // The horizontal extras beside a picture's content, used to turn a column width into a picture
    // width and back.
    return inches(d.dborder_Right.bWidth) + inches(d.dpadding_Right) + inches(d.dpadding_Left) +
           inches(d.dborder_Left.bWidth);
}

std::string inchText(double v) { return formatFixed(v, 3, 2) + "in"; }

bool same(const TDimension& a, const TDimension& b) {
    // Units must match; a value in ut_unknown (auto) is ignored, so two autos are the same
    // whatever their numbers.
    return a.u == b.u && (a.v == b.v || a.u == ut_unknown);
}
bool same(const TBorder& a, const TBorder& b) {
    return same(a.bWidth, b.bWidth) && a.bStyle == b.bStyle && a.bColor == b.bColor;
}
template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}

// Stores values, announcing the first real change to the hooks (the undo copy).
struct Tstore {
    const TvleHooks& hooks;
    template <class T>
    bool set(T& field, const T& value) {
        // Returns whether it stored, which callers OR together to know whether the box changed.
        if (same(field, value)) return false;
        if (hooks.beforeChange) hooks.beforeChange();
        field = value;
        return true;
    }
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// A row's place on its page: the top and left as the rows show them.
int32_t pageTop(const TDocument& doc, const TDIV& d) { return (d.xhomePage - 1) * doc.pageStride(); }
// Grips of a point sit 10 pixels beyond the place the rows show; topText and leftText subtract the
// shift and applyPlace adds it back.
int32_t pointShift(const TDIV& d) { return isPoint(d) ? 10 : 0; }
// Pages are stacked vertically, so subtracting pageTop ((page - 1) * stride) gives the offset on
// the column's own page. At 96 dpi, a grip 96 pixels below its page top reads as 1 inch.
std::string topText(const TDocument& doc, const TDIV& d) {
    return inchText(double(d.gripAbsoluteY - pointShift(d) - pageTop(doc, d)) / doc.screenDPI());
}
std::string leftText(const TDocument& doc, const TDIV& d) {
    return inchText(double(d.gripAbsoluteX - pointShift(d)) / doc.screenDPI());
}

const char* visibilityText(Tvisibilty v) {
    return v == visibility_hidden ? "hidden" : v == visibility_deleted ? "deleted" : "visible";
}

std::string paddingText(const TDIV& d) {
    return dimensionToText(d.dpadding_Top) + " " + dimensionToText(d.dpadding_Right) + " " +
           dimensionToText(d.dpadding_Bottom) + " " + dimensionToText(d.dpadding_Left);
}

std::string heightText(const TDIV& d) {
    return d.columnHeight.u == ut_unknown ? "Auto" : dimensionToText(d.columnHeight);
}

// The scale factor as a percentage: 0.5 shows as 50%.
std::string scaleText(const TDIV& d) { return formatFixed(d.scale * 100, 3, 3) + "%"; }

// Row names and member pointers share one top, right, bottom, left order, so index k means the
// same side in all four arrays.
constexpr const char* paddingRows[] = {"Padding-Top", "Padding-Right", "Padding-Bottom", "Padding-Left"};
constexpr const char* borderRows[] = {"Border-top", "Border-right", "Border-bottom", "Border-left"};

TBorder TDIV::*const borderFields[] = {&TDIV::dborder_Top, &TDIV::dborder_Right, &TDIV::dborder_Bottom,
                                       &TDIV::dborder_Left};
TDimension TDIV::*const paddingFields[] = {&TDIV::dpadding_Top, &TDIV::dpadding_Right, &TDIV::dpadding_Bottom,
                                           &TDIV::dpadding_Left};

// Compares each side with the top border: width value (not unit), style and colour.
bool bordersDiffer(const TDIV& d) {
    for (TBorder TDIV::*b : borderFields) {
        const TBorder& x = d.*b;
        if (x.bWidth.v != d.dborder_Top.bWidth.v || x.bStyle != d.dborder_Top.bStyle || x.bColor != d.dborder_Top.bColor)
            return true;
    }
    return false;
}

void addPadding(TvleRows& rows, const TDIV& d, bool expand) {
    if (!expand) return rows.push_back({"Padding", paddingText(d), TrowStyle::ellipsis});
    for (size_t k = 0; k < 4; ++k) rows.push_back({paddingRows[k], dimensionToText(d.*paddingFields[k])});
}

// expand is in and out, so once the sides differ the caller keeps showing four border rows.
void addBorder(TvleRows& rows, const TDIV& d, bool& expand) {
    expand = expand || bordersDiffer(d);
    if (!expand) return rows.push_back({"Border", borderToText(d.dborder_Top), TrowStyle::ellipsis});
    for (size_t k = 0; k < 4; ++k) rows.push_back({borderRows[k], borderToText(d.*borderFields[k]), TrowStyle::ellipsis});
}

void addImage(TvleRows& rows, const TDIV& d) {
    rows.push_back({"URL", d.url, TrowStyle::ellipsis, true});
    rows.push_back({"Dimensions", std::to_string(d.xbmp.width()) + " x " + std::to_string(d.xbmp.height()),
                    TrowStyle::simple, true});
    rows.push_back({"Scale", scaleText(d), TrowStyle::ellipsis, true});
}

std::string titleText(const TDocument& doc) {
    const std::string t = trim(doc.documentTitle);
    // A blank or "." title shows as "Folant Document"; otherwise the untrimmed title is shown.
    return t.empty() || t == "." ? "Folant Document" : doc.documentTitle;
}

// The other live columns on column i's page, points too unless columnsOnly.
template <class F>
void othersOnPage(const TDocument& doc, int32_t i, bool columnsOnly, F f) {
    const TDIV& me = doc.divAt(i);
    for (size_t k = 0; k < doc.divs.size(); ++k) {
        const TDIV& d = doc.divs[k];
        // Skips the column itself, deleted ones and those on other pages.
        if (int32_t(k) == i || d.visibility == visibility_deleted || d.xhomePage != me.xhomePage) continue;
        if (columnsOnly && isPoint(d)) continue;
        f(d);
    }
}

// A length row stored only when its text is no longer what the editor showed.
const std::string* changedRow(const TvleRows& rows, const std::string& name, const std::string& shown) {
    // Returns null for a missing row or unchanged text, so a value shown rounded is not stored
    // back rounded.
    const std::string* v = rowValue(rows, name);
    return v && *v != shown ? v : nullptr;
}

// What a colour row may hold: none, or any CSS colour a browser reads.
bool isColourText(const std::string& text) {
    const std::string s = lower(trim(text));
    // Text starting with "rgb" is accepted without further parsing; anything else has to be read
    // by readColor.
    return s == "none" || s.rfind("rgb", 0) == 0 || readColor(s).has_value();
}

// Percentages and unknown units are not lengths for widths, paddings or borders.
bool isLengthUnit(TUnitType u) { return u != ut_unknown && u != ut_percent; }

void checkBorder(const TBorder& b, const std::string& row) {
    // A border with a style needs a real width; with style none the width is not checked.
    if (b.bStyle != bsNone && !isLengthUnit(b.bWidth.u)) throw TvleError(lengthMessage(row, "0.12in"), false);
}

void applyVisibility(TDIV& d, const TvleRows& rows, Tstore& s, TvleOutcome& out) {
    // Unrecognised text leaves visibility unchanged.
    const std::string* row = rowValue(rows, "Visibility");
    if (!row) return;
    const std::string v = lower(trim(*row));
    if (v == "hidden") {
        s.set(d.visibility, visibility_hidden);
    } else if (v == "visible") {
        s.set(d.visibility, visibility_visible);
        s.set(d.grip.visible, true);
        // A sizer is shown only for columns that are not points.
        s.set(d.sizer.visible, !isPoint(d));
    } else if (v == "deleted") {
        s.set(d.visibility, visibility_deleted);
        s.set(d.grip.visible, false);
        s.set(d.sizer.visible, false);
        // Deleting a column asks the caller to close the editor.
        out.close = true;
    }
}

void applyBackground(TDIV& d, const TvleRows& rows, Tstore& s) {
    const std::string* row = changedRow(rows, "Background-color", colorToText(d.dbackGround_Color));
    if (!row) return;
    // An emptied row clears the background to clNone.
    if (trim(*row).empty()) return void(s.set(d.dbackGround_Color, clNone));
    if (!isColourText(*row))
        throw TvleError("Background-color\nColour must be none, a CSS colour name, #RRGGBB or rgb(r,g,b)", false);
    s.set(d.dbackGround_Color, TCStyle::createfromString("Background-color:" + *row + ";").background_color);
}

// Returns whether the borders changed.
bool applyBorders(TDIV& d, const TvleRows& rows, Tstore& s) {
    bool changed = false;
    // columnRows gives either the "Border" shorthand or four side rows, never both, so the side
    // loop below finds nothing when the shorthand was offered.
    if (const std::string* all = changedRow(rows, "Border", borderToText(d.dborder_Top)); all && !trim(*all).empty()) {
        const TCStyle st = TCStyle::createfromString("Border:" + *all + ";");
        checkBorder(st.border_top, "Border");
        // The shorthand's parsed top border is copied to all four sides.
        for (TBorder TDIV::*b : borderFields) changed |= s.set(d.*b, st.border_top);
    }
    for (size_t k = 0; k < 4; ++k) {
        const std::string* row = changedRow(rows, borderRows[k], borderToText(d.*borderFields[k]));
        if (!row || trim(*row).empty()) continue;
        const TBorder b = TCStyle::createfromString("Border:" + *row + ";").border_top;
        checkBorder(b, borderRows[k]);
        changed |= s.set(d.*borderFields[k], b);
    }
    return changed;
}

bool applyPadding(TDIV& d, const TvleRows& rows, Tstore& s) {
    const std::string* one = rowValue(rows, "Padding");
    std::string text;
    // The shorthand row wins; otherwise the four side rows are joined in top, right, bottom, left
    // order ("0.1in 0.2in 0.1in 0.2in"), and any missing side row means no padding change.
    if (one && !trim(*one).empty()) {
        text = *one;
    } else {
        for (const char* name : paddingRows) {
            const std::string* v = rowValue(rows, name);
            if (!v) return false;
            text += (text.empty() ? "" : " ") + *v;
        }
    }
    if (text == paddingText(d)) return false;
    const TCStyle st = TCStyle::createfromString("Padding:" + text + ";");
    const TDimension values[] = {st.padding_top, st.padding_right, st.padding_bottom, st.padding_left};
    for (const TDimension& v : values)
        if (!isLengthUnit(v.u)) throw TvleError(lengthMessage("Padding", "0.12in"), false);
    bool changed = false;
    for (size_t k = 0; k < 4; ++k) changed |= s.set(d.*paddingFields[k], values[k]);
    return changed;
}

void applyId(TDocument& doc, int32_t i, const TvleRows& rows, Tstore& s) {
    const std::string* row = rowValue(rows, "ID");
    if (!row) return;
    // IDs are stored lower-case with a leading '_', which columnRows strips for display. An empty
    // row clears the ID.
    const std::string id = lower(trim(*row));
    std::string& userId = doc.divAt(i).userId;
    if (id.empty()) return void(s.set(userId, std::string()));
    if (!isValidId(id)) throw TvleError("ID must be Alphanumeric", false);
    const std::string wanted = "_" + id;
    // Keeping the current ID is not a clash with itself.
    if (lower(userId) == wanted) return;
    if (const int32_t holder = idHolder(doc, wanted, i); holder >= 0)
        throw TvleError("?ID " + id + " is already used by " + doc.divAt(holder).identification, false);
    s.set(userId, wanted);
}

void applyPlace(TDocument& doc, TDIV& d, const TvleRows& rows, Tstore& s) {
    const double dpi = doc.screenDPI();
    if (const std::string* top = changedRow(rows, "Top", topText(doc, d))) {
        // The length is taken in 96-per-inch pixels and scaled to screen dpi. "1in" at 120 dpi
        // puts the grip 120 pixels below its page top, plus the point shift.
        const TDimension v = rowLength(*top + " ", lengthMessage("TOP", "0.12in"));
        s.set(d.gripAbsoluteY,
              toPixels(pageTop(doc, d) + convertDimension(v, ut_px) * dpi / 96) + pointShift(d));
    }
    if (const std::string* left = changedRow(rows, "Left", leftText(doc, d))) {
        const TDimension v = rowLength(*left + " ", lengthMessage("LEFT", "0.12in"));
        s.set(d.gripAbsoluteX, toPixels(convertDimension(v, ut_px) * dpi / 96) + pointShift(d));
    }
}

bool applySize(TDIV& d, const TvleRows& rows, Tstore& s) {
    if (const std::string* h = changedRow(rows, "Height", heightText(d))) {
        TDimension v{0, ut_unknown};
        // An emptied Height stays in ut_unknown, which heightText shows as "Auto".
        if (!trim(*h).empty()) textToDimension(*h, v);
        s.set(d.columnHeight, v);
    }
    const std::string* w = changedRow(rows, "Width", dimensionToText(d.width));
    // True only when a changed Width row was actually stored.
    return w && s.set(d.width, rowLength(*w + " ", lengthMessage("Width", "0.12in")));
}

// The picture's scale and height follow its width, less paddings and borders.
void fitImage(TDIV& d, Tstore& s) {
    // Only pictures with a loaded bitmap are refitted.
    if (!isImage(d) || d.xbmp.width() <= 0) return;
    const double b = sidesInches(d);
    const double vertical = inches(d.dborder_Top.bWidth) + inches(d.dpadding_Top) + inches(d.dpadding_Bottom) +
                            inches(d.dborder_Bottom.bWidth);
    // Content width in inches over the bitmap's width at 96 per inch. A 3in column with 0.5in of
    // sides and a 480-pixel bitmap gives 2.5 / 5 = 0.5.
    const double scale = (inches(d.width) - b) / (d.xbmp.width() / 96.0);
    s.set(d.scale, scale);
    // The factors 100 and 9600 (96 × 100) put xheight in hundredths of a 96-per-inch pixel: 240
    // rows × 100 × 0.5 plus 0.2in × 9600 gives 13920.
    s.set(d.xheight, d.xbmp.height() * 100 * scale + vertical * 9600);
}

TvleOutcome applyColumn(TDocument& doc, int32_t i, const TvleRows& rows, Tstore& s) {
    TvleOutcome out;
    TDIV& d = doc.divAt(i);
    applyVisibility(d, rows, s, out);
    applyBackground(d, rows, s);
    bool box = applyBorders(d, rows, s);
    box |= applyPadding(d, rows, s);
    applyId(doc, i, rows, s);
    applyPlace(doc, d, rows, s);
    box |= applySize(d, rows, s);
    // The picture is refitted only when borders, padding or width changed.
    if (box) fitImage(d, s);
    return out;
}

// said: the row's name as the message says it.
TDimension documentLength(const TvleRows& rows, const std::string& name, const std::string& said,
                          const std::string& example) {
    // A missing row fails with the same message as an unreadable one.
    const std::string* row = rowValue(rows, name);
    if (!row) throw TvleError(lengthMessage(said, example), false);
    return rowLength(*row, lengthMessage(said, example));
}

// Pages appended get an empty overlay entry each; only empty pages at the end can go.
void setPages(TDocument& doc, int32_t pages, Tstore& s) {
    if (pages == doc.pages) return;
    // Pages holding live columns or graphics cannot be dropped; the check runs before anything is
    // stored.
    for (const TDIV& d : doc.divs)
        if (d.visibility != visibility_deleted && d.xhomePage > pages)
            throw TvleError("Pages\nPage " + std::to_string(d.xhomePage) +
                                " holds columns: delete pages with Edit, Pages ...",
                            false);
    for (const TSVG& g : doc.svgs)
        if (g.visibility != visibility_deleted && g.page > pages)
            throw TvleError("Pages\nPage " + std::to_string(g.page) + " holds graphics: delete pages with Edit, Pages ...",
                            false);
    s.set(doc.pages, pages);
    while (int32_t(doc.overlays.size()) < pages) doc.overlays.emplace_back(int32_t(doc.overlays.size()) + 1);
    if (int32_t(doc.overlays.size()) > pages) doc.overlays.resize(size_t(pages), ToverlayDef(0));
}

int32_t pagesOf(const TvleRows& rows, int32_t old) {
    const std::string* row = rowValue(rows, "Pages");
    double v = 0;
    // Unreadable, fractional or above 100000 keeps the old count; below 1 becomes 1. "2.5" keeps
    // the old count and "-3" gives 1.
    if (!row || !parseDecimal(trim(*row), v) || v != std::floor(v) || v > 100000) return old;
    return std::max(1, int32_t(v));
}

TvleOutcome applyDocument(TDocument& doc, const TvleRows& rows, const std::string& title, Tstore& s) {
    TvleOutcome out;
    // The title is stored only when it differs from the text the editor showed.
    if (title != titleText(doc)) s.set(doc.documentTitle, title);
    const TDimension right = documentLength(rows, "Margin-width-right", "Margin-width-right", "8.3in");
    const TDimension left = documentLength(rows, "Margin-width-left", "Margin-width-leftt", "8.3in");
    // Pages are set before the paper size, so a page error stops the method before the size is
    // read.
    const int32_t pages = pagesOf(rows, doc.pages);
    out.pagesChanged = pages != doc.pages;
    setPages(doc, pages, s);
    const TDimension w = documentLength(rows, "Page-width", "Page-width", "8.3in");
    const TDimension h = documentLength(rows, "Page-height", "Page-height", "11.692in");
    // Both sides must be at least 2 inches.
    if (inches(w) < 2 || inches(h) < 2) throw TvleError("Page dimensions are too small", true);
    // The hook runs when the numbers differ, even if only the unit changed; setPaperSize runs when
    // same() sees a difference in value or unit.
    if ((w.v != doc.paper.width.v || h.v != doc.paper.height.v) && s.hooks.pageSizeChanged) s.hooks.pageSizeChanged(w, h);
    if (!same(w, doc.paper.width) || !same(h, doc.paper.height)) {
        if (s.hooks.beforeChange) s.hooks.beforeChange();
        setPaperSize(doc, w, h);
    }
    // The margins are assigned every time, without comparing.
    doc.view().leftMargin = left;
    doc.view().rightMargin = right;
    return out;
}

}  // namespace

std::string lengthMessage(const std::string& name, const std::string& example) {
    return name + "\nDimension and units must be specified\nformat <Number><CSS unit name>\ne.g. " + example;
}

// The text after '=' is used, so a pick-list entry such as "Left margin=1in" reads as its length.
TDimension rowLength(const std::string& text, const std::string& message) {
    const size_t eq = text.find('=');
    const std::string value = eq == std::string::npos ? text : text.substr(eq + 1);
    // Starting at NaN makes unparsed text fail the check below, along with infinities and
    // non-length units.
    TDimension d{std::nan(""), ut_px};
    textToDimension(trim(value), d);
    if (std::isnan(d.v) || !std::isfinite(d.v) || !isLengthUnit(d.u)) throw TvleError(message, false);
    return d;
}

const std::string* rowValue(const TvleRows& rows, const std::string& name) {
    // The first row with the name wins.
    for (const TvleRow& r : rows)
        if (r.name == name) return &r.value;
    return nullptr;
}

TvleRows columnRows(const TDocument& doc, int32_t i, bool expandPadding, bool& expandBorder) {
    const TDIV& d = doc.divAt(i);
    TvleRows rows;
    const TvleRow visibility{"Visibility", visibilityText(d.visibility), TrowStyle::pick, true};
    // A point shows only its place and visibility.
    if (isPoint(d)) return {{"Top", topText(doc, d)}, {"Left", leftText(doc, d)}, visibility};
    rows.push_back({"ID", d.userId.empty() ? std::string() : d.userId.substr(1), TrowStyle::ellipsis});
    rows.push_back({"Top", topText(doc, d), TrowStyle::pick});
    rows.push_back({"Left", leftText(doc, d), TrowStyle::pick});
    rows.push_back({"Width", dimensionToText(d.width), TrowStyle::pick});
    // A picture gets no Height row because fitImage derives its height from its width.
    if (!isImage(d)) rows.push_back({"Height", heightText(d)});
    addPadding(rows, d, expandPadding);
    addBorder(rows, d, expandBorder);
    rows.push_back({"Background-color", colorToText(d.dbackGround_Color), TrowStyle::ellipsis});
    if (isImage(d)) addImage(rows, d);
    rows.push_back(visibility);
    rows.push_back({"Z Order", "", TrowStyle::ellipsis, true});
    return rows;
}

TvleRows documentRows(const TDocument& doc) {
    return {{"Title", titleText(doc)},
            {"Pages", std::to_string(doc.pages), TrowStyle::ellipsis},
            {"Page-width", dimensionToText(doc.paper.width), TrowStyle::ellipsis},
            {"Page-height", dimensionToText(doc.paper.height), TrowStyle::ellipsis},
            {"Margin-width-left", dimensionToText(doc.view().leftMargin)},
            {"Margin-width-right", dimensionToText(doc.view().rightMargin)}};
}

std::vector<std::string> pickList(TDocument& doc, int32_t i, const std::string& name) {
    // Visibility offers its three fixed values. Left, Top and Width list other columns' values,
    // and any other name gets an empty list.
    if (name == "Visibility") return {"visible", "hidden", "deleted"};
    std::vector<std::string> list;
    if (name != "Left" && name != "Top" && name != "Width") return list;
    // IDs are validated before entries are labelled with identification.
    doc.validateIDs();
    if (name == "Left") {
        const TView& v = doc.view();
        // The right margin's position from the page's left edge is paper width minus margin in
        // pixels, over dpi, shown in the margin's own unit.
        const double right = double(doc.dimToPixels(doc.paper.width) - doc.dimToPixels(v.rightMargin)) / doc.screenDPI();
        list.push_back("Left margin=" + dimensionToText(v.leftMargin));
        list.push_back("Right margin=" +
                       dimensionToText({convertDimension({right, ut_inch}, v.rightMargin.u), v.rightMargin.u}));
    }
    // Width lists only columns; Left and Top also list points.
    othersOnPage(doc, i, name == "Width", [&](const TDIV& d) {
        const std::string value = name == "Left" ? leftText(doc, d) : name == "Top" ? topText(doc, d)
                                                                                    : dimensionToText(d.width);
        list.push_back(d.identification + "=" + value);
    });
    return list;
}

TvleOutcome applyRows(TDocument& doc, int32_t i, const TvleRows& rows, const TvleHooks& hooks) {
    Tstore s{hooks};
    doc.validateIDs();
    // A Title row marks the rows as the document's; a blank title is refused before anything is
    // stored.
    if (const std::string* title = rowValue(rows, "Title")) {
        if (trim(*title).empty()) throw TvleError("Document title property may not be blank", true);
        return applyDocument(doc, rows, *title, s);
    }
    return applyColumn(doc, i, rows, s);
}

TDimension widthForScale(const TDIV& d, double s) {
    // The inverse of fitImage's scale: 480 pixels at scale 0.5 with 0.5in of sides gives 480 / 96
    // × 0.5 + 0.5 = 3in.
    return {d.xbmp.width() / 96.0 * s + sidesInches(d), ut_inch};
}
