/*
 * Turns a document into page rows and back as text. The constructors write a document with
 * savetomemory, then cut it into a preamble and page bodies, each paired with a copy of its page's
 * overlay. TpageRows lets the caller reorder, mark deleted or insert rows, and sets changed when
 * it does. documentText joins the preamble and the live rows with fresh page numbers, and read
 * parses that text into a new state. TmergeSource supplies rows from another file for insert, with
 * its picture addresses rewritten for the target's folder.
 */
#include "Ubulk.h"

#include <charconv>

#include "UHTMLout.h"
#include "qwerror.h"
#include "ubulke.h"
#include "ureader.h"
#include "ustr.h"
#include "uurl.h"

namespace {

// Each page of a written document as a row, with its overlay.
std::vector<TpageRow> cut(const TDocument& doc, const TBulk& bulk, TrowKind kind, const std::string& from) {
    std::vector<TpageRow> rows;
    // Rows stop at whichever runs out first, the overlays or bulk.count(). Entry 0 of the bulk is
    // the preamble, so page i+1's body is list(i+1).
    for (size_t i = 0; i < doc.overlays.size() && int(i) < bulk.count(); ++i) {
        // Only original rows keep their page number; merged rows get 0.
        TpageRow& r = rows.emplace_back(TpageRow{ToverlayDef(kind == TrowKind::original ? int32_t(i + 1) : 0), kind});
        const ToverlayDef& o = doc.overlays[i];
        r.page.od_source = bulk.list(int(i + 1));
        // Only the overlay mark is carried over, so a row never starts out deleted, whatever other
        // bits the overlay had.
        r.page.od_status = o.od_status & od_hasOverlay;
        r.page.od_url = o.od_url;
        r.page.od_backgroundPage = o.od_backgroundPage;
        r.page.od_backgroundSource = o.od_backgroundSource;
        r.page.od_documentname = from;
    }
    return rows;
}

}  // namespace

TpageRows::TpageRows(TDocument& doc) {
    const TBulk bulk(savetomemory(doc));
    mpreamble = bulk.list(0);
    rows = cut(doc, bulk, TrowKind::original, doc.filename);
}

void TpageRows::check(int row) const {
    if (row < 0 || row >= count()) throw Exception("Page number out of bounds");
}

bool TpageRows::move(int row, int by) {
    check(row);
    const int other = row + by;
    // An invalid row raises, but a move past either end only returns false.
    if (other < 0 || other >= count()) return false;
    std::swap(rows[size_t(row)], rows[size_t(other)]);
    changed = true;
    return true;
}

void TpageRows::remove(int row) {
    check(row);
    int live = 0;
    for (int i = 0; i < count(); ++i) live += !deleted(i);
    // Removing a row that is already deleted does nothing, even when only one live page is left.
    // Example: three rows with one deleted give live 2; removing another leaves 1, and the next
    // removal raises.
    if (deleted(row)) return;
    if (live <= 1) throw Exception("Cannot delete last page");
    rows[size_t(row)].page.od_status |= od_deleted;
    changed = true;
}

void TpageRows::insertNew(int row) {
    TpageRow r{ToverlayDef(0), TrowKind::added};
    // The body is only the page's closing markup; documentText writes the open tag.
    r.page.od_source = "\r\n  </div>\r\n";
    insert(row, std::move(r));
}

void TpageRows::insert(int row, TpageRow page) {
    // A row equal to count appends.
    if (row < 0 || row > count()) throw Exception("Page number out of bounds");
    rows.insert(rows.begin() + row, std::move(page));
    changed = true;
}

std::string TpageRows::documentText() const {
    // The 200 bytes per row leave room for each page's open tag.
    size_t size = mpreamble.size() + 32;
    for (const TpageRow& r : rows) size += r.page.od_source.size() + 200;
    std::string out;
    out.reserve(size);
    out += mpreamble;
    int q = 0;
    for (const TpageRow& r : rows) {
        if (r.page.od_status & od_deleted) continue;
        // Pages are numbered among live rows only: rows A, deleted B and C are written as pages 1
        // and 2, with C as page 2.
        out += pageOpenTag(++q, r.page);
        out += r.page.od_source;
    }
    out += "</body></html>\r\n";
    return out;
}

TdocumentState TpageRows::read(TView& view, const std::string& fileName, std::vector<std::string>& renamed) const {
    const std::string text = documentText();
    TDocument doc(view);
    doc.filename = fileName;
    const int result = readDocument(doc, fileName, &text);
    // The page count is the reader's result less one, never below 1.
    doc.pages = result - 1 < 1 ? 1 : result - 1;
    std::vector<int> merged;
    int q = 0;
    for (const TpageRow& r : rows)
        if (!(r.page.od_status & od_deleted) && (++q, r.kind == TrowKind::merged)) merged.push_back(q);
    renamed = renameClashingIds(doc, merged);
    doc.focusedDiv = -1;
    return takeState(doc);
}

TmergeSource::TmergeSource(TView& view, const std::string& file, const std::string& target) {
    TDocument other(view);
    other.filename = file;
    readDocument(other, file);
    // Pictures are written relative to the target's folder from here on.
    for (ToverlayDef& o : other.overlays)
        if (o.hasOverlay() && !o.od_url.empty() && !startsWithNoCase(o.od_url, "file:"))
            o.od_url = FilePathTorelativeURL(resolveAgainstFolder(documentFolder(file), o.od_url), target);
    // The document is written under the target's name, while each row still records file as its
    // source.
    other.filename = target;
    const TBulk bulk(savetomemory(other));
    pages = cut(other, bulk, TrowKind::merged, file);
}

TpageRow TmergeSource::page(int n) const {
    if (n < 1 || n > count()) throw Exception("Page number out of bounds");
    // n counts from 1, and the row is returned by value.
    return pages[size_t(n - 1)];
}

int overlayPageNumber(const std::string& text) {
    const std::string t(trimView(text));
    int n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The whole trimmed text must be the number: " 7 " gives 7, while "7a", "0" and "1000" raise.
    // The message quotes the text untrimmed.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || n < 1 || n >= 1000)
        throw Exception("\"" + text + "\" is not a valid page number");
    return n;
}

std::string overlayPictureName(const std::string& pdf, int page) {
    // Zero-padded to three digits: page 7 gives "007", while 1234 keeps its four digits.
    std::string nnn = std::to_string(page);
    while (nnn.size() < 3) nnn.insert(0, "0");
    // The name goes into url('...') in a style: letters that would end or change that
    // address (a quote, a bracket, an escape, a fragment, a query, a % code) become "_".
    std::string name = fileNamePart(pdf);
    for (char& c : name)
        if (std::string_view("'\"()\\#?%").find(c) != std::string_view::npos) c = '_';
    // A name part "a#b" with page 7 gives "a_b_007.png".
    return name + "_" + nnn + ".png";
}
