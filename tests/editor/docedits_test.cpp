// Whole-document edits in the model: renamed clashing IDs, overlay picture names, names'
// pages, the pages text of unchanged rows.
#include <gtest/gtest.h>

#include "UHTMLout.h"
#include "Ubulk.h"
#include "qwerror.h"
#include "udocedits.h"

namespace {

// One column a page, with these IDs ("" for none).
void columns(TDocument& doc, const std::vector<std::string>& ids) {
    // Clearing the overlays after newDocument lets the loop give each column an overlay of its
    // own, numbered from 1.
    doc.newDocument();
    doc.overlays.clear();
    for (size_t k = 0; k < ids.size(); ++k) {
        doc.overlays.emplace_back(int32_t(k + 1));
        // pages is raised before newColumn so the column's vertical position falls on a page that
        // already exists.
        doc.pages = int32_t(k + 1);
        // k × pageStride + 86 puts column k on page k + 1, 86 px below that page's top, and 96 px
        // from the left. newColumn returns the index of the new div.
        doc.divs[size_t(doc.newColumn(96, int32_t(k) * doc.pageStride() + 86))].userId = ids[k];
    }
}

std::vector<std::string> ids(const TDocument& doc) {
    std::vector<std::string> v;
    // IDs come out in divs order, which is column order, so they line up with Tcase::after.
    for (const TDIV& d : doc.divs) v.push_back(d.userId);
    return v;
}

}  // namespace

// Each case gives the column IDs (one column a page), the incoming pages (numbered from 1), the
// IDs expected afterwards and the "old -> new" renames. A clashing incoming ID takes the first
// free number from 2: "_g_x" becomes "_g_x3" because "_g_x2" is taken. "_a" and "_A" clash. Empty
// IDs never do.
TEST(DocEdits, IdsOfIncomingPagesThatClashAreRenamed) {
    struct Tcase {
        std::vector<std::string> ids;
        std::vector<int> incoming;
        std::vector<std::string> after, renamed;
    };
    const std::vector<Tcase> cases = {
        {{"_a", "_b"}, {2}, {"_a", "_b"}, {}},
        {{"_a", "_a"}, {2}, {"_a", "_a2"}, {"_a -> _a2"}},
        {{"_a", "_A"}, {1}, {"_a2", "_A"}, {"_a -> _a2"}},            // one ID to a person
        {{"_g_x", "_g_x", "_g_x2"}, {2}, {"_g_x", "_g_x3", "_g_x2"}, {"_g_x -> _g_x3"}},
        {{"_a", "_a", "_a"}, {2, 3}, {"_a", "_a2", "_a3"}, {"_a -> _a2", "_a -> _a3"}},
        {{"", ""}, {2}, {"", ""}, {}},
    };
    for (const Tcase& c : cases) {
        TDocument doc;
        columns(doc, c.ids);
        // When two incoming pages clash, as in the fifth case, they are renamed in page order, so
        // the renames list reads "_a2" then "_a3".
        EXPECT_EQ(renameClashingIds(doc, c.incoming), c.renamed);
        EXPECT_EQ(ids(doc), c.after);
        // Whatever the case, no duplicate ID remains afterwards.
        EXPECT_TRUE(duplicateIds(doc).empty());
    }
}

TEST(DocEdits, OverlayPictureNamesAndPageNumbers) {
    // The name is the source's base name, "_", the page as three digits with leading zeros, and
    // ".png".
    EXPECT_EQ(overlayPictureName("/x/report.pdf", 7), "report.pdf_007.png");
    EXPECT_EQ(overlayPictureName("a.pdf", 12), "a.pdf_012.png");
    EXPECT_EQ(overlayPictureName("a.pdf", 999), "a.pdf_999.png");
    // What would end or change the address in url('...') is left out of the name.
    EXPECT_EQ(overlayPictureName("/x/O'Brien (draft) #2?%.pdf", 1), "O_Brien _draft_ _2__.pdf_001.png");
    EXPECT_EQ(overlayPageNumber(" 12 "), 12);
    // Spaces around a number are trimmed, as " 12 " shows, but 1000 and above, zero, negatives,
    // empty text, fractions, letters and overflowing digits are all refused with one message.
    for (const char* bad : {"1000", "0", "-1", "", "1.5", "x", "99999999999"}) {
        try {
            overlayPageNumber(bad);
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "\"" + std::string(bad) + "\" is not a valid page number");
        }
    }
}

TEST(DocEdits, PageOfName) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"PAGE1COLUMN2", 1}, {"page12image1", 12}, {"PAGE", -1}, {"POINT3", -1}, {"", -1}, {"PAGEx", -1}};
    // A name gives its page only when it starts with "PAGE" in either case followed by digits.
    // "PAGE" alone, other prefixes, empty text and "PAGEx" all give -1.
    for (const auto& [name, page] : cases) EXPECT_EQ(pageOfName(name), page) << name;
}

// Rows left as they were make a document that reads back to the same file.
TEST(DocEdits, UnchangedRowsReadBackToTheSameDocument) {
    TDocument doc;
    columns(doc, {"_a", "", "_c"});
    doc.filename = "/tmp/x.html";
    doc.documentTitle = "T";
    // The second page gets a PDF background so the rows include an overlay that has a source and a
    // page.
    doc.overlays[1].od_status = od_hasOverlay;
    doc.overlays[1].od_url = "FolantOverlays/x.pdf_001.png";
    doc.overlays[1].od_backgroundSource = "/tmp/x.pdf";
    doc.overlays[1].od_backgroundPage = 1;
    const std::string before = savetomemory(doc);
    TpageRows rows(doc);
    std::vector<std::string> renamed;
    // read fills renamed with any ID renames it made. The IDs here are distinct, so it must stay
    // empty.
    TdocumentState state = rows.read(doc.view(), doc.filename, renamed);
    TDocument again;
    again.filename = doc.filename;
    // swapState moves the rows' state into a fresh document, so the save below shows only what the
    // rows hold.
    swapState(again, state);
    EXPECT_EQ(savetomemory(again), before);
    EXPECT_TRUE(renamed.empty());
}
