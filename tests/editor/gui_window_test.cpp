// The window's command table and keys, and what no action may do unasked.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QScrollBar>
#include <QToolButton>

#include "UHTMLout.h"
#include "Ufind.h"
#include "gui_keys_fixture.h"
#include "ureader.h"

namespace {

using WindowTest = ColumnTest;

// Every key of the table reaches the row that names it, and the menus show the keys.
TEST_F(WindowTest, EveryKeyOfTheTableIsItsRowsAndTheMenusShowIt) {
    const auto& table = commandTable();
    std::set<int> seen;
    size_t withKeys = 0;
    for (const Tcommand& c : table) {
        for (const QKeySequence& k : c.shortcuts()) {
            const int key = k[0].toCombined();
            EXPECT_TRUE(seen.insert(key).second) << "written twice: " << k.toString().toStdString();
            EXPECT_EQ(form->keyCommands.value(key), &c) << k.toString().toStdString();
            ++withKeys;
        }
    }
    EXPECT_GE(withKeys, 20u);
    // The keys users expect, each at its command.
    const struct {
        const char* key;
        const char* caption;
    } expected[] = {
        {"Ctrl+N", "&New"},        {"Ctrl+O", "&Open ..."},      {"Ctrl+S", "&Save"},
        {"Shift+Ctrl+S", "Save &as ..."}, {"Ctrl+P", "&Print ..."}, {"Ctrl+Q", "E&xit"},
        {"Ctrl+Z", "&Undo"},       {"Shift+Ctrl+Z", "&Redo"},     {"Ctrl+Y", "&Redo"},
        {"Ctrl+X", "Cu&t"},        {"Ctrl+C", "&Copy"},           {"Ctrl+V", "&Paste"},
        {"Ctrl+A", "Select &all"}, {"Ctrl+F", "&Find ..."},       {"F3", "Find &next"},
        {"F5", "Insert Horizontal Rule"}, {"Ctrl+Space", "Insert non-breaking space"},
    };
    for (const auto& e : expected) {
        const Tcommand* c = form->keyCommands.value(QKeySequence(e.key)[0].toCombined());
        ASSERT_NE(c, nullptr) << e.key;
        EXPECT_STREQ(c->caption, e.caption) << e.key;
    }
    // The File and Edit menus show the keys of their commands.
    for (QMenu* m : {form->fileMenu, form->editMenu})
        for (QAction* a : m->actions())
            if (a->text() == "&Save" || a->text() == "&Undo" || a->text() == "&Redo")
                EXPECT_FALSE(a->shortcut().isEmpty()) << a->text().toStdString();
}

// Each key does what its row says, through the real key path of the window.
TEST_F(WindowTest, KeysReachTheirCommands) {
    type("one two");
    ctrl(Qt::Key_A);
    EXPECT_EQ(col().selectionRange, 7);
    ctrl(Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), "one two");
    ctrl(Qt::Key_X);
    EXPECT_EQ(text(), "");
    ctrl(Qt::Key_V);
    EXPECT_EQ(text(), "one two");
    ctrl(Qt::Key_Z);
    EXPECT_EQ(text(), "");
    ctrl(Qt::Key_Y);
    EXPECT_EQ(text(), "one two");
    ctrl(Qt::Key_Z);
    ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(text(), "one two");
    ctrl(Qt::Key_Space);
    EXPECT_EQ(col().content.back().letter, u'\u00A0');
    key(Qt::Key_F5);
    EXPECT_EQ(col().content[col().content.size() - 2].letter, ruleLetter);

