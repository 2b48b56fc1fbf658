/*
 * Implements the document model's operations: creating columns, points and graphics with their
 * z-order entries, bounds-checked access, page numbering of columns with their generated IDs, the
 * reset for a new document, and interning of face names. Pages lie one pageStride apart in
 * document pixels, and homePage maps a grip's absolute y to a page counted from 1. identify and
 * validateIDs both number columns per page and per kind, with images counted apart from text
 * columns, in divs order.
 */
#include "u4defs.h"

#include <mutex>
#include <unordered_set>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

#include "qwerror.h"
#include "u4defs_moves.h"

ToverlayDef::ToverlayDef(int32_t originalpage) : od_originalpage(originalpage), od_source("<!-- MT --></div>\r\n") {}

// ownView is declared before fView, so fView points at the view just made. The other constructor
// leaves ownView empty and uses the caller's view.
TDocument::TDocument() : ownView(std::make_unique<TView>()), fView(ownView.get()) {}

TDocument::TDocument(TView& view) : fView(&view) {}

// Paper height in pixels plus a 20-pixel gap: 11 inches at 96 dpi give 1056 + 20 = 1076.
int32_t TDocument::pageStride() const { return inchesToPixels(convertDimension(paper.height, ut_inch)) + 20; }

TDIV& TDocument::divAt(int32_t index) {
    // Shares the bounds check of the const overload.
    return const_cast<TDIV&>(std::as_const(*this).divAt(index));
}

const TDIV& TDocument::divAt(int32_t index) const {
    if (index < 0 || size_t(index) >= divs.size()) throw ERangeError("Column index out of range");
    return divs[size_t(index)];
}

TSVG& TDocument::svgAt(int32_t index) { return const_cast<TSVG&>(std::as_const(*this).svgAt(index)); }

const TSVG& TDocument::svgAt(int32_t index) const {
    if (index < 0 || size_t(index) >= svgs.size()) throw ERangeError("Graphic index out of range");
    return svgs[size_t(index)];
}

bool isPoint(const TDIV& d) { return !d.grip.hint.empty(); }
bool isImage(const TDIV& d) { return !isPoint(d) && !d.url.empty(); }

int32_t TDocument::homePage(int32_t gripAbsoluteY) const {
    const int32_t P = pageStride();
    // With P = 1076, y 0 gives page 1, y 1076 gives page 2, and y -500 also gives page 1.
    return P > 0 ? gripAbsoluteY / P + 1 : 1;  // division truncates toward zero
}

// The running number a column gets among the columns of its kind on its page.
std::string TDocument::identify(int32_t index) const {
    const TDIV& d = divs[size_t(index)];
    if (isPoint(d)) return d.grip.hint;
    int n = 0;
    // Counting up to and including index gives the column's place: the third text column on page 2
    // is PAGE2COLUMN3. Points are not counted.
    for (int32_t k = 0; k <= index; ++k) {
        const TDIV& o = divs[size_t(k)];
        if (o.xhomePage == d.xhomePage && !isPoint(o) && isImage(o) == isImage(d)) ++n;
    }
    return "PAGE" + std::to_string(d.xhomePage) + (isImage(d) ? "IMAGE" : "COLUMN") + std::to_string(n);
}

int32_t TDocument::newColumn(int32_t x, int32_t y) {
    const TView& v = *fView;
    changed = true;
    const int32_t index = int32_t(divs.size());
    TDIV& d = divs.emplace_back();
    focusedDiv = index;
    zorderList.emplace_back(index, ZO_DIV);
    // zo is the entry's 1-based place in the paint order.
    d.zo = int32_t(zorderList.size());
    d.grip = {x, toPixels(double(y) + 10), 10, 10, true, {}};
    const int32_t R = (10 - v.hScrollPos) + inchesToPixels(convertDimension(paper.width, ut_inch)) -
                      inchesToPixels(convertDimension(v.rightMargin, ut_inch));
    // Integer division gives whole inches: R = 700 and a grip left of 100 at 96 dpi give 600 / 96
    // = 6 inches.
    d.width = {double(std::abs(R - d.grip.left) / v.screenDPI), ut_inch};
    d.sizer = {0, d.grip.top, 10, 10, true, {}};
    placeSizer(*this, d);  // at the column's edge: the width is whole inches, short of the margin
    d.gripAbsoluteX = x + v.hScrollPos;
    // Window coordinates become document coordinates by removing the client top and adding the
    // scroll.
    d.gripAbsoluteY = d.grip.top - v.clientTopMemo + v.vScrollPos;
    d.divCursor.insPos = 0;
    d.xhomePage = homePage(d.gripAbsoluteY);
    // A column beyond the last page gets no identification here.
    if (d.xhomePage <= pages) d.identification = identify(index);
    return index;
}

int32_t TDocument::makePoint(int32_t x, int32_t y) {
    const int32_t index = newColumn(x, y);
    TDIV& d = divs[size_t(index)];
    d.width = {3, ut_px};
    d.sizer.visible = false;
    d.sizer.left = d.grip.left;
    d.grip.width = d.grip.height = 16;
    // A non-empty hint is what makes isPoint true, so from here on the point is named by its hint,
    // which replaces the COLUMN name newColumn gave it.
    d.grip.hint = "POINT" + std::to_string(index);
    d.identification = d.grip.hint;
    d.visibility = visibility_visible;
    return index;
}

int32_t TDocument::addGraphic(TSVG graphic) {
    const int32_t index = int32_t(svgs.size());
    svgs.push_back(std::move(graphic));
    zorderList.emplace_back(index, ZO_SVG);
    // zo is 1-based, as in newColumn.
    svgs.back().zo = int32_t(zorderList.size());
    return index;
}

void TDocument::validateIDs() {
    std::map<int32_t, std::array<int, 2>> numbers;  // per page: columns, images so far
    for (TDIV& d : divs) {
        d.xhomePage = homePage(d.gripAbsoluteY);
        // Columns off the document's pages keep their previous identification.
        if (d.xhomePage < 1 || d.xhomePage > pages) continue;
        if (isPoint(d)) {
            d.identification = d.grip.hint;
            continue;
        }
        // Index 0 counts text columns and index 1 counts images, each starting from zero on every
        // page.
        int& n = numbers[d.xhomePage][isImage(d)];
        d.identification = "PAGE" + std::to_string(d.xhomePage) + (isImage(d) ? "IMAGE" : "COLUMN") + std::to_string(++n);
    }
}

void TDocument::newDocument() {
    divs.clear();
    svgs.clear();
    zorderList.clear();
    overlays.clear();
    tagTexts.clear();
    // A new document keeps one overlay, for page 1.
    overlays.emplace_back(1);
    focusedDiv = -1;
    pages = 1;
    filename.clear();
    documentTitle = ".";
    changed = false;
    notKept.clear();
}

const std::string& TfaceName::intern(std::string_view s) {
    // Node-based: a name keeps its address for the life of the program. The last name asked
    // for is answered without the lock: letters come in runs of one face.
    static std::mutex mutex;
    struct Thash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
    };
    // The transparent hash and equal_to<> let find take a string_view without building a string.
    static std::unordered_set<std::string, Thash, std::equal_to<>> names;
    thread_local const std::string* last = nullptr;
    // Entries are never removed, so last stays valid, and asking again for the same name skips the
    // lock.
    if (last && *last == s) return *last;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = names.find(s);
    if (it == names.end()) it = names.emplace(s).first;
    last = &*it;
    return *it;
}
