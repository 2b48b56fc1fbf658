/*
 * Drives the editor window through keys, clicks and menu handlers, then checks the focused
 * column's letters, caret index (insPos), selection length and layout fields. Each ColumnTest
 * starts from one empty text column. type, key and ctrl send keys to placeHolder, and text() reads
 * the content back with line breaks as '\n'. A dialog is answered by a callback queued with
 * onModal or whenModal before the step that opens it. The last test builds the face dialog on its
 * own, without a window.
 */
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QCommandLinkButton>
#include <QToolBar>
#include <QToolButton>

#include "Ufind.h"
#include "Uform6.h"
#include "gui_keys_fixture.h"

TEST_F(ColumnTest, BackspaceTakesTheWholeSpaceRunBeforeTheCaret) {
    type("a   b");
    // "a   b" has 5 letters, so Left moves the caret from 5 to 4, just before b.
    key(Qt::Key_Left);
    EXPECT_EQ(insPos(), 4);
    // One Backspace removes all three spaces (indices 1 to 3), not only the one at 3, so the caret
    // drops from 4 to 1.
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(insPos(), 1);
}

TEST_F(ColumnTest, LeftFromBeforeAWordLandsBeforeTheFirstSpaceOfTheRun) {
    type("a   b");
    key(Qt::Key_Left);
    // The second Left skips the whole run of spaces, from 4 to 1, and Right jumps back over it to
    // 4.
    key(Qt::Key_Left);
    EXPECT_EQ(insPos(), 1);
    key(Qt::Key_Right);
    EXPECT_EQ(insPos(), 4);
}

TEST_F(ColumnTest, EnterTypesThreeLettersAndDeleteOnItsNoBreakSpaceRemovesThem) {
    type("abcd");
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    // Enter at 2 inserts three letters: a no-break space, a line break and a zero-width space.
    // That makes 7 letters, with c at index 5 and the caret at 5.
    key(Qt::Key_Return);
    ASSERT_EQ(col().content.size(), 7u);
    EXPECT_EQ(col().content[2].letter, u'\u00A0');
    EXPECT_TRUE(col().content[3].isLineBreak());
    EXPECT_EQ(col().content[4].letter, u'\u200B');
    EXPECT_EQ(insPos(), 5);
    // c now starts the second line, at the column's left edge.
    EXPECT_EQ(col().content[5].line, 1);
    EXPECT_EQ(col().content[5].hoffs, 0);
    key(Qt::Key_Left);  // Enter's three letters are one step
    EXPECT_EQ(insPos(), 2);
    // Delete at 2 meets Enter's no-break space and removes all three letters, which restores
    // "abcd".
    key(Qt::Key_Delete);
    EXPECT_EQ(text(), "abcd");
    EXPECT_EQ(insPos(), 2);
}

TEST_F(ColumnTest, CopyPutsLfForALineBreakAndPastingItBackBreaksTheLine) {
    type("ab");
    // Ctrl+Space also inserts U+00A0, the letter Enter puts first, so the clipboard shows how the
    // two are told apart.
    ctrl(Qt::Key_Space);  // a no-break space is no line break
    type("c");
    key(Qt::Key_Return);
    type("d");
    EXPECT_EQ(col().content[2].letter, u'\u00A0');
    ctrl(Qt::Key_A);
    EXPECT_EQ(col().selectionRange, 8);
    ctrl(Qt::Key_C);
    // Of the 8 letters, the typed no-break space is copied, while Enter's no-break and zero-width
    // spaces are not; the break becomes '\n'.
    EXPECT_EQ(QApplication::clipboard()->text(), QString("ab\u00A0c\nd"));
    ctrl(Qt::Key_End);
    EXPECT_EQ(col().selectionRange, 0);
    EXPECT_EQ(insPos(), 8);
    ctrl(Qt::Key_V);
    // Pasting turns '\n' back into Enter's three letters, so the 6-character clipboard adds 8
    // letters: 8 + 8 = 16, the new caret.
    EXPECT_EQ(text(), QString("ab\u00A0c\u00A0\n\u200Bdab\u00A0c\u00A0\n\u200Bd"));
    EXPECT_EQ(insPos(), 16);
    EXPECT_EQ(col().content[15].line, 2);  // d after the pasted break starts a line
}

