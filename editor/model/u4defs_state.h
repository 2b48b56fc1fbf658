// A document's values taken out whole and put back, and what a read added to an open
// document: a read that fails puts back what was there, and an undone merge takes out
// exactly what it added.
#pragma once

#include <string>
#include <vector>

#include "u4defs.h"

// Every value of a document that a read or New replaces.
struct TdocumentState {
    std::vector<TDIV> divs;
    std::vector<TSVG> svgs;
    std::vector<TZorderElement> zorderList;
    std::vector<ToverlayDef> overlays;
    std::vector<std::string> tagTexts;
    TPAPER paper{"A4", ptPortrait};
    std::string documentTitle = ".";
    int32_t focusedDiv = -1;
    int64_t loadedFileAge = 0;
    int32_t pages = 1;
    std::string filename;
    bool changed = false;
    std::string notKept;
};
// Exchanges the document's values with s (no copies).
void swapState(TDocument& doc, TdocumentState& s);

// Made before a read into an open document (Merge, Paste HTML): remembers where its arrays
// end and the values a read replaces. swap() then takes out what was added after that and
// puts the old values back; called again, it puts the additions back. Arrays are only
// appended to by a read, so their first entries are the document's own.
class TaddedContent {
public:
    explicit TaddedContent(const TDocument& doc);
    void swap(TDocument& doc);
    // The document differs from what was remembered (before the first swap only).
    bool differs(const TDocument& doc) const;

private:
    size_t divCount, svgCount, zorderCount;
    bool out = false;  // the additions are held here
    std::vector<TDIV> divs;
    std::vector<TSVG> svgs;
    std::vector<TZorderElement> zorderList;
    std::vector<ToverlayDef> overlays;
    std::vector<std::string> tagTexts;
    TPAPER paper;
    std::string documentTitle, filename;
    int32_t pages, focusedDiv;
    int64_t loadedFileAge;
};
