// Mark-up tags on selected letters and column IDs: what the dialogs show and refuse, one
// undo step each, no ID written twice, and a field marker made here that tarvik fills.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include "UHTMLout.h"
#include "UIDATTRIBUTE.h"
#include "Utagger.h"
#include "gui_keys_fixture.h"
#include "qwtestproc.h"
#include "u4defs_ids.h"

namespace {

class TagTest : public ColumnTest {
protected:
    // Gathers the messages the editor shows from the start of every test, so tests can compare
    // them with the list `messages`.
    TagTest() { captureMessages = true; }
    // Gives each test a folder of its own for clash.html, letter.html, the CSV file and the Lua
    // script.
    qwtest::TScratch scratch;

    // Letters from..to of the column selected, as Shift+arrows leave them.
    void select(int from, int to) {
        // The first call places the caret and drops any selection. The second, with true, extends
        // from there, so select(5, 9) covers the letters at 5..8, which is "NAME" in "Dear NAME".
        form->moveCaret(from, false);
        form->moveCaret(to, true);
    }
    // Runs the command of the table row with caption, as its menu item does.
    void run(const QString& caption) {
        // Matches the action text exactly, ampersand included, and triggers only the first match.
        for (QAction* a : form->commandActions)
            if (a->text() == caption) return a->trigger();
        // A fatal failure here returns from this helper only; the calling test carries on.
        FAIL() << "no row " << caption.toStdString();
    }
    // The next tag dialog: its caption into seen, lmfield set to field, then Apply (or Cancel).
    static void answerTagger(QString* seen, const QString& field, bool apply = true) {
        // Must come before run(): the answer is arranged ahead for the dialog that the command
        // then opens modally.
        whenModal<QDialog>([=](QDialog* d) {
            auto* t = dynamic_cast<TTagger*>(d);
            ASSERT_NE(t, nullptr);
            if (seen) *seen = t->windowTitle();
            // Only the row whose key reads lmfield gets the value. An empty field leaves that row
            // empty.
            for (int r = 0; r < t->ValueListEditor1->rowCount(); ++r)
                if (t->ValueListEditor1->item(r, 0)->text() == "lmfield") t->ValueListEditor1->item(r, 1)->setText(field);
            (apply ? t->Button1 : t->Button2)->click();
        });
    }
    // Each letter's tag number, in order: 0 is untagged, and 1 and 2 pair with the first and
    // second entries of doc.tagTexts in the tests below.
    std::vector<int> tags() {
        std::vector<int> n;
        for (const Tletter& l : col().content) n.push_back(l.tagNumber);
        return n;
    }
};

TEST_F(TagTest, CaptionShowsTheFirstTenCharacters) {
    // "Hello" is shown whole. "Hello wonderful world" is cut after its tenth character, "Hello
    // wond", and "..." is added.
    const std::pair<QString, QString> cases[] = {{"Hello", "TAG \"Hello\""},
                                                 {"Hello wonderful world", "TAG \"Hello wond...\""}};
    for (const auto& [words, caption] : cases) {
        // Each case starts a column 60 lower than the last, at y 300 and then 360, so typing goes
        // into a fresh column.
        newColumn(100, 300 + int(form->doc.divs.size()) * 60);
        type(words);
        select(0, int(words.size()));
        const size_t steps = form->history.size();
        QString seen;
        answerTagger(&seen, "", false);
        run("&Tag selected text");
        EXPECT_EQ(seen, caption);
        EXPECT_EQ(form->history.size(), steps);  // cancelled: no step
    }
    // Both dialogs were cancelled, so no entry was stored.
    EXPECT_TRUE(form->doc.tagTexts.empty());
}

TEST_F(TagTest, TaggingIsOneUndoStepAndIsWrittenAsAFieldMarker) {
    type("Dear NAME");
    // Cleared after typing, so the check below shows that tagging itself marks the document
    // changed.
    form->doc.changed = false;
    const size_t steps = form->history.size();
    select(5, 9);
    answerTagger(nullptr, "name");
    run("&Tag selected text");
    EXPECT_EQ(tags(), std::vector<int>({0, 0, 0, 0, 0, 1, 1, 1, 1}));
    // Each row is key=value ending in a newline; href=.. comes first and lmfield holds the field
    // typed.
    ASSERT_EQ(form->doc.tagTexts, std::vector<std::string>{"href=..\nlmfield=name\n"});
    EXPECT_TRUE(form->doc.changed);
    EXPECT_EQ(form->history.size(), steps + 1);
    // The lmfield row is written as a data-lmfield attribute on a link around the tagged letters.
    EXPECT_NE(savetomemory(form->doc).find("<a href=\"..\" data-lmfield=\"name\" >NAME</a>"), std::string::npos);

    // false undoes and true redoes; both the letters' tag numbers and the entry move together.
    form->undoHistory(false);
    EXPECT_EQ(tags(), std::vector<int>(9, 0));
    EXPECT_TRUE(form->doc.tagTexts.empty());
    form->undoHistory(true);
    EXPECT_EQ(tags()[5], 1);
    EXPECT_EQ(form->doc.tagTexts.size(), 1u);
}

TEST_F(TagTest, RefusedSelectionsAndACancelledDialogChangeNothing) {
    type("ab");
    // Letter 1 gets a colour of its own, so the selection mixes fonts and the first tag command is
    // refused with the first message; no dialog is answered for it.
    col().content[1].fontcolor = 0x0000FF;
    select(0, 2);
    run("&Tag selected text");
    type("c");  // replaces the selection
    select(0, 2);
    answerTagger(nullptr, "x");
    run("&Tag selected text");
    ASSERT_EQ(form->doc.tagTexts.size(), 1u);
    // Tagging the same letters again is refused with the second message, and no second entry is
    // added.
    select(0, 2);
    run("&Tag selected text");
    EXPECT_EQ(messages, QStringList({"Folant: Font change not allowed in tagged text", "Folant: Selection is already tagged"}));
    EXPECT_EQ(form->doc.tagTexts.size(), 1u);
}

TEST_F(TagTest, DeleteMarkupClearsTheWholeTouchingRunAndKeepsTheEntries) {
    type("aabbcc");
    for (auto [from, to] : {std::pair(0, 2), std::pair(2, 4)}) {
        select(from, to);
        answerTagger(nullptr, "f");
        run("&Tag selected text");
    }
    // Two runs that touch: tag 1 on letters 0..1 and tag 2 on letters 2..3.
    EXPECT_EQ(tags(), std::vector<int>({1, 1, 2, 2, 0, 0}));
    // The caret inside tag 1 makes the status panel name that tag.
    form->moveCaret(1, false);
    form->Edit1Click();
    EXPECT_EQ(form->panels[1]->text(), "TAG1");
    const size_t steps = form->history.size();
    // Tag 2 is cleared as well because its run touches tag 1's. Both entries stay in tagTexts, and
    // the whole clearing is one step.
    run("&Delete markup");
    EXPECT_EQ(tags(), std::vector<int>(6, 0));
    EXPECT_EQ(form->doc.tagTexts.size(), 2u);
    EXPECT_EQ(form->history.size(), steps + 1);
}

// A letter typed at the very start of a field marker, or between two markers that touch,
// stands outside them: the markers keep their letters and are written whole.
TEST_F(TagTest, TypingAtAMarkersStartOrBetweenTwoStaysOutsideThem) {
    type("AABB");
    for (auto [from, to, field] : {std::tuple(0, 2, "a"), std::tuple(2, 4, "b")}) {
        select(from, to);
        answerTagger(nullptr, field);
        run("&Tag selected text");
    }
    form->moveCaret(0, false);
    type("x");
    // After "x" the text is "xAABB", so 3 falls between AA and BB, giving "xAAyBB" with tags
    // 0,1,1,0,2,2.
    form->moveCaret(3, false);
    type("y");
    EXPECT_EQ(tags(), std::vector<int>({0, 1, 1, 0, 2, 2}));
    // Runs in this order, each marker whole in its own run.
    const std::string saved = savetomemory(form->doc);
    // Each search starts where the last part was found, so the parts must appear in this order.
    size_t at = 0;
    for (const char* part : {"class=\"TEXT\" id=\"TEXT1\">x</span>", "<a href=\"..\" data-lmfield=\"a\" >AA</a></span>",
                             "class=\"TEXT\" id=\"TEXT3\">y</span>", "<a href=\"..\" data-lmfield=\"b\" >BB</a></span>"}) {
        at = saved.find(part, at);
        ASSERT_NE(at, std::string::npos) << part << "\n" << saved;
    }
}

TEST_F(TagTest, EditMarkupAddsAnEmptyFieldRowAndStoresTheRows) {
    type("xy");
    // The entry and the tag numbers are set directly, with no lmfield row, to show that Edit
    // markup adds an empty one for the dialog to fill.
    form->doc.tagTexts = {"href=http://a.example/\n"};
    for (Tletter& l : col().content) l.tagNumber = 1;
    form->moveCaret(0, false);
    answerTagger(nullptr, "city");
    run("&Edit markup");
    EXPECT_EQ(form->doc.tagTexts[0], "href=http://a.example/\nlmfield=city\n");
    EXPECT_TRUE(form->doc.changed);
    form->undoHistory(false);
    EXPECT_EQ(form->doc.tagTexts[0], "href=http://a.example/\n");
}

TEST(TaggerNames, RulesInTheirOrder) {
    const std::pair<const char*, QString> cases[] = {
        {"9x", "Key name must start with alpha character"},
        {"a b", "Illegal character in NAME = 0f0020"},
        {"href", "Name \"href\" already exists"},
        {"Data-x", "Name may not start with \"data-\""},
        {"  Colour_1 ", ""},
        {"", ""},
    };
    // The rules are checked on the dialog object without showing it.
    TTagger t;
    t.setRows("href=..\nlmfield=\n");
    for (const auto& [name, message] : cases) EXPECT_EQ(t.addName(name), message) << name;
    // Only the accepted name is added, trimmed and lowercased. The refused names and the empty one
    // add no row.
    EXPECT_EQ(t.rows(), "href=..\nlmfield=\ncolour_1=\n");
}

TEST(IdDialog, SplitsAtUnderscoresAndJoinsGroupAndId) {
    const std::tuple<QString, QString, QString> shown[] = {
        {"grp_sub", "grp", "sub"}, {"a_b_c", "a", "bc"}, {"sub", "", "sub"}, {"", "", ""}};
    TIDx dialog;
    for (const auto& [id, group, sub] : shown) {
        dialog.IDn = id;
        dialog.FormShow();
        EXPECT_EQ(dialog.GroupId->currentText(), group) << id.toStdString();
        EXPECT_EQ(dialog.SubID->text(), sub) << id.toStdString();
    }
    const std::tuple<const char*, const char*, const char*> joined[] = {
        {" g ", " s ", "g_s"}, {"g", "  ", ""}, {"", "s", "s"}};
    for (const auto& [group, sub, id] : joined) {
        dialog.GroupId->setCurrentText(group);
        dialog.SubID->setText(sub);
        dialog.Button1Click();
        EXPECT_EQ(dialog.IDn, id);
    }
}

// Two columns may not hold one ID: the dialog refuses it, a document that has one (a merge,
// a file) is not saved until it is mended, and the message names both columns.
TEST_F(TagTest, AnIdClashIsRefusedAndNeverWritten) {
    newColumn(100, 200);
    newColumn(100, form->doc.pageStride() + 100);
    // The case differs from the "grp" and "A" typed below, yet the dialog reports a clash, so IDs
    // are compared without regard to case.
    form->doc.divs[0].userId = "_Grp_a";
    // The ID dialog then works on divs[1].
    form->doc.focusedDiv = 1;
    whenModal<QDialog>([](QDialog* d) {
        auto* x = dynamic_cast<TIDx*>(d);
        ASSERT_NE(x, nullptr);
        EXPECT_TRUE(x->GroupId->findText("GRP") >= 0);
        x->GroupId->setCurrentText("grp");
        x->SubID->setText("A");
        x->Button1Click();
        x->accept();
    });
    run("Column &ID ...");
    ASSERT_EQ(messages, QStringList{"Folant: ?ID grp_a is already used by PAGE1COLUMN1"});
    EXPECT_EQ(form->doc.divs[1].userId, "");

    // Set directly, bypassing the dialog, as a merged document or a loaded file could hold it.
    form->doc.divs[2].userId = "_grp_A";
    const std::string file = (scratch.dir / "clash.html").string();
    form->doc.filename = file;
    EXPECT_FALSE(form->Save1click());
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].startsWith("Folant: ?ID Grp_a is used by PAGE1COLUMN1 and PAGE2COLUMN1\n")) << messages[1].toStdString();
    EXPECT_EQ(findIdClashes(form->doc).size(), 1u);

    // Once the clash is mended, saving succeeds and each ID is written with the case it was stored
    // in.
    form->doc.divs[2].userId = "_grp_b";
    EXPECT_TRUE(form->Save1click());
    const std::string saved = qwtest::readFile(file);
    EXPECT_NE(saved.find("id=\"_Grp_a\""), std::string::npos);
    EXPECT_NE(saved.find("id=\"_grp_b\""), std::string::npos);
}

