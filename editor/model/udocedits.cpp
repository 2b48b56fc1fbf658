/*
 * Applies whole-document edits. setPaperSize shifts each column by its page's share of the change
 * in page stride, with validateIDs run before and after the change. pageOfName reads the page out
 * of generated names. swapZorder swaps two paint-order entries and renumbers every zo.
 * renameClashingIds and duplicateIds compare IDs upper-cased, over columns that have an ID and are
 * not deleted.
 */
#include "udocedits.h"

#include <algorithm>
#include <map>
#include <set>

void setPaperSize(TDocument& doc, const TDimension& width, const TDimension& height) {
    const int32_t before = doc.pageStride();
    doc.validateIDs();  // home pages under the old height
    doc.paper.width = width;
    doc.paper.height = height;
    const int32_t after = doc.pageStride();
    for (TDIV& d : doc.divs) {
        // Pages 1 and below do not move; a column on page 3 moves by 2 × (after − before), e.g.
        // 200 when the stride goes from 1100 to 1200.
        const int32_t page = std::max(d.xhomePage, 1) - 1;
        d.gripAbsoluteY += page * (after - before);
        ++d.revision;
    }
    // Runs again so home pages and identifications follow the new height.
    doc.validateIDs();
}

int pageOfName(std::string_view name) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    const char* prefix = "PAGE";
    for (size_t i = 0; i < 4; ++i)
        if (i >= name.size() || upper(name[i]) != prefix[i]) return -1;
    int page = 0;
    size_t i = 4;
    // Digits stop being read once page reaches 100000000, so the int cannot overflow; "PAGE12x"
    // gives 12, and "PAGE" alone gives −1.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && page < 100000000; ++i) page = page * 10 + (name[i] - '0');
    return i == 4 ? -1 : page;
}

std::string zorderName(const TDocument& doc, size_t i) {
    const TZorderElement& z = doc.zorderList[i];
    return z.ZO == ZO_SVG ? doc.svgAt(z.entry).name : doc.divAt(z.entry).identification;
}

void swapZorder(TDocument& doc, size_t a, size_t b) {
    std::swap(doc.zorderList[a], doc.zorderList[b]);
    // Every entry is renumbered, not just a and b, so each zo is its 1-based position.
    for (size_t i = 0; i < doc.zorderList.size(); ++i) {
        const TZorderElement& z = doc.zorderList[i];
        (z.ZO == ZO_SVG ? doc.svgAt(z.entry).zo : doc.divAt(z.entry).zo) = int32_t(i + 1);
    }
}

namespace {

// IDs compare as the browser's getElementById would not: "_A" and "_a" are one ID to a person.
std::string idKey(const std::string& id) {
    std::string k = id;
    for (char& c : k)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return k;
}

bool live(const TDIV& d) { return !d.userId.empty() && d.visibility != visibility_deleted; }

}  // namespace

std::vector<std::string> renameClashingIds(TDocument& doc, const std::vector<int>& incoming) {
    doc.validateIDs();
    // Membership is a linear search of incoming for each column.
    auto isIncoming = [&](const TDIV& d) { return std::find(incoming.begin(), incoming.end(), d.xhomePage) != incoming.end(); };
    std::set<std::string> taken;
    for (const TDIV& d : doc.divs)
        if (live(d) && !isIncoming(d)) taken.insert(idKey(d.userId));
    std::vector<std::string> renamed;
    for (TDIV& d : doc.divs) {
        if (!live(d) || !isIncoming(d)) continue;
        // The first incoming holder of an unused ID keeps it; a later incoming column with the
        // same ID is renamed as well.
        if (taken.insert(idKey(d.userId)).second) continue;
        std::string fresh;
        // Tries n from 2 upward: "_a" taken gives "_a2", then "_a3"; each name chosen is added to
        // taken, so later renames avoid it.
        for (int n = 2; !taken.insert(idKey(fresh = d.userId + std::to_string(n))).second; ++n) {
        }
        renamed.push_back(d.userId + " -> " + fresh);
        d.userId = fresh;
    }
    return renamed;
}

std::vector<std::string> duplicateIds(const TDocument& doc) {
    std::map<std::string, int> seen;
    std::vector<std::string> twice;
    // An ID is reported once, at its second holder and in that holder's spelling.
    for (const TDIV& d : doc.divs)
        if (live(d) && ++seen[idKey(d.userId)] == 2) twice.push_back(d.userId);
    return twice;
}
