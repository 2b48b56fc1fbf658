// The pages dialog's work on the document as text: the open document cut into pages, the
// rows rearranged, deleted, added or taken from another document, and read back as a whole.
#pragma once

#include <string>
#include <vector>

#include "u4defs.h"
#include "udocedits.h"

enum class TrowKind { original, added, merged };

struct TpageRow {
    ToverlayDef page;  // od_source: the page body; od_documentname: the file it came from
    TrowKind kind = TrowKind::original;
};

class TpageRows {
public:
    // Writes doc and cuts it into its preamble and one row per page.
    explicit TpageRows(TDocument& doc);

    int count() const { return int(rows.size()); }
    bool deleted(int row) const { return rows[size_t(row)].page.od_status & od_deleted; }
    // Exchanges row with its neighbour (by -1 or +1); false at either end.
    bool move(int row, int by);
    // Marks row deleted; raises "Cannot delete last page" for the only page left.
    void remove(int row);
    // An empty page before row.
    void insertNew(int row);
    void insert(int row, TpageRow page);
    // The document the rows make: preamble, each page that is not deleted, numbered from 1.
    std::string documentText() const;
    // The rows' document read into a state of its own (the document is untouched); IDs that
    // merged pages share with the others are renamed, each "old -> new" into renamed.
    // Raises the reader's message.
    TdocumentState read(TView& view, const std::string& fileName, std::vector<std::string>& renamed) const;

    std::string mpreamble;
    std::vector<TpageRow> rows;
    bool changed = false;

private:
    void check(int row) const;
};

// Another document's pages, written as if it lay beside target so that its pictures are
// found from target's folder. Raises the reader's message when the file cannot be read.
class TmergeSource {
public:
    TmergeSource(TView& view, const std::string& file, const std::string& target);
    int count() const { return int(pages.size()); }
    // Page n (from 1) as a row.
    TpageRow page(int n) const;

private:
    std::vector<TpageRow> pages;
};

// "report.pdf_007.png" for page 7 of report.pdf; raises ""TEXT" is not a valid page number"
// unless text is a whole number from 1 to 999.
int overlayPageNumber(const std::string& text);
std::string overlayPictureName(const std::string& pdf, int page);
