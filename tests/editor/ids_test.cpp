// Column IDs: the rule, the group list, clashes, and what a merge's undo takes out again.
#include <gtest/gtest.h>

#include "u4defs_ids.h"
#include "u4defs_state.h"

namespace {

// isValidId wants a letter first, then letters, digits or underscores, so a leading digit or
// underscore, a hyphen, a space, the empty string and "Ä" all fail.
TEST(Ids, TheRuleLettersDigitsAndUnderscoreFromALetter) {
    const std::pair<const char*, bool> cases[] = {{"a", true}, {"grp_sub9", true}, {"9a", false}, {"_a", false},
                                                  {"a-b", false}, {"a b", false}, {"", false}, {"Ä", false}};
    for (const auto& [id, valid] : cases) EXPECT_EQ(isValidId(id), valid) << id;
}

// Page 1: a column in group HEAD, one without a group, one in head again; page 2: group FOOT.
class IdDocument : public testing::Test {
protected:
    TDocument doc;
    void SetUp() override {
        doc.newDocument();
        doc.pages = 2;
        for (auto [y, id] : {std::pair(100, "_head_logo"), std::pair(300, "_plain"), std::pair(500, "_HEAD_title"),
                             std::pair(1300, "_foot_x")}) {
            // Each column is placed at x 100, and its userId is set through the index that
            // newColumn returns.
            doc.divs[size_t(doc.newColumn(100, y))].userId = id;
        }
        doc.validateIDs();
    }
};

TEST_F(IdDocument, GroupsInPageOrderOnceEachAfterAnEmptyItem) {
    // The list starts with the empty item, then holds HEAD once for both of its columns whatever
    // their case, and FOOT last.
    EXPECT_EQ(idGroups(doc), std::vector<std::string>({"", "HEAD", "FOOT"}));
}

TEST_F(IdDocument, ClashesIgnoreLetterCaseAndDeletedColumns) {
    EXPECT_TRUE(findIdClashes(doc).empty());
    // The new _PLAIN clashes with column 1's _plain despite the case, and once column 3 is deleted
    // the clash and the holder both go.
    doc.divs[3].userId = "_PLAIN";
    const auto clashes = findIdClashes(doc);
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_EQ(clashes[0].columns, std::vector<int32_t>({1, 3}));
    EXPECT_EQ(idClashMessage(doc, clashes), "?ID plain is used by PAGE1COLUMN2 and PAGE2COLUMN1");
    EXPECT_EQ(idHolder(doc, "_Plain", 1), 3);
    doc.divs[3].visibility = visibility_deleted;
    EXPECT_TRUE(findIdClashes(doc).empty());
    EXPECT_EQ(idHolder(doc, "_plain", 1), -1);
}

TEST_F(IdDocument, AddedContentComesOutAndGoesBackWhole) {
    // TaddedContent holds the state from before the later changes, and each swap exchanges it with
    // the document's, so the column, file name, tag texts and page count go out and then come
    // back.
    TaddedContent added(doc);
    doc.filename = "merged.html";
    doc.tagTexts.push_back("lmfield=x\n");
    doc.newColumn(100, 700);
    doc.pages = 3;
    ASSERT_TRUE(added.differs(doc));
    added.swap(doc);
    EXPECT_EQ(doc.divs.size(), 4u);
    EXPECT_EQ(doc.zorderList.size(), 4u);
    EXPECT_EQ(doc.filename, "");
    EXPECT_TRUE(doc.tagTexts.empty());
    EXPECT_EQ(doc.pages, 2);
    added.swap(doc);
    EXPECT_EQ(doc.divs.size(), 5u);
    EXPECT_EQ(doc.filename, "merged.html");
    EXPECT_EQ(doc.pages, 3);
}

}  // namespace