TEST_F(ColumnTest, PasteSkipsTabsAndMakesOneLineBreakOfCrLf) {
    const struct {
        const char* clipboard;
        const char* expected;
    } cases[] = {
        {"x\ty\r\nz", "xy\u00A0\n\u200Bz"},
        {"\tlead\ttabs\t", "leadtabs"},
        {"one\r\n\r\ntwo", "one\u00A0\n\u200B\u00A0\n\u200Btwo"},
        {"lf\nonly", "lf\u00A0\n\u200Bonly"},  // a line feed is a line break too
    };
    // For each case the column is emptied and the clipboard pasted. Tabs are dropped, and both CR
    // LF and a lone LF become Enter's three letters.
    for (const auto& c : cases) {
        ctrl(Qt::Key_A);
        key(Qt::Key_Delete);
        // Select all plus Delete empties the column, so each result is the paste alone.
        ASSERT_TRUE(col().content.empty());
        QApplication::clipboard()->setText(c.clipboard);
        ctrl(Qt::Key_V);
        EXPECT_EQ(text(), QString::fromUtf8(c.expected)) << c.clipboard;
        // The caret ends after the pasted letters, for example at 8 for "leadtabs".
        EXPECT_EQ(insPos(), int(col().content.size()));
    }
}

TEST_F(ColumnTest, CutTakesTheSelectionToTheClipboard) {
    type("one two");
    key(Qt::Key_Home);
    EXPECT_EQ(insPos(), 0);
    // From 0, four Shift+Right steps select "one ", four letters, and Ctrl+X moves them to the
    // clipboard.
    for (int k = 0; k < 4; ++k) key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(col().selectionRange, 4);
    ctrl(Qt::Key_X);
    EXPECT_EQ(QApplication::clipboard()->text(), "one ");
    EXPECT_EQ(text(), "two");
    // Cutting marks the document as changed.
    EXPECT_TRUE(form->doc.changed);
}

TEST_F(ColumnTest, OverwriteReplacesTheLetterAtTheCaretAndAppendsAtTheEnd) {
    EXPECT_EQ(form->panels[0]->text(), "Insert");
    type("abc");
    // Insert toggles the mode that panel 0 shows.
    key(Qt::Key_Insert);
    EXPECT_EQ(form->panels[0]->text(), "Overwite");
    key(Qt::Key_Home);
    type("X");
    EXPECT_EQ(text(), "Xbc");
    key(Qt::Key_End);
    // In overwrite mode at the end there is no letter to replace, so d is appended.
    type("d");
    EXPECT_EQ(text(), "Xbcd");
    key(Qt::Key_Insert);
    key(Qt::Key_Home);
    // A second Insert returns to inserting, so Y goes in front of X.
    type("Y");
    EXPECT_EQ(text(), "YXbcd");
}

