// Grip drops, ID groups and selected points.
#include "u4defs_moves.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ustr.h"

std::string idGroup(const std::string& userId) {
    std::string_view id(userId);
    // At most one leading "_" is dropped before the search, so "_grp_sub" cuts after "grp" and
    // "_sub" finds no second "_" and has no group.
    if (!id.empty() && id.front() == '_') id.remove_prefix(1);
    const size_t cut = id.find('_');
    if (cut == std::string_view::npos) return {};
    std::string group = trim(id.substr(0, cut));
    for (char& c : group) c = char(std::toupper(static_cast<unsigned char>(c)));
    return group;
}

// Nearest multiple of step, halves to even.
static int32_t snapTo(double v, int32_t step) {
    // With the default rounding mode, ties go to even: v = 15, step 10 gives 1.5 → 2 → 20; v = 25
    // gives 2.5 → 2 → 20. A step of 0 or less leaves v unsnapped.
    return step > 0 ? toPixels(std::nearbyint(v / step) * step) : toPixels(v);
}

TgripPlace dropGrip(const TDocument& doc, int32_t index, TgripPlace g, const TdropLimits& limits) {
    const TView& v = doc.view();
    const bool point = isPoint(doc.divAt(index));
    // A grip never goes above limits.top; within 20 pixels of the bottom it is pulled up to bottom
    // − 30, e.g. bottom 500 and top 485 give 470.
    g.top = std::max(g.top, limits.top);
    if (g.top > limits.bottom - 20) g.top = limits.bottom - 30;
    g.left = std::max(g.left, 0);
    if (limits.grid) {
        // The page the grip falls on, and the grip's offset from that page's top.
        const int32_t y = std::max(g.top - v.clientTopMemo + v.vScrollPos - 10, 0);
        // S is one page's height in pixels plus 20 between pages; k is the 0-based page and t its
        // top. For example, S = 1076 and y = 1200 give k = 1 and an offset of 124 to snap.
        const double S = convertDimension(doc.paper.height, ut_inch) * v.screenDPI + 20;
        const int32_t k = S > 0 ? int32_t(y / S) : 0;
        const int32_t t = k * toPixels(S);
        const int32_t snapped = snapTo(y - t, v.gridStep);
        // A column's content corner, a point's grip corner goes onto the grid.
        const int32_t corner = point ? 10 : 0;
        // Undoes the window offset and scroll taken off in y, so the snapped place is back in
        // window pixels.
        g.top = t + snapped + corner + v.clientTopMemo - v.vScrollPos;
        g.left = snapTo(g.left, v.gridStep) + corner;
    } else if (!point) {
        const int32_t m = doc.dimToPixels(v.leftMargin) - v.hScrollPos;
        // abs < 8 means the grip snaps to the margin when it is 7 pixels or less away.
        if (std::abs(m - g.left) < 8) g.left = m;
    }
    // Applied last, so neither grid nor margin snapping can push a grip past maxLeft.
    g.left = std::min(g.left, limits.maxLeft);
    return g;
}

void placeSizer(const TDocument& doc, TDIV& d) {
    d.sizer.top = d.grip.top;
    // The sizer sits 10 pixels right of the grip plus the column width; a point keeps its sizer's
    // left, and only its top follows.
    if (!isPoint(d)) d.sizer.left = d.grip.left + 10 + doc.dimToPixels(d.width);
}

void absoluteFromGrip(const TDocument& doc, TDIV& d) {
    const TView& v = doc.view();
    // The inverse of the conversion in shiftColumn: window pixels plus scroll, minus the window's
    // top offset.
    d.gripAbsoluteY = d.grip.top - v.clientTopMemo + v.vScrollPos;
    d.gripAbsoluteX = d.grip.left + v.hScrollPos;
}

void shiftColumn(TDocument& doc, int32_t index, int32_t dx, int32_t dy) {
    const TView& v = doc.view();
    TDIV& d = doc.divAt(index);
    d.gripAbsoluteY += dy;
    d.gripAbsoluteX += dx;
    // The window position is derived from the absolute one, so the current scroll is respected,
    // and the sizer then follows the grip.
    d.grip.top = d.gripAbsoluteY + v.clientTopMemo - v.vScrollPos;
    d.grip.left = d.gripAbsoluteX - v.hScrollPos;
    placeSizer(doc, d);
}

void moveSelectedPoints(TDocument& doc, int32_t index, int32_t dx, int32_t dy) {
    const TDIV& moved = doc.divAt(index);
    // Only a selected point drags the others; column index itself is never shifted here.
    if (!isPoint(moved) || !moved.svgSelected) return;
    for (size_t i = 0; i < doc.divs.size(); ++i)
        if (int32_t(i) != index && isPoint(doc.divs[i]) && doc.divs[i].svgSelected) shiftColumn(doc, int32_t(i), dx, dy);
}

bool moveIDGroup(TDocument& doc, int32_t index, int32_t dx, int32_t dy) {
    const std::string group = idGroup(doc.divAt(index).userId);
    // A column without a group moves nothing and reports false.
    if (group.empty()) return false;
    for (size_t i = 0; i < doc.divs.size(); ++i)
        if (int32_t(i) != index && idGroup(doc.divs[i].userId) == group) shiftColumn(doc, int32_t(i), dx, dy);
    return true;
}