    // Dialog keys: each opens its dialog; cancelled, nothing changes.
    const QString before = text();
    form->doc.filename.clear();
    int asked = 0;
    const auto cancel = [&asked] {
        whenModal<QDialog>([&asked](QDialog* d) {
            ++asked;
            d->reject();
        });
    };
    for (Qt::KeyboardModifiers mods : {Qt::NoModifier, Qt::ShiftModifier}) {
        cancel();
        ctrl(Qt::Key_S, mods);  // Save of an unnamed document asks for a name, as Save as does
    }
    cancel();
    ctrl(Qt::Key_P);
    cancel();
    ctrl(Qt::Key_F);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(text(), before);
    EXPECT_TRUE(form->doc.filename.empty());
    EXPECT_TRUE(form->doc.changed);
    form->setChanged(false);  // Open asks no question then
    cancel();
    ctrl(Qt::Key_O);
    EXPECT_EQ(asked, 5);
}

TEST_F(WindowTest, SaveKeyWritesTheFileAndSaysSoAndTheTitleLosesItsMark) {
    const QString file = home.path() + "/doc.html";
    type("saved");
    EXPECT_TRUE(form->windowTitle().startsWith('*'));
    chooseFile(file);
    ctrl(Qt::Key_S);
    EXPECT_TRUE(readAll(file).contains("saved"));
    EXPECT_FALSE(form->doc.changed);
    EXPECT_FALSE(form->windowTitle().startsWith('*'));
    EXPECT_TRUE(form->placeHolder->currentMessage().startsWith("Saved")) << form->placeHolder->currentMessage().toStdString();
    type("x");
    EXPECT_TRUE(form->windowTitle().startsWith('*'));
}

TEST_F(WindowTest, CtrlAndAltCombinationsTypeNothing) {
    type("ab");
    form->setChanged(false);
    form->clearHistory();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
    } cases[] = {
        {Qt::Key_Plus, Qt::ControlModifier, "+"},  {Qt::Key_Minus, Qt::ControlModifier, "-"},
        {Qt::Key_Equal, Qt::ControlModifier, "="}, {Qt::Key_0, Qt::ControlModifier, "0"},
        {Qt::Key_B, Qt::ControlModifier, "\x02"},  {Qt::Key_E, Qt::ControlModifier, "\x05"},
        {Qt::Key_K, Qt::AltModifier, "k"},         {Qt::Key_1, Qt::AltModifier, "1"},
        {Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, "M"},
    };
    for (const auto& c : cases) {
        QTest::keyClick(form->placeHolder, c.key, c.mods);
        // As a keyboard sends them, with the character.
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, QString::fromLatin1(c.text));
        QApplication::sendEvent(form->placeHolder, &press);
        EXPECT_EQ(text(), "ab") << c.text;
    }
    EXPECT_FALSE(form->doc.changed);
    EXPECT_TRUE(form->history.empty());
}

// Fault: a click on a grip without a move moved the column and made an undo step.
TEST_F(WindowTest, AClickOnAGripChangesNothing) {
    type("a");
    form->setChanged(false);
    const size_t steps = form->history.size();
    const TDIV before = col();
    ThandleWidget* grip = form->grips[size_t(form->doc.focusedDiv)];
    for (QPoint at : {QPoint(5, 5), QPoint(9, 9), QPoint(0, 0)}) {
        QTest::mousePress(grip, Qt::LeftButton, {}, at);
        QTest::mouseRelease(grip, Qt::LeftButton, {}, at);
        EXPECT_EQ(col().grip.left, before.grip.left);
        EXPECT_EQ(col().grip.top, before.grip.top);
        EXPECT_EQ(col().gripAbsoluteX, before.gripAbsoluteX);
        EXPECT_EQ(col().gripAbsoluteY, before.gripAbsoluteY);
    }
    ThandleWidget* sizer = form->sizers[size_t(form->doc.focusedDiv)];
    QTest::mousePress(sizer, Qt::LeftButton, {}, {4, 4});
    QTest::mouseRelease(sizer, Qt::LeftButton, {}, {4, 4});
    EXPECT_EQ(col().sizer.left, before.sizer.left);
    EXPECT_FALSE(form->doc.changed);
    EXPECT_EQ(form->history.size(), steps);
    EXPECT_TRUE(grip->isVisible());
}

