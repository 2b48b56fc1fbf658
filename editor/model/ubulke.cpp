/*
 * Indexes a document's text by page, with offsets that the page operations copy from. The
 * constructor scans every tag; a tag whose normalised text holds class="page" starts a page,
 * recording its brackets, background url and div count, and the next page or "/body" sets where it
 * ends. list and background read pieces by those offsets. deletePage and insert build new text
 * through rebuild and leave the TBulk itself unchanged.
 */
#include "ubulke.h"

#include "qwerror.h"
#include "ustr.h"

namespace {

// Into t, whose memory is reused from tag to tag: a document has tens of thousands of tags.
void normalise(std::string_view raw, std::string& t) {
    // Spaces are removed and ASCII capitals lower-cased, so 'CLASS = "Page"' becomes
    // 'class="page"'.
    t.clear();
    for (char c : raw)
        if (c != ' ') t += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

std::string normalise(std::string_view raw) {
    std::string t;
    normalise(raw, t);
    return t;
}

// The piece after the first piece ending in "url", splitting at "(" and ")".
std::string urlOf(std::string_view raw) {
    std::vector<std::string_view> pieces;
    // Splits at every parenthesis and drops empty pieces; "<= size" lets the last piece through.
    // 'background-image: url("a.png")' gives the pieces 'background-image: url' and '"a.png"', so
    // the result keeps its quotes.
    for (size_t from = 0; from <= raw.size();) {
        size_t at = raw.find_first_of("()", from);
        if (at == std::string_view::npos) at = raw.size();
        if (at > from) pieces.push_back(raw.substr(from, at - from));
        from = at + 1;
    }
    for (size_t k = 0; k + 1 < pieces.size(); ++k) {
        const std::string n = normalise(pieces[k]);
        if (n.size() >= 3 && n.compare(n.size() - 3, 3, "url") == 0) return std::string(trimView(pieces[k + 1]));
    }
    return {};
}

std::string pageOpen(int n) { return "  <div class=\"PAGE\" id=\"PAGE" + std::to_string(n) + "\">"; }

}  // namespace

TBulk::TBulk(std::string m) : mx(std::move(m)) { scan(); }

void TBulk::scan() {
    int32_t lastLt = -1, divs = 0;
    // A tag runs from the last "<" to the next ">": a second "<" restarts it, and a ">" with no
    // "<" is ignored.
    for (size_t i = 0; i < mx.size(); ++i) {
        if (mx[i] == '<') {
            lastLt = int32_t(i);
        } else if (mx[i] == '>' && lastLt >= 0) {
            tag(std::string_view(mx).substr(size_t(lastLt) + 1, i - size_t(lastLt) - 1), lastLt, int32_t(i), divs);
            lastLt = -1;
        }
    }
}

void TBulk::tag(std::string_view raw, int32_t lt, int32_t gt, int32_t& divs) {
    // One buffer per thread keeps its capacity across calls.
    static thread_local std::string n;
    normalise(raw, n);
    // The previous page ends at lt − 1, the character before this page's "<".
    if (n.find("class=\"page\"") != std::string::npos) {
        if (!pageArray.empty()) pageArray.back().bottom = lt - 1;
        TPage& p = pageArray.emplace_back();
        p.topStartBracket = lt;
        p.topEndBracket = gt;
        p.bottom = int32_t(mx.size()) - 1;  // until a later page or the body's end says otherwise
        if (n.find("background-image") != std::string::npos) p.background = urlOf(raw);
        // Restarts the count; the page's own "div" tag below then takes elements 0, so with two
        // inner divs elements ends at 2.
        divs = 0;
    }
    if (startsWith(n, "div") && !pageArray.empty()) pageArray.back().elements = divs++;
    // "/body" ends the last page; the pages seen before it are not changed.
    if (startsWith(n, "/body") && !pageArray.empty()) pageArray.back().bottom = lt - 1;
}

void TBulk::checkPage(int page, int low) const {
    // low 0 admits the preamble; count() is the highest page.
    if (page < low || page > count()) throw Exception("Page number out of bounds");
}

std::string TBulk::list(int page) const {
    checkPage(page, 0);
    // With no pages, the whole text is the preamble.
    if (page == 0) return pageArray.empty() ? mx : mx.substr(0, size_t(std::max(pageArray[0].topStartBracket - 1, 0)));
    const TPage& p = pageArray[size_t(page - 1)];
    // E.g. topEndBracket 10 and bottom 20 give the 9 characters 11 to 19.
    const int32_t from = p.topEndBracket + 1, length = p.bottom - p.topEndBracket - 1;
    return length > 0 ? mx.substr(size_t(from), size_t(length)) : std::string();
}

std::string TBulk::background(int page) const {
    checkPage(page, 0);
    return page == 0 ? std::string() : pageArray[size_t(page - 1)].background;
}

int TBulk::pagesize(int page) const {
    checkPage(page, 1);
    return pageArray[size_t(page - 1)].bottom - pageArray[size_t(page - 1)].topEndBracket;
}

std::string TBulk::rebuild(int skip, int insertAfter) const {
    // With no pages the prefix is empty.
    std::string out = mx.substr(0, pageArray.empty() ? 0 : size_t(pageArray[0].topStartBracket));
    int number = 0;
    // number counts only the pages written, so pages after a deleted one are renumbered down by
    // one.
    auto inserted = [&] { out += pageOpen(++number) + "<!-- INSERTED PAGE --></div>"; };
    // insertAfter 0 puts the new page first; −1 matches no position.
    if (insertAfter == 0) inserted();
    for (int j = 0; j < count(); ++j) {
        // Content runs up to the next page, so the old closing tags come along; only the open tag
        // is rewritten, without its original attributes or background.
        if (j != skip) out += pageOpen(++number) + list(j + 1);
        if (insertAfter == j + 1) inserted();
    }
    return out + "</body></html>\r\n";
}

std::string TBulk::deletePage(int d) const {
    checkPage(d, 0);
    // d is 0-based and may equal count(), which matches no page and deletes nothing; a lone page
    // is never removed.
    if (count() == 1) throw Exception("Cannot delete last page");
    return rebuild(d, -1);
}

std::string TBulk::insert(int n) const {
    // n may be 0 to count(); count() appends the new page last.
    checkPage(n, 0);
    return rebuild(-1, n);
}