TEST_F(ColumnTest, FindWithAndWithoutIgnoreCaseAndF3GoingRound) {
    QStringList said;
    // Messages are caught in said instead of showing as boxes.
    form->onMessage = [&said](const QString& caption, const QString& text) { said << caption + ": " + text; };
    type("xABC");
    // find queues the dialog's answer before Ctrl+F opens it, so the pattern is typed and Find
    // pressed inside the dialog's loop.
    const auto find = [this](const QString& pattern, bool ignoreCase) {
        onModal([pattern, ignoreCase](QWidget* w) {
            auto* d = static_cast<TFind*>(w);
            d->Ignorecase->setChecked(ignoreCase);
            d->Edit1->setText(pattern);
            QTest::keyClick(d->Edit1, Qt::Key_Return);  // Enter in the edit is Find
        });
        ctrl(Qt::Key_F);
    };
    find("abc", true);  // from the caret at the end, round to the start
    // Ignoring case, "abc" matches ABC at 1 to 3. The caret goes to its start and the selection
    // covers its 3 letters.
    EXPECT_EQ(insPos(), 1);
    EXPECT_EQ(col().selectionRange, 3);
    key(Qt::Key_F3);  // the only hit again
    EXPECT_EQ(insPos(), 1);
    EXPECT_EQ(col().selectionRange, 3);
    EXPECT_TRUE(said.isEmpty());

    ctrl(Qt::Key_End);
    find("abc", false);
    // Case-sensitive "abc" has no hit. The caret stays at 4, nothing is selected and one message
    // names the pattern.
    EXPECT_EQ(col().selectionRange, 0);
    EXPECT_EQ(insPos(), 4);
    EXPECT_EQ(said, QStringList{"Find: \"abc\" was not found"});
    // "BC" matches at index 2, selecting 2 letters.
    find("BC", false);
    EXPECT_EQ(insPos(), 2);
    EXPECT_EQ(col().selectionRange, 2);
}

TEST_F(ColumnTest, FindDialogStartsWithIgnoreCaseTicked) {
    type("a");
    onModal([](QWidget* w) {
        auto* d = static_cast<TFind*>(w);
        EXPECT_TRUE(d->Ignorecase->isChecked());
        EXPECT_TRUE(d->Edit1->text().isEmpty());
        // Rejecting the dialog leaves nothing selected.
        d->reject();
    });
    ctrl(Qt::Key_F);
    EXPECT_EQ(col().selectionRange, 0);
}

TEST_F(ColumnTest, F5InTheMiddleOfALinePutsTheRuleOnALineOfItsOwn) {
    type("abcd");
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    // F5 at 2 inserts a space, a line break, the rule letter and another line break, so c moves to
    // 6, where the caret is.
    key(Qt::Key_F5);
    // a b, a space and a line break, the rule, a line break, c d
    ASSERT_EQ(col().content.size(), 8u);
    EXPECT_EQ(col().content[2].letter, u' ');
    EXPECT_TRUE(col().content[3].isLineBreak());
    const Tletter& rule = col().content[4];
    EXPECT_EQ(rule.letter, 0x90);  // still a rule after rendering: it stands alone
    EXPECT_EQ(rule.height, 96);
    EXPECT_EQ(rule.descent, 96);
    EXPECT_TRUE(col().content[5].isLineBreak());
    EXPECT_EQ(insPos(), 6);
    EXPECT_EQ(rule.line, 1);
    EXPECT_EQ(col().content[6].line, 2);

    key(Qt::Key_Left);  // onto the rule's line
    // cursorTimerTimer is called directly to refresh the state for the caret's line. On a rule it
    // sets isHR, moves the caret to 4 and selects the rule and its following break, 2 letters.
    form->cursorTimerTimer();
    EXPECT_TRUE(form->isHR);
    EXPECT_EQ(insPos(), 4);
    EXPECT_EQ(col().selectionRange, 2);
    EXPECT_EQ(form->panels[2]->text(), "Horizontal Rule");
    EXPECT_EQ(form->pointSizeBox->currentText(), "1px");
    EXPECT_EQ(form->pointSizeBox->itemText(0), "1px");
    // On a rule the caret box is 10 by 10.
    EXPECT_EQ(form->curs.size(), QSize(10, 10));

    // The size box now sets the rule's thickness.
    form->pointSizeBox->setCurrentText("4px");
    form->applyFontPart(TForm1::TfontPart::size);
    // Setting "4px" stores 400 in both height and descent, and "thick" below stores 96, the same
    // as a new rule.
    EXPECT_EQ(col().content[4].height, 400);
    EXPECT_EQ(col().content[4].descent, 400);
    // After a rule change the caret timer is stopped.
    EXPECT_FALSE(form->cursorTimer->isActive());
    form->pointSizeBox->setCurrentText("thick");
    form->applyFontPart(TForm1::TfontPart::size);
    EXPECT_EQ(col().content[4].height, 96);

    // Typing replaces the rule and its line break.
    type("Z");
    // The space and first break that F5 added stay; the rule and the break after it are gone.
    EXPECT_EQ(text(), "ab \nZcd");
}