// Fault: a typed rule had no rule feature, was saved as U+0090 and was lost on reopening;
// typing right after it replaced it.
TEST_F(WindowTest, ATypedRuleIsSavedAsARuleAndSurvivesTypingAndReopening) {
    type("ab");
    key(Qt::Key_F5);
    form->cursorTimerTimer();  // the caret's blink looks for a rule on its line
    type("cd");
    QString t = text();
    ASSERT_EQ(t.count(QChar(ruleLetter)), 1) << t.toStdString();
    EXPECT_TRUE(t.endsWith("cd"));
    const std::string html = savetomemory(form->doc);
    EXPECT_EQ(html.find("\xC2\x90"), std::string::npos);  // no raw U+0090
    EXPECT_NE(html.find("<hr"), std::string::npos) << html;
    TView view;
    TDocument reread(view);
    reread.newDocument();
    readDocument(reread, (home.path() + "/rule.html").toStdString(), &html);
    int rules = 0;
    for (const TDIV& d : reread.divs)
        for (const Tletter& l : d.content) rules += l.letter == ruleLetter && l.features.has(ffHR);
    EXPECT_EQ(rules, 1);
}

// Fault: undo needed two presses and did not mark the document changed.
TEST_F(WindowTest, UndoAfterASaveMarksTheDocumentChanged) {
    type("abc");
    form->setChanged(false);  // as a save leaves it
    ctrl(Qt::Key_Z);
    EXPECT_EQ(text(), "");
    EXPECT_TRUE(form->doc.changed);
    EXPECT_TRUE(form->windowTitle().startsWith('*'));
    form->setChanged(false);
    ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(text(), "abc");
    EXPECT_TRUE(form->doc.changed);
}

TEST_F(WindowTest, EachStyleChangeIsAStepAndAResizeUndoesAndRedoes) {
    type("abc");
    ctrl(Qt::Key_A);
    form->boldButton->setChecked(true);
    form->applyFontPart(TForm1::TfontPart::bold);
    form->italicButton->setChecked(true);
    form->applyFontPart(TForm1::TfontPart::italic);
    ctrl(Qt::Key_Z);
    EXPECT_TRUE(col().content[0].features.has(ffBold));
    EXPECT_FALSE(col().content[0].features.has(ffItalic));
    ctrl(Qt::Key_Z);
    EXPECT_FALSE(col().content[0].features.has(ffBold));
    EXPECT_EQ(text(), "abc");

    const int left = col().sizer.left;
    const TDimension width = col().width;
    ThandleWidget* sizer = form->sizers[size_t(form->doc.focusedDiv)];
    QTest::mousePress(sizer, Qt::LeftButton, {}, {3, 3});
    QTest::mouseMove(form->area, {left - 100, col().grip.top + 3});
    QTest::mouseRelease(form->area, Qt::LeftButton, {}, {left - 100, col().grip.top + 3});
    ASSERT_NE(col().sizer.left, left);
    const int resized = col().sizer.left;
    ctrl(Qt::Key_Z);
    EXPECT_EQ(col().sizer.left, left);
    EXPECT_EQ(col().width.v, width.v);
    ctrl(Qt::Key_Y);
    EXPECT_EQ(col().sizer.left, resized);
}

// Fault: a click on text of a column painted over another went to the one below.
TEST_F(WindowTest, AClickGoesToTheColumnPaintedOnTop) {
    type("under under under");
    const int below = form->doc.focusedDiv;
    newColumn(100, 100);  // exactly over it, painted after it
    type("over");
    const int above = form->doc.focusedDiv;
    form->doc.focusedDiv = below;
    const TDIV& d = form->doc.divs[size_t(above)];
    QTest::mouseClick(form->area, Qt::LeftButton, {}, {d.grip.left + 14, d.grip.top + 16});
    EXPECT_EQ(form->doc.focusedDiv, above);
    type("X");
    EXPECT_TRUE(textOf(form->doc.divs[size_t(above)]).contains('X'));
    EXPECT_FALSE(textOf(form->doc.divs[size_t(below)]).contains('X'));
}

