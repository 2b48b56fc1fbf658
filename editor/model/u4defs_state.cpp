/*
 * Takes a document's values out and puts them back. swapState exchanges every value a read or New
 * replaces with a TdocumentState, so a second call with the same state restores both sides.
 * TaddedContent records the array lengths and replaced values when it is built. Each swap then
 * alternates between cutting the arrays' added tails into the object and appending them back, and
 * exchanges the other values every time.
 */
#include "u4defs_state.h"

#include <iterator>
#include <utility>

void swapState(TDocument& doc, TdocumentState& s) {
    std::swap(doc.divs, s.divs);
    std::swap(doc.svgs, s.svgs);
    std::swap(doc.zorderList, s.zorderList);
    std::swap(doc.overlays, s.overlays);
    std::swap(doc.tagTexts, s.tagTexts);
    std::swap(doc.paper, s.paper);
    std::swap(doc.documentTitle, s.documentTitle);
    std::swap(doc.focusedDiv, s.focusedDiv);
    std::swap(doc.loadedFileAge, s.loadedFileAge);
    std::swap(doc.pages, s.pages);
    std::swap(doc.filename, s.filename);
    std::swap(doc.changed, s.changed);
    std::swap(doc.notKept, s.notKept);
}

TaddedContent::TaddedContent(const TDocument& doc)
    : divCount(doc.divs.size()), svgCount(doc.svgs.size()), zorderCount(doc.zorderList.size()),
      overlays(doc.overlays), tagTexts(doc.tagTexts), paper(doc.paper), documentTitle(doc.documentTitle),
      filename(doc.filename), pages(doc.pages), focusedDiv(doc.focusedDiv), loadedFileAge(doc.loadedFileAge) {}

namespace {

// Moves the entries of `from` after `keep` to the end of `to`.
template <class T>
void moveTail(std::vector<T>& from, size_t keep, std::vector<T>& to) {
    // If keep is at or past the end, nothing moves; otherwise from is left with exactly keep
    // entries.
    if (from.size() <= keep) return;
    to.insert(to.end(), std::make_move_iterator(from.begin() + std::ptrdiff_t(keep)),
              std::make_move_iterator(from.end()));
    from.erase(from.begin() + std::ptrdiff_t(keep), from.end());
}

}  // namespace

void TaddedContent::swap(TDocument& doc) {
    // When out is set, keep 0 moves every held addition, appending it after the document's own
    // entries.
    if (out) {
        moveTail(divs, 0, doc.divs);
        moveTail(svgs, 0, doc.svgs);
        moveTail(zorderList, 0, doc.zorderList);
    } else {
        moveTail(doc.divs, divCount, divs);
        moveTail(doc.svgs, svgCount, svgs);
        moveTail(doc.zorderList, zorderCount, zorderList);
    }
    // Flips the direction, so calls alternate between taking out and putting back.
    out = !out;
    // These are exchanged in both directions, so a second swap restores the values the read set.
    std::swap(doc.overlays, overlays);
    std::swap(doc.tagTexts, tagTexts);
    std::swap(doc.paper, paper);
    std::swap(doc.documentTitle, documentTitle);
    std::swap(doc.filename, filename);
    std::swap(doc.pages, pages);
    std::swap(doc.loadedFileAge, loadedFileAge);
    std::swap(doc.focusedDiv, focusedDiv);
}

bool TaddedContent::differs(const TDocument& doc) const {
    // Arrays and overlays are compared by count only, so edits inside existing columns go
    // unnoticed; paper, focusedDiv and loadedFileAge are not compared.
    return doc.divs.size() != divCount || doc.svgs.size() != svgCount || doc.zorderList.size() != zorderCount ||
           doc.tagTexts != tagTexts || doc.pages != pages || doc.filename != filename ||
           doc.documentTitle != documentTitle || doc.overlays.size() != overlays.size();
}