TEST_F(TagTest, IdDialogSetsTheIdAsOneUndoStep) {
    whenModal<QDialog>([](QDialog* d) {
        auto* x = dynamic_cast<TIDx*>(d);
        ASSERT_NE(x, nullptr);
        x->GroupId->setCurrentText("Head");
        x->SubID->setText("Logo");
        x->Button1Click();
        x->accept();
    });
    run("Column &ID ...");
    EXPECT_EQ(col().userId, "_head_logo");
    EXPECT_TRUE(form->doc.changed);
    form->undoHistory(false);
    EXPECT_EQ(col().userId, "");
}

// What a template designer does: a field marker on selected text, saved by the editor; the
// real tarvik fills it from a CSV file, and folant accepts the result.
TEST_F(TagTest, AFieldMarkerMadeHereIsFilledByTarvik) {
    type("Dear NAME,");
    select(5, 9);
    answerTagger(nullptr, "name");
    run("&Tag selected text");
    const std::string dir = scratch.dir.string();
    form->doc.filename = dir + "/letter.html";
    ASSERT_TRUE(form->Save1click());
    // One header line and one record, with CRLF line ends. The script reads the record's name
    // column.
    writeAll(QString::fromStdString(dir + "/people.csv"), "name,city\r\nZelda Quist,Oslo\r\n");
    writeAll(QString::fromStdString(dir + "/fill.lua"),
             "local dir = ...\n"
             "local r = csvrecord(csvopen(dir .. '/people.csv'))\n"
             "local fill = QWHTML{filename = dir .. '/letter.html'}\n"
             "local i = QWfindAttribute(fill, 'data-lmfield', 'name')\n"
             "assert(i >= 0, 'no field marker')\n"
             "QWreplaceElement(fill, i, QWescape(r.name))\n"
             "local s = QWmemoryStream{}\n"
             "QWsavePrologue(fill, {s}) QWsaveBody(fill, {s}) QWsaveEpilogue(fill, {s})\n"
             "QWsaveToStream(s, dir .. '/out.html')\n");
    // The script receives dir as its first argument, the "..." in its first line; 60 is passed as
    // the last argument.
    const qwtest::TRun run = qwtest::runProgram(TARVIK, {dir + "/fill.lua", dir}, "", 60);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string out = qwtest::readFile(dir + "/out.html");
    EXPECT_NE(out.find(">Dear </span>"), std::string::npos) << out;
    EXPECT_NE(out.find(">Zelda Quist</span>"), std::string::npos) << out;
    // The marker element was replaced whole, so no data-lmfield attribute is left.
    EXPECT_EQ(out.find("data-lmfield"), std::string::npos);
    const qwtest::TRun check = qwtest::runProgram(FOLANT, {"--check", dir + "/out.html"}, "", 60);
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

}  // namespace