// Fault: a size change on a selection also applied the bold state of the letter before it.
TEST_F(WindowTest, AToolBarChangeAppliesOnlyWhatChanged) {
    form->boldButton->setChecked(true);
    form->fontlistChange();
    type("B");
    form->boldButton->setChecked(false);
    form->fontlistChange();
    type("pp");
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(col().selectionRange, 2);
    form->validateMenu();  // the tool bar shows the bold B before the selection
    form->pointSizeBox->setCurrentText("16");
    form->applyFontPart(TForm1::TfontPart::size);
    for (int k : {1, 2}) {
        EXPECT_EQ(col().content[size_t(k)].pointSize, 16);
        EXPECT_FALSE(col().content[size_t(k)].features.has(ffBold)) << k;
    }
    EXPECT_TRUE(col().content[0].features.has(ffBold));
    EXPECT_EQ(col().content[0].pointSize, 12);
}

// Fault: after a reload the caret showed in one column while typing went to another.
TEST_F(WindowTest, AfterALoadFocusCaretAndPanelAgree) {
    const QString file = home.path() + "/two.html";
    type("first");
    newColumn(100, 400);
    type("second");
    writeAll(file, QByteArray::fromStdString(savetomemory(form->doc)));
    form->loadFile(file.toStdString());
    EXPECT_EQ(form->doc.focusedDiv, -1);
    EXPECT_FALSE(form->cursVisible);
    EXPECT_TRUE(form->panels[1]->text().isEmpty());
    form->setChanged(false);
    type("lost?");  // no column has the caret: nothing is typed anywhere
    EXPECT_FALSE(form->doc.changed);
}

// Fault: Backspace with a selection also took the letter before it; Backspace after Enter
// needed three presses; Home after the first letter did nothing; Down into the next
// paragraph landed at the end of its line.
TEST_F(WindowTest, BackspaceHomeAndDownAsInOtherEditors) {
    type("abcd");
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(), "ab");
    key(Qt::Key_Return);
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(insPos(), 2);
    key(Qt::Key_Return);
    key(Qt::Key_Delete);  // nothing after the caret
    key(Qt::Key_Left);
    key(Qt::Key_Delete);
    EXPECT_EQ(text(), "ab");
    insPos() = 1;
    key(Qt::Key_Home);
    EXPECT_EQ(insPos(), 0);
    key(Qt::Key_End);
    key(Qt::Key_Return);
    type("long second line");
    ctrl(Qt::Key_Home);
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    // Below the b (7 pixels in): after "l" or "lo", not at the line's end.
    EXPECT_GE(insPos(), 6);
    EXPECT_LE(insPos(), 7);
}

TEST_F(WindowTest, ShiftKeysExtendTheSelectionAndADoubleClickSelectsAWord) {
    type("one two three");
    key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(insPos(), 0);
    EXPECT_EQ(col().selectionRange, 13);
    key(Qt::Key_Right);
    key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(insPos(), 1);
    EXPECT_EQ(col().selectionRange, 12);
    ctrl(Qt::Key_Home);
    key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(col().selectionRange, 13);  // a page down reaches the end of this short column
    ctrl(Qt::Key_End);
    EXPECT_EQ(col().selectionRange, 0);
    EXPECT_EQ(insPos(), 13);

    const TDIV& d = col();
    const int x = d.grip.left + 10 + int(d.content[5].hoffs * 96.0 / 9600) + 2;  // within "two"
    QTest::mouseDClick(form->area, Qt::LeftButton, {}, {x, d.grip.top + 15});
    EXPECT_EQ(insPos(), 4);
    EXPECT_EQ(col().selectionRange, 3);
}