TEST_F(ColumnTest, FaceDialogCancelledGivesArial12) {
    // The "..." entry is added if absent; choosing it and calling fontlistChange opens the face
    // dialog.
    if (form->Fontlist->findText("...") < 0) form->Fontlist->addItem("...");
    form->pointSizeBox->setCurrentText("20");
    form->Fontlist->setCurrentIndex(form->Fontlist->findText("..."));
    QPoint placed;
    onModal([&placed](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Select font face");
        placed = w->pos();
        static_cast<QDialog*>(w)->reject();
    });
    // Cancelling falls back to Arial 12, even though 20 was set before.
    form->fontlistChange();
    EXPECT_EQ(form->face, "Arial");
    EXPECT_EQ(form->pointSize, 12);
    EXPECT_EQ(form->pointSizeBox->currentText(), "12");
    EXPECT_EQ(form->Fontlist->currentText(), "Arial");
    EXPECT_TRUE(form->focusOnPlaceHolder());
    // The dialog is expected at 30 px right of a point that lies 30 px right of the size box and
    // 30 px below the top of ToolBar2, in screen coordinates.
    const QPoint anchor = form->mapToGlobal(QPoint(form->pointSizeBox->mapTo(form.get(), QPoint()).x() + 30,
                                                   form->ToolBar2->mapTo(form.get(), QPoint()).y() + 30));
    EXPECT_EQ(placed, anchor + QPoint(30, 0));
}

TEST_F(ColumnTest, FontChangeRestylesTheSelection) {
    type("abc");
    // Two Shift+Left steps from 3 select b and c (indices 1 and 2). a keeps size 12 and stays not
    // bold.
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Left, Qt::ShiftModifier);
    form->boldButton->setChecked(true);
    form->applyFontPart(TForm1::TfontPart::bold);
    form->pointSizeBox->setCurrentText("24");
    form->applyFontPart(TForm1::TfontPart::size);
    EXPECT_FALSE(col().content[0].features.has(ffBold));
    EXPECT_EQ(col().content[0].pointSize, 12);
    for (int k : {1, 2}) {
        EXPECT_TRUE(col().content[size_t(k)].features.has(ffBold));
        EXPECT_EQ(col().content[size_t(k)].pointSize, 24);
    }
    // Not a number: size 5.
    form->pointSizeBox->setCurrentText("big");
    form->applyFontPart(TForm1::TfontPart::size);
    EXPECT_EQ(col().content[1].pointSize, 5);
}

TEST_F(ColumnTest, NewColumnAtAGrip250PixelsLeftOfTheRightMarginIs2InchesWide) {
    ASSERT_EQ(form->view.screenDPI, 96);
    // A4 at 96 dpi: the right margin (0.25 in) is at 10 + 794 - 24 = 780.
    newColumn(780 - 250, 200);
    // The click is 250 px left of the margin, and the new column comes out 2 inches wide.
    EXPECT_EQ(col().width.v, 2);
    EXPECT_EQ(col().width.u, ut_inch);
    EXPECT_EQ(col().grip.left, 530);
    // The grip top is 10 px below the click's y of 200.
    EXPECT_EQ(col().grip.top, 210);
    // The sizer at the column's edge (grip, 10, 2 inches), not at the margin.
    EXPECT_EQ(col().sizer.left, 530 + 10 + 192);
    const int i = form->doc.focusedDiv;
    ASSERT_GT(form->grips.size(), size_t(i));
    EXPECT_EQ(form->grips[size_t(i)]->geometry(), QRect(530, 210, 10, 10));
    // 192 px is 2 inches at 96 dpi, so the sizer sits at 530 + 10 + 192 = 732.
    EXPECT_EQ(form->sizers[size_t(i)]->geometry(), QRect(732, 210, 10, 10));
    EXPECT_EQ(form->curs.topLeft(), QPoint(540, 220));  // the empty column's content corner
    EXPECT_TRUE(form->cursorTimer->isActive());
}

