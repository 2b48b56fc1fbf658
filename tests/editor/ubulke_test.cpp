/*
 * Tests TBulk, which cuts saved document HTML into a preamble (list(0)) and pages numbered from 1,
 * and builds new text with a page removed or a blank page added. threePages saves a fresh document
 * with two extra overlays, which parses as three pages. Results of deletePage and insert are
 * parsed again to check page counts and ids. Indices outside 0 to count, and deleting the only
 * page, throw Exception.
 */
#include <gtest/gtest.h>

#include "format_fixture.h"
#include "ubulke.h"

namespace {

using PageList = FormatTest;

std::string threePages() {
    TDocument doc;
    doc.newDocument();
    doc.overlays.emplace_back(2);
    doc.overlays.emplace_back(3);
    // Only the second overlay gets an image, so background(2) returns the quoted URL and
    // background(1) is empty.
    doc.overlays[1].od_status = od_hasOverlay;
    doc.overlays[1].od_url = "a.png";
    doc.overlays[1].od_backgroundSource = "x.pdf";
    doc.overlays[1].od_backgroundPage = 2;
    return savetomemory(doc);
}

TEST_F(PageList, CutsAWrittenDocumentIntoPreambleAndPages) {
    const std::string html = threePages();
    TBulk b(html);
    ASSERT_EQ(b.count(), 3);
    const std::string pre = b.list(0);
    // The preamble runs through the body tag, its line break and the space that indents the first
    // page.
    EXPECT_EQ(pre.substr(pre.size() - 10), " <body>\r\n ");
    const std::string one = b.list(1);
    EXPECT_EQ(one, "\r\n  <!-- ************ -->\r\n  </div><!-- PAGE1 -->\r\n\r\n ");
    EXPECT_EQ(b.list(3), "\r\n  <!-- ************ -->\r\n  </div><!-- PAGE3 -->\r\n\r\n");
    EXPECT_EQ(b.background(2), "'a.png'");
    EXPECT_EQ(b.background(1), "");
    // pagesize counts one character more than the text list returns for that page.
    EXPECT_EQ(b.pagesize(1), int(one.size()) + 1);
    // pageArray is indexed from 0 while list counts pages from 1.
    EXPECT_EQ(b.pageArray[0].elements, 0);
}

TEST_F(PageList, FindsPageTagsBySpacelessLowerCaseText) {
    // The double-quoted tag matches despite its spaces and upper case, but the single-quoted one
    // does not, so it stays inside page 1.
    TBulk b("<body><div class = \"PAGE\"><div>x</div><div></div></div><div class='page'></div> </body>");
    ASSERT_EQ(b.count(), 1);
    // The three div tags that open inside the page are counted, the unmatched page tag among them.
    EXPECT_EQ(b.pageArray[0].elements, 3);
    EXPECT_EQ(b.list(1), "<div>x</div><div></div></div><div class='page'></div>");
}

TEST_F(PageList, DeleteAndInsertRenumberPages) {
    TBulk b(threePages());
    // Index 1 removes the second page, so the old third page takes the id PAGE2; b itself is left
    // unchanged.
    const std::string without = b.deletePage(1);
    TBulk d(without);
    ASSERT_EQ(d.count(), 2);
    EXPECT_NE(without.find("id=\"PAGE2\">\r\n  <!-- ************ -->\r\n  </div><!-- PAGE3 -->"), std::string::npos);
    EXPECT_EQ(without.substr(without.size() - 16), "</body></html>\r\n");
    // b still holds three pages, so inserting before the first gives four.
    const std::string with = b.insert(0);
    EXPECT_NE(with.find("<div class=\"PAGE\" id=\"PAGE1\"><!-- INSERTED PAGE --></div>  <div class=\"PAGE\" id=\"PAGE2\">"),
              std::string::npos);
    EXPECT_EQ(TBulk(with).count(), 4);
    EXPECT_EQ(TBulk(b.deletePage(3)).count(), 3);  // the count itself deletes nothing
}

TEST_F(PageList, RefusesPagesOutOfBoundsAndTheLastPage) {
    TBulk b(threePages());
    // Valid indices run from 0 to count, so -1 and 4 are the nearest bad values on each side.
    for (int bad : {-1, 4}) {
        EXPECT_THROW(b.list(bad), Exception);
        EXPECT_THROW(b.insert(bad), Exception);
        EXPECT_THROW(b.deletePage(bad), Exception);
    }
    // A new document has one page, so deleting index 0 would leave none.
    doc.newDocument();
    TBulk one(savetomemory(doc));
    try {
        one.deletePage(0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Cannot delete last page");
    }
}

}  // namespace