// Fault: typing inside a field placeholder split it into two markers of one field.
TEST_F(WindowTest, LettersTypedInAFieldJoinIt) {
    for (char16_t c : std::u16string(u"[name]")) addLetter(form->doc, lmAppend, form->doc.focusedDiv, c, "Arial", {}, 12, 0, 7);
    form->relayout(form->doc.focusedDiv);
    insPos() = 3;
    type("XY");
    EXPECT_EQ(text(), "[naXYme]");
    for (const Tletter& l : col().content) EXPECT_EQ(l.tagNumber, 7);
    ctrl(Qt::Key_End);
    type("z");  // after the field: plain text
    EXPECT_EQ(col().content.back().tagNumber, 0);
}

// Fault: a drag on empty page area opened the Create menu.
TEST_F(WindowTest, ADragOnEmptyAreaIsTheRubberBandNotTheCreateMenu) {
    QTest::mousePress(form->area, Qt::LeftButton, {}, {500, 600});
    QTest::mouseMove(form->area, {560, 650});
    EXPECT_TRUE(form->focusRectVisible);
    QTest::mouseRelease(form->area, Qt::LeftButton, {}, {560, 650});
    EXPECT_FALSE(form->createMenu->isVisible());
    EXPECT_FALSE(form->focusRectVisible);
}

// Fault: Find looked only in the focused column and said nothing when nothing was found.
TEST_F(WindowTest, FindSearchesTheDocumentFromTheCaretAndSaysWhenNothingIsFound) {
    QStringList said;
    form->onMessage = [&said](const QString& caption, const QString& text) { said << caption + ": " + text; };
    type("alpha");
    const int first = form->doc.focusedDiv;
    newColumn(100, 2000);  // on the second page
    type("beta gamma");
    const int second = form->doc.focusedDiv;
    form->doc.focusedDiv = first;
    insPos() = 0;
    const auto find = [this](const QString& word) {
        whenModal<QDialog>([word](QDialog* w) {
            auto* d = dynamic_cast<TFind*>(w);
            ASSERT_NE(d, nullptr);
            d->Edit1->setText(word);
            d->accept();
        });
        ctrl(Qt::Key_F);
    };
    find("GAMMA");
    EXPECT_EQ(form->doc.focusedDiv, second);
    EXPECT_EQ(insPos(), 5);
    EXPECT_EQ(col().selectionRange, 5);
    EXPECT_GT(form->Vscroll->value(), 0);  // brought into view
    find("delta");
    EXPECT_EQ(said, QStringList{"Find: \"delta\" was not found"});
    EXPECT_EQ(form->doc.focusedDiv, second);
}

// Fault: moving the window reset the horizontal scroll; an image column's height was kept in
// another unit by Create than by the sizer.
TEST_F(WindowTest, MovingTheWindowKeepsTheScrollAndImageHeightsKeepOneUnit) {
    form->resize(500, 500);
    QApplication::processEvents();
    ASSERT_TRUE(form->Panel1->isVisible());
    form->Hscroll->setValue(100);
    form->move(form->pos() + QPoint(30, 20));
    QApplication::processEvents();
    EXPECT_EQ(form->Hscroll->value(), 100);

    const QString picture = home.path() + "/p.png";
    QImage(40, 30, QImage::Format_RGB32).save(picture);
    form->view.screenDPI = 192;  // a device pixel ratio of 2
    ASSERT_TRUE(form->addImageColumn(picture));
    EXPECT_DOUBLE_EQ(col().xheight, 30 * 100.0);  // hundredths of a CSS pixel, as the sizer keeps it
}

TEST_F(WindowTest, UndoingAColumnsCreationTakesItAwayAndRedoBringsItBack) {
    type("one");
    form->view.downX = 300;
    form->view.downY = 500;
    form->xnewDivClick();
    ASSERT_EQ(form->doc.divs.size(), 2u);
    ctrl(Qt::Key_Z);
    EXPECT_EQ(form->doc.divs.size(), 1u);
    EXPECT_EQ(form->grips.size(), 1u);
    ctrl(Qt::Key_Y);
    ASSERT_EQ(form->doc.divs.size(), 2u);
    EXPECT_EQ(textOf(form->doc.divs[1]), "PAGE1COLUMN2");
}

}  // namespace