TEST_F(ColumnTest, CreateMenuColumnStartsWithItsIdSelected) {
    form->view.downX = 300;
    form->view.downY = 300;
    form->xnewDivClick();
    // The Create menu column starts with its identification, 12 letters, all selected, so the
    // first key replaces it.
    EXPECT_EQ(text(), "PAGE1COLUMN2");
    EXPECT_EQ(insPos(), 0);
    EXPECT_EQ(col().selectionRange, 12);
    type("x");
    EXPECT_EQ(text(), "x");
}

TEST_F(ColumnTest, UpAndDownKeepTheColumnPosition) {
    // A 1-inch column: two words of five m (66 px each at 12 pt) do not fit on one line.
    newColumn(780 - 100, 300);
    ASSERT_EQ(col().width.v, 1);
    type("mmmmm mmmmm mmmmm");
    ASSERT_EQ(col().content.back().line, 2);
    key(Qt::Key_Up);
    EXPECT_EQ(insPos(), 11);  // from the end to the end of the line above, before its space
    key(Qt::Key_Up);
    // Up again lands at 5, the end of the first word. Down then returns through 11 to 17, the end
    // of the text.
    EXPECT_EQ(insPos(), 5);
    key(Qt::Key_Down);
    EXPECT_EQ(insPos(), 11);
    key(Qt::Key_Down);
    EXPECT_EQ(insPos(), 17);
}

TEST_F(ColumnTest, HomeAndEndStopAtLineBreaks) {
    type("ab");
    key(Qt::Key_Return);
    type("cd");
    // 2 letters, Enter's 3 and 2 more put the caret at 7.
    EXPECT_EQ(insPos(), 7);
    key(Qt::Key_Home);
    EXPECT_EQ(insPos(), 5);  // the start of the line: after Enter's letters
    key(Qt::Key_Home);
    EXPECT_EQ(insPos(), 5);  // Home at the start of a line stays there
    key(Qt::Key_End);
    EXPECT_EQ(insPos(), 7);
    key(Qt::Key_End);
    EXPECT_EQ(insPos(), 7);  // End at the end of a line stays there
    key(Qt::Key_Up);
    key(Qt::Key_End);
    EXPECT_EQ(insPos(), 2);  // before Enter's letters
    key(Qt::Key_Home);
    EXPECT_EQ(insPos(), 0);
}

TEST_F(ColumnTest, KeysWithoutTheFocusOnTheStatusBarTypeNothing) {
    // With Fontlist holding the focus, keys sent to placeHolder are not typed into the column.
    form->Fontlist->setFocus();
    QTest::keyClicks(form->placeHolder, "ab");
    EXPECT_TRUE(col().content.empty());
}

