#include "u4defs.h"

#include <array>
#include <cmath>
#include <map>
#include <cstdlib>

#include "qwerror.h"

std::vector<TDIV> divs;
std::vector<TSVG> svgs;
std::vector<TZorderElement> zorderList;
std::vector<ToverlayDef> overlays;
std::vector<std::string> tagTexts;
TPAPER paper("A4", ptPortrait);
std::string documentTitle = ".";
int32_t focusedDiv = -1;
int32_t screenDPI = 96;
int32_t gridStep = 96 / 4;
int32_t downX = 0, downY = 0;
int32_t clientTopMemo = 0;
int64_t loadedFileAge = 0;
int32_t pages = 3;
std::string filename;
bool changed = false;
TDimension leftMargin{0.25, ut_inch}, rightMargin{0.25, ut_inch};
int32_t hScrollPos = 0, vScrollPos = 0;

ToverlayDef::ToverlayDef(int32_t originalpage) : od_originalpage(originalpage), od_source("<!-- MT --></div>\r\n") {}

int32_t inchesToPixels(double inches) {
    const double v = std::nearbyint(inches * screenDPI);
    if (!(v == v)) return 0;
    constexpr double limit = 1 << 30;  // sums of a few positions still fit in int32
    return int32_t(v > limit ? limit : v < -limit ? -limit : v);
}

int32_t dimToPixels(const TDimension& d) { return inchesToPixels(convertDimension(d, ut_inch)); }

int32_t pageStride() { return inchesToPixels(convertDimension(paper.height, ut_inch)) + 20; }

TDIV& divAt(int32_t index) {
    if (index < 0 || size_t(index) >= divs.size()) throw ERangeError("Column index out of range");
    return divs[size_t(index)];
}

TSVG& svgAt(int32_t index) {
    if (index < 0 || size_t(index) >= svgs.size()) throw ERangeError("Graphic index out of range");
    return svgs[size_t(index)];
}

bool isPoint(const TDIV& d) { return !d.grip.hint.empty(); }
bool isImage(const TDIV& d) { return !isPoint(d) && !d.url.empty(); }

namespace {

int32_t homePage(int32_t gripAbsoluteY) {
    const int32_t P = pageStride();
    return P > 0 ? gripAbsoluteY / P + 1 : 1;  // division truncates toward zero
}

// The running number a column gets among the columns of its kind on its page.
std::string identify(int32_t index) {
    const TDIV& d = divs[size_t(index)];
    if (isPoint(d)) return d.grip.hint;
    int n = 0;
    for (int32_t k = 0; k <= index; ++k) {
        const TDIV& o = divs[size_t(k)];
        if (o.xhomePage == d.xhomePage && !isPoint(o) && isImage(o) == isImage(d)) ++n;
    }
    return "PAGE" + std::to_string(d.xhomePage) + (isImage(d) ? "IMAGE" : "COLUMN") + std::to_string(n);
}

}  // namespace

int32_t newColumn() {
    changed = true;
    const int32_t index = int32_t(divs.size());
    TDIV& d = divs.emplace_back();
    focusedDiv = index;
    zorderList.emplace_back(index, ZO_DIV);
    d.zo = int32_t(zorderList.size());
    d.grip = {downX, downY + 10, 10, 10, true, {}};
    const int32_t R = (10 - hScrollPos) + inchesToPixels(convertDimension(paper.width, ut_inch)) -
                      inchesToPixels(convertDimension(rightMargin, ut_inch));
    d.width = {double(std::abs(R - d.grip.left) / screenDPI), ut_inch};
    d.sizer = {R < d.grip.left ? d.grip.left + 2 * screenDPI : R, d.grip.top, 10, 10, true, {}};
    d.gripAbsoluteX = downX + hScrollPos;
    d.gripAbsoluteY = d.grip.top - clientTopMemo + vScrollPos;
    d.divCursor.insPos = 0;
    d.xhomePage = homePage(d.gripAbsoluteY);
    if (d.xhomePage <= pages) d.identification = identify(index);
    return index;
}

void makePoint(int32_t index) {
    TDIV& d = divAt(index);
    d.width = {3, ut_px};
    d.sizer.visible = false;
    d.sizer.left = d.grip.left;
    d.grip.width = d.grip.height = 16;
    d.grip.hint = "POINT" + std::to_string(index);
    d.identification = d.grip.hint;
    d.visibility = visibility_visible;
}

int32_t addGraphic(TSVG graphic) {
    const int32_t index = int32_t(svgs.size());
    svgs.push_back(std::move(graphic));
    zorderList.emplace_back(index, ZO_SVG);
    svgs.back().zo = int32_t(zorderList.size());
    return index;
}

void validateIDs() {
    std::map<int32_t, std::array<int, 2>> numbers;  // per page: columns, images so far
    for (TDIV& d : divs) {
        d.xhomePage = homePage(d.gripAbsoluteY);
        if (d.xhomePage < 1 || d.xhomePage > pages) continue;
        if (isPoint(d)) {
            d.identification = d.grip.hint;
            continue;
        }
        int& n = numbers[d.xhomePage][isImage(d)];
        d.identification = "PAGE" + std::to_string(d.xhomePage) + (isImage(d) ? "IMAGE" : "COLUMN") + std::to_string(++n);
    }
}

void newDocument() {
    divs.clear();
    svgs.clear();
    zorderList.clear();
    overlays.clear();
    tagTexts.clear();
    overlays.emplace_back(1);
    focusedDiv = -1;
    pages = 1;
    filename.clear();
    documentTitle = ".";
    changed = false;
}