TEST_F(ColumnTest, CaretFollowsTypingAndClicks) {
    type("ab");
    const TDIV& d = col();
    const int X0 = d.grip.left + 10, Y0 = d.grip.top + 10;
    // Letter offsets and widths are in units of 9600 per inch. At 96 dpi a value v is round(96 * v
    // / 9600) px, so the caret after b sits at b's offset plus b's width from the content corner
    // X0.
    const int right = X0 + int(std::nearbyint(96.0 * d.content[1].hoffs / 9600)) +
                      int(std::nearbyint(96.0 * d.content[1].width / 9600));
    EXPECT_EQ(form->curs.left(), right);
    EXPECT_EQ(form->curs.top(), Y0);
    // A click just right of a's middle puts the caret after a.
    const int mid = X0 + int(std::nearbyint(96.0 * d.content[1].hoffs / 9600));
    // A point one px right of b's left edge gives true, sets insPos to 1 and sets screenX to that
    // edge.
    ASSERT_TRUE(form->locateInsertionPoint(form->doc.focusedDiv, mid + 1, Y0 + 5));
    EXPECT_EQ(insPos(), 1);
    EXPECT_EQ(col().divCursor.screenX, mid);
    // A point left of the content, or 500 px below the line, is not in the text, so the call gives
    // false.
    EXPECT_FALSE(form->locateInsertionPoint(form->doc.focusedDiv, X0 - 1, Y0 + 5));
    EXPECT_FALSE(form->locateInsertionPoint(form->doc.focusedDiv, X0 + 1, Y0 + 500));
}

TEST_F(ColumnTest, ImageColumnFromAPictureFile) {
    QImage picture(48, 24, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = home.path() + "/red.png";
    // The 48 by 24 picture is saved in the test's own folder, and the file dialog queued below
    // chooses it.
    ASSERT_TRUE(picture.save(path));
    form->view.downX = 200;
    form->view.downY = 300;
    onModal([path](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    form->addNewImageClick();
    const TDIV& d = col();
    EXPECT_EQ(d.url, path.toStdString());
    EXPECT_EQ(d.xbmp.size(), QSize(48, 24));
    EXPECT_EQ(d.width.v, 0.5);  // 48 px at 96 per inch
    // The sizer sits at click x 200, plus 10, plus the picture's 48 px.
    EXPECT_EQ(d.sizer.left, 200 + 10 + 48);
    EXPECT_EQ(d.identification, "PAGE1IMAGE1");
    // Keys do not reach a picture.
    type("x");
    EXPECT_TRUE(d.content.empty());

    const size_t columns = form->doc.divs.size();
    onModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    // A file that does not exist is refused with a dialog, which onModal accepts.
    EXPECT_FALSE(form->addImageColumn(home.path() + "/missing.png"));
    // The fetch runs events of its own: the box is answered once it is up.
    whenModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
    EXPECT_FALSE(form->addImageColumn("http://127.0.0.1:1/a.png"));  // nobody answers there
    // Neither failed load adds a column.
    EXPECT_EQ(form->doc.divs.size(), columns);
}

TEST_F(ColumnTest, FillModeButtonsSetTheParagraphAtTheCaret) {
    type("ab");
    key(Qt::Key_Return);
    type("cd");
    ctrl(Qt::Key_Home);
    ASSERT_EQ(insPos(), 0);
    // Centre justify with the caret at 0 sets the first paragraph: a, b, Enter's no-break space
    // and the break, indices 0 to 3.
    QTest::mouseClick(form->centerJustifyButton, Qt::LeftButton);
    EXPECT_EQ(col().fillMode, fmCJ);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(col().content[size_t(k)].justification, fmCJ) << k;
    // Indices 4 to 6 (Enter's zero-width space, c and d) belong to the next paragraph and stay
    // left.
    for (int k = 4; k < 7; ++k) EXPECT_EQ(col().content[size_t(k)].justification, fmLJ) << k;
    EXPECT_GT(col().content[0].hoffs, 0);   // centred in the column
    EXPECT_EQ(col().content[5].hoffs, 0);   // the next paragraph stays left
    EXPECT_TRUE(form->focusOnPlaceHolder());
    // At the end of the text only the mode for the next letters changes.
    ctrl(Qt::Key_End);
    // At the end, index 7, only fillMode changes: d at 6 stays left, and the new e gets right.
    QTest::mouseClick(form->RightjustifyButton, Qt::LeftButton);
    EXPECT_EQ(col().fillMode, fmRJ);
    EXPECT_EQ(col().content[6].justification, fmLJ);
    type("e");
    EXPECT_EQ(col().content[7].justification, fmRJ);
}

TEST_F(ColumnTest, BulletAndNoBreakSpaceFromTheMenu) {
    // Each menu handler inserts one letter at the caret: a bullet, then a no-break space.
    form->Insertbullet1Click();
    form->Insertnonbreakingspace1Click();
    EXPECT_EQ(text(), QString::fromUtf16(u"\u2022\u00A0"));
}

TEST_F(ColumnTest, ClipboardHtmlIsTakenOnlyWithTheMakersMark) {
    auto put = [](const QString& html) {
        auto* m = new QMimeData;
        m->setHtml(html);
        QApplication::clipboard()->setMimeData(m);
    };
    put("<p>from elsewhere</p>");
    // isHTML reports any HTML on the clipboard, but clipboardHTML returns it only when it carries
    // the marker comment used in the third case. The name in page text or another comment is not
    // enough.
    EXPECT_TRUE(form->isHTML());
    EXPECT_EQ(form->clipboardHTML(), "");
    put("<p>Quenwick as text of a page</p><!-- a comment -->");
    EXPECT_EQ(form->clipboardHTML(), "");
    put("<!-- Quenwick Technology HTML5/CSS3 Folant --><p>ours</p>");
    EXPECT_NE(form->clipboardHTML().find("<p>ours</p>"), std::string::npos);
    QApplication::clipboard()->setText("plain");
    EXPECT_FALSE(form->isHTML());
    EXPECT_EQ(form->clipboardHTML(), "");
}

TEST_F(ColumnTest, SampleTextAppendsFourSentencesInArial12) {
    type("x");
    // A double click near the right end of ToolBar2 appends the sample sentence four times,
    // separated by spaces, and sets extras.
    QTest::mouseDClick(form->ToolBar2, Qt::LeftButton, Qt::NoModifier, QPoint(form->ToolBar2->width() - 3, 3));
    const QString sentence = "Now is the time for all good men to come to the aid of the party.";
    EXPECT_EQ(text(), "x" + sentence + " " + sentence + " " + sentence + " " + sentence);
    EXPECT_TRUE(form->extras);
    // The sample goes in as Arial 12, as its last letter shows.
    EXPECT_EQ(col().content.back().face, "Arial");
    EXPECT_EQ(col().content.back().pointSize, 12);
}

TEST(FaceDialog, SampleFollowsTheChosenFaceAtATwelfthOfItsWidth) {
    TForm6 dialog;
    dialog.setFaces({"Times New Roman", "Arial", "Courier New"});
    // setFaces sorts the list, so Arial comes first.
    EXPECT_EQ(dialog.ListBox1->item(0)->text(), "Arial");  // sorted
    dialog.show();
    QApplication::processEvents();
    // After sorting, row 2 is Times New Roman. Selecting it sets chosenFace and the sample's font.
    dialog.ListBox1->setCurrentRow(2);
    EXPECT_EQ(dialog.chosenFace, "Times New Roman");
    EXPECT_EQ(dialog.Memo1->font().family(), "Times New Roman");
    EXPECT_EQ(dialog.Memo1->font().pixelSize(), dialog.Memo1->width() / 12);
    // After widening by 120 px, the sample's pixel size is worked out again as Memo1's width / 12.
    dialog.resize(dialog.width() + 120, dialog.height());
    QApplication::processEvents();
    EXPECT_EQ(dialog.Memo1->font().pixelSize(), dialog.Memo1->width() / 12);
    EXPECT_EQ(dialog.Memo1->toPlainText(), "1234567890\nABCDEFGHI\nabcdefghi");
    EXPECT_EQ(dialog.Button3->toolTip(), "Unicode keyboard");
}
