// The properties editor in the window: opened by right clicks and Edit, Properties; Apply is one
// undo step, Cancel changes nothing; the border and image format dialogs through its rows.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "UHTMLout.h"
#include "Ubordy.h"
#include "Uform3.h"
#include "Usvg.h"
#include "Uvle.h"
#include "gui_fixture.h"
#include "uvaluelist.h"

// Each test gets a newly started window from start(). captureMessages is set in the constructor,
// before SetUp runs, so messages go into the messages list that the tests compare.
class PropsTest : public GuiTest {
protected:
    PropsTest() { captureMessages = true; }
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        GuiTest::SetUp();
        form = start();
    }
    // vle() is the properties editor, reached through the window's dialogs, and rows() is its
    // value list. row() reads a row's text by name, and type() sets it without applying anything.
    Tvle& vle() { return *form->dialogs->vle; }
    TvalueList& rows() { return *vle().ValueListEditor1; }
    QString row(const char* name) { return rows().value(name); }
    void type(const char* name, const QString& text) { rows().setValue(name, text); }

    // The press position goes into the view before newDivClick, which makes the column there.
    // validateIDs then gives it an identification such as PAGE1COLUMN1. The focused index it
    // returns also indexes doc.divs, grips and sizers.
    int column(int x, int y) {
        form->view.downX = x;
        form->view.downY = y;
        form->newDivClick();
        form->doc.validateIDs();
        return form->doc.focusedDiv;
    }
    void rightClickGrip(int i) {
        // syncHandles makes and places the grip widgets first, so grips[i] exists for a column
        // that was just made; the click lands 3 pixels inside the grip.
        form->syncHandles();
        QTest::mouseClick(form->grips[size_t(i)], Qt::RightButton, {}, QPoint(3, 3));
        // The editor is opened from the event queue, so the events are run before the test looks
        // at it.
        QApplication::processEvents();
    }
    void ellipsis(const char* name) {
        // The "…" button is a child named "ellipsis" in the value cell, column 1, of the named
        // row; if the row has no cell widget, the ASSERT ends this helper.
        QWidget* cell = rows().cellWidget(rows().rowOf(name), 1);
        ASSERT_TRUE(cell) << name;
        cell->findChild<QToolButton*>("ellipsis")->click();
    }
    QString makePng(const QString& name) {
        // The picture is 30 by 20 pixels, which the image column's Dimensions row shows as "30 x
        // 20".
        const QString path = home.path() + "/" + name;
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 30));
        EXPECT_TRUE(picture.save(path));
        return path;
    }
};

// Width, padding, a border from the border dialog and a colour from the colour dialog, applied
// at once: one undo step puts every one of them back.
TEST_F(PropsTest, ColumnChangedAndUndoneInOneStep) {
    // A new column at (100, 150), focused, with its index returned.
    const int i = column(100, 150);
    // A copy is kept so the values after Undo can be compared with the ones from before.
    const TDIV before = form->doc.divs[size_t(i)];
    // history_index counts undo steps; one Apply of all the edits below must add exactly one.
    const int steps = form->history_index;
    rightClickGrip(i);
    ASSERT_TRUE(vle().isVisible());
    EXPECT_EQ(vle().windowTitle(), "Edit properties");
    EXPECT_EQ(vle().ComboBox1->currentText(), "PAGE1COLUMN1");
    ellipsis("Border");  // four side rows; the rows are shown again from the model
    ASSERT_TRUE(rows().has("Border-left"));
    type("Width", "3in");
    type("Padding", "4px");
    // The handler is registered before the "…" click that opens the colour dialog; the row then
    // shows the chosen colour by its name.
    whenModal<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(255, 0, 0));
        d->accept();
    });
    ellipsis("Background-color");
    EXPECT_EQ(row("Background-color"), "red");
    // The border dialog is set to width 2 and dashed for every side except sides[1]. One Apply in
    // it writes all the checked sides, so Border-top's "…" also sets Border-bottom, while
    // Border-right stays "none".
    whenModal<TBordy>([](TBordy* b) {
        EXPECT_EQ(b->windowTitle(), "Border properties");
        b->ValueListEditor1->setValue("Width", "2");
        b->ValueListEditor1->setValue("Style", "dashed");
        b->sides[1]->setChecked(false);  // not the right side
        b->applyButton->click();
    });
    ellipsis("Border-top");
    // The row text has two decimals, while borderToText below gives three.
    EXPECT_EQ(row("Border-top"), "2.00px dashed black");
    EXPECT_EQ(row("Border-right"), "none");
    QTest::keyClick(rows().editorOf("Width"), Qt::Key_Return);  // Enter applies
    EXPECT_FALSE(vle().isVisible());
    const TDIV& d = form->doc.divs[size_t(i)];
    EXPECT_EQ(dimensionToText(d.width), "3.000in");
    EXPECT_EQ(dimensionToText(d.dpadding_Left), "4.000px");
    // Red 255 comes back as 0xFF, so the red part is the lowest byte of the stored colour.
    EXPECT_EQ(d.dbackGround_Color, 0xFFu);
    EXPECT_EQ(borderToText(d.dborder_Bottom), "2.000px dashed black");
    EXPECT_EQ(borderToText(d.dborder_Right), "none");
    EXPECT_EQ(form->history_index, steps + 1);
    EXPECT_TRUE(form->doc.changed);
    // runCaption triggers the menu action with that caption; this single Undo restores the width,
    // padding, colour and border together.
    runCaption(*form, "&Undo");
    const TDIV& back = form->doc.divs[size_t(i)];
    EXPECT_EQ(back.width.v, before.width.v);
    EXPECT_EQ(back.dpadding_Left.v, 0);
    EXPECT_EQ(back.dbackGround_Color, clNone);
    EXPECT_EQ(back.dborder_Bottom.bStyle, bsNone);
    EXPECT_EQ(form->history_index, steps);
}

// Values typed into rows survive another row's "…", which shows the rows again.
TEST_F(PropsTest, TypedValuesSurviveAnotherRowsEllipsis) {
    const int i = column(100, 150);
    rightClickGrip(i);
    ASSERT_TRUE(vle().isVisible());
    // The values are typed with keystrokes into the row editors, not set with setValue, and are
    // not applied when the "…" rebuilds the rows.
    for (const char* name : {"ID", "Width"}) {
        QLineEdit* edit = rows().editorOf(name);
        ASSERT_TRUE(edit) << name;
        edit->selectAll();
        QTest::keyClicks(edit, name == std::string("ID") ? "_total" : "3in");
    }
    // Border's "…" adds rows and Padding's does not; the typed values must survive both rebuilds.
    ellipsis("Border");
    ASSERT_TRUE(rows().has("Border-left"));
    EXPECT_EQ(row("ID"), "_total");
    EXPECT_EQ(row("Width"), "3in");
    ellipsis("Padding");
    EXPECT_EQ(row("ID"), "_total");
    EXPECT_EQ(row("Width"), "3in");
}

TEST_F(PropsTest, CancelAndUnchangedApplyLeaveNothing) {
    const int i = column(100, 150);
    const int steps = form->history_index;
    // changed is cleared so that an Apply which changes nothing can be seen to leave it clear.
    form->doc.changed = false;
    // The Properties item of the Edit menu opens the editor on the focused column, as a right
    // click on its grip does.
    runCaption(*form, "P&roperties ...");
    ASSERT_TRUE(vle().isVisible());
    type("Width", "1in");
    type("Background-color", "blue");
    // Cancel hides the editor and drops the typed width and colour.
    vle().cancelButton->click();
    EXPECT_FALSE(vle().isVisible());
    runCaption(*form, "P&roperties ...");
    EXPECT_NE(row("Width"), "1in");  // shown again from the model
    // Apply with nothing typed adds no undo step and does not mark the document.
    vle().applyButton->click();
    EXPECT_EQ(form->history_index, steps);
    EXPECT_FALSE(form->doc.changed);
    EXPECT_EQ(form->doc.divs[size_t(i)].dbackGround_Color, clNone);
}

TEST_F(PropsTest, DeleteThenApplyAndUndo) {
    const int i = column(100, 150);
    rightClickGrip(i);
    // The Delete button is shown for a live column; its click sets the Visibility row to Deleted
    // and hides the button.
    EXPECT_TRUE(vle().deleteButton->isVisible());
    // The saved text holds `COLUMN" ` while the column is live; after Apply the deleted column is
    // no longer written, so the same search fails.
    const std::string undeleted = savetomemory(form->doc);
    const size_t written = undeleted.find("COLUMN\" ");
    ASSERT_NE(written, std::string::npos);
    vle().deleteButton->click();
    EXPECT_EQ(row("Visibility"), "Deleted");
    EXPECT_FALSE(vle().deleteButton->isVisible());
    vle().applyButton->click();
    EXPECT_EQ(form->doc.divs[size_t(i)].visibility, visibility_deleted);
    // A deleted column loses both its grip and its sizer from the window.
    EXPECT_FALSE(form->grips[size_t(i)]->isVisible());
    EXPECT_FALSE(form->sizers[size_t(i)]->isVisible());
    EXPECT_EQ(savetomemory(form->doc).find("COLUMN\" "), std::string::npos);
    // Undoing the Apply makes the column visible again, with its grip.
    form->undoHistory(false);
    EXPECT_EQ(form->doc.divs[size_t(i)].visibility, visibility_visible);
    EXPECT_TRUE(form->grips[size_t(i)]->isVisible());
}

TEST_F(PropsTest, RightClickOnEmptyAreaShowsTheDocument) {
    // -1 means no column is focused, so a right click on empty area has only the document to show.
    form->doc.focusedDiv = -1;
    QTest::mouseClick(form->area, Qt::RightButton, {}, QPoint(300, 400));
    QApplication::processEvents();
    ASSERT_TRUE(vle().isVisible());
    EXPECT_EQ(vle().ComboBox1->currentText(), "DOCUMENT");
    EXPECT_EQ(rows().horizontalHeaderItem(0)->text(), "Name");
    // These are a new document's default title and its A4 width, 8.267 inches.
    EXPECT_EQ(row("Title"), "Folant Document");
    EXPECT_EQ(row("Page-width"), "8.267in");
}

TEST_F(PropsTest, PageTooSmallClosesTheEditor) {
    struct Tcase {
        const char* width;
        QString message;
    };
    // "8.3" has no unit. Read as inches it would be wider than A4's 8.267in, so the same refusal
    // shows it is not read as inches.
    const std::vector<Tcase> cases = {{"1.5in", "Folant: Page dimensions are too small"},
                                      {"8.3", "Folant: Page dimensions are too small"}};
    for (const Tcase& c : cases) {
        messages.clear();
        // Each refusal closes the editor, so every case shows it again with the document rows.
        vle().show();
        vle().showDocument();
        type("Page-width", c.width);
        vle().applyButton->click();
        EXPECT_EQ(messages, QStringList{c.message}) << c.width;
        EXPECT_FALSE(vle().isVisible());
        // The refused width is never written, and the page stays A4.
        EXPECT_NEAR(convertDimension(form->doc.paper.width, ut_inch), 8.267, 1e-3);
    }
}

TEST_F(PropsTest, BadLengthStaysOpenAndChangesNothing) {
    const int i = column(100, 150);
    rightClickGrip(i);
    const int steps = form->history_index;
    const TDIV before = form->doc.divs[size_t(i)];
    type("Top", "1.2 in");  // a blank before the unit: pixels, accepted
    // "wide" has no number, so Width is refused with the format message and the editor stays open
    // for a correction.
    type("Width", "wide");
    vle().applyButton->click();
    EXPECT_EQ(messages, QStringList{"Folant: Width\nDimension and units must be specified\nformat <Number><CSS "
                                    "unit name>\ne.g. 0.12in"});
    EXPECT_TRUE(vle().isVisible());
    EXPECT_EQ(form->doc.divs[size_t(i)].width.v, before.width.v);
    // The Top before it stays applied, as its own undo step.
    EXPECT_EQ(form->doc.divs[size_t(i)].gripAbsoluteY, 1);
    // 1.2 pixels became 1 in gripAbsoluteY. That change is the only step added; the refused Width
    // adds none.
    EXPECT_EQ(form->history_index, steps + 1);
}

TEST_F(PropsTest, ImageInlineAndBackKeepsTheBytes) {
    const QString png = makePng("shot.png");
    // addImageColumn puts the picture in a new column and focuses it.
    ASSERT_TRUE(form->addImageColumn(png));
    const int i = form->doc.focusedDiv;
    // The file's bytes are kept to compare with what is later written back out.
    const QByteArray bytes = readAll(png);
    rightClickGrip(i);
    EXPECT_EQ(row("Dimensions"), "30 x 20");
    // The image dialog opens on External for a picture backed by a file; Inline plus Button1Click
    // confirms the switch.
    whenModal<TForm3>([](TForm3* f) {
        EXPECT_TRUE(f->externalButton->isChecked());
        f->inlineButton->click();
        f->Button1Click();
    });
    ellipsis("URL");
    const std::string mime = form->doc.divs[size_t(i)].mime;
    // Inline, mime starts with a PNG data URL prefix, while url is that prefix followed only by
    // the file name.
    EXPECT_EQ(mime.rfind("data:image/png;base64,", 0), 0u);
    EXPECT_EQ(form->doc.divs[size_t(i)].url, "data:image/png;base64,shot.png");
    const QString out = home.path() + "/again.png";
    // chooseFile answers the next file dialog with out, so switching back to External writes the
    // picture there.
    whenModal<TForm3>([out](TForm3* f) {
        EXPECT_TRUE(f->inlineButton->isChecked());
        chooseFile(out);
        f->externalButton->click();
        f->Button1Click();
    });
    ellipsis("URL");
    // The written file matches the original byte for byte, mime is emptied, and url points at the
    // new file.
    EXPECT_EQ(readAll(out), bytes);
    EXPECT_TRUE(form->doc.divs[size_t(i)].mime.empty());
    EXPECT_NE(form->doc.divs[size_t(i)].url.find("again.png"), std::string::npos);
    // Each switch was one step.
    form->undoHistory(false);
    EXPECT_EQ(form->doc.divs[size_t(i)].mime, mime);
}

TEST_F(PropsTest, ImageFileNotFound) {
    const QString png = makePng("gone.png");
    ASSERT_TRUE(form->addImageColumn(png));
    // The file is removed after the column was made, so the inline switch cannot read it.
    QFile::remove(png);
    rightClickGrip(form->doc.focusedDiv);
    whenModal<TForm3>([](TForm3* f) { f->inlineButton->click(); });
    ellipsis("URL");
    EXPECT_EQ(messages, QStringList{"Folant: File not found " + png});
    // After the message, the column keeps its old path as url.
    EXPECT_EQ(form->doc.divs[size_t(form->doc.focusedDiv)].url, png.toStdString());
}

// A new page size asks about the defaults; Yes writes them; the size is one undo step.
TEST_F(PropsTest, NewPageSizeAsksAndIsUndone) {
    const int steps = form->history_index;
    vle().show();
    vle().showDocument();
    type("Page-width", "8.5in");
    QString seen;
    // answerBox answers the next question box with Yes and records its title and text in seen,
    // joined by "|".
    answerBox(QMessageBox::Yes, &seen);
    vle().applyButton->click();
    EXPECT_EQ(seen, "Folant|The page dimensions have changed\nSave as default?");
    QSettings ini(settingsFile(), QSettings::IniFormat);
    // Yes writes the new width to the settings file, in inches with three decimals, under
    // default/Page-width.
    EXPECT_EQ(ini.value("default/Page-width").toString(), "8.500in");
    EXPECT_EQ(dimensionToText(form->doc.paper.width), "8.500in");
    EXPECT_EQ(form->history_index, steps + 1);
    // Undo puts the A4 width back; the step count already showed that the size change was one
    // step.
    form->undoHistory(false);
    EXPECT_EQ(dimensionToText(form->doc.paper.width), "8.267in");
}

// A line graphic between two points, named as the reader names a document's first graphic.
void addLine(TDocument& doc, int from, int to) {
    // fromPoint and toPoint are indices in doc.divs of the points the line joins; addLine(doc, p,
    // p) joins a point to itself.
    TSVG line;
    line.name = "Page1 Line 0";
    line.fromPoint = from;
    line.toPoint = to;
    doc.addGraphic(line);
}

// The selector: columns and points in divs order, graphics, DOCUMENT; its marks; a choice shows
// that item's rows, and a click on another column while it is shown shows that one.
TEST_F(PropsTest, SelectorItemsMarksAndChoices) {
    const int a = column(100, 150);
    const int b = column(100, 400);
    // The hidden column b still gets an item, marked as hidden.
    form->doc.divs[size_t(b)].visibility = visibility_hidden;
    // makePoint adds the point as the third div, index 2, which is listed as POINT2.
    const int p = form->doc.makePoint(300, 300);
    addLine(form->doc, p, p);
    form->doc.focusedDiv = p;
    form->engageVLE();
    TvleSelector& s = *vle().ComboBox1;
    // Two columns, one point, one graphic and DOCUMENT make five items.
    ASSERT_EQ(s.count(), 5);
    const QStringList texts = {"PAGE1COLUMN1", "PAGE1COLUMN2", "POINT2", "Page1 Line 0", "DOCUMENT"};
    // A column's code is its div index and a point's is vlePoint plus its index; graphics and the
    // document have fixed codes.
    const QList<int> codes = {0, 1, vlePoint + 2, vleGraphic, vleDocument};
    // Marks are stored under Qt::UserRole + 1: hidden for b, and graphic together with onPoint for
    // the line.
    const QList<int> marks = {0, TvleSelector::hidden, 0, TvleSelector::graphic | TvleSelector::onPoint, 0};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(s.itemText(k), texts[k]);
        EXPECT_EQ(s.code(k), codes[k]);
        EXPECT_EQ(s.itemData(k, Qt::UserRole + 1).toInt(), marks[k]) << k;
    }
    // Items follow the divs order, so the focused point's item index equals its div index.
    EXPECT_EQ(s.currentIndex(), p);
    EXPECT_EQ(rows().rowCount(), 3);  // Top, Left, Visibility
    // Choosing an item focuses its div and replaces the rows with that item's rows.
    s.activated(a);
    EXPECT_EQ(form->doc.focusedDiv, a);
    EXPECT_TRUE(rows().has("Width"));
    // Top shows gripAbsoluteY pixels divided by 96, in inches with three decimals; a grip at 192
    // pixels would show as 2.000in.
    EXPECT_EQ(row("Top"), QString::asprintf("%.3fin", form->doc.divs[size_t(a)].gripAbsoluteY / 96.0));
    // A left click on the other column shows it; its rows replace these.
    form->doc.divs[size_t(b)].visibility = visibility_visible;
    // b is made visible and its handles are synced, so its grip box holds current screen numbers
    // for the click.
    form->syncHandles();
    const THandleBox& g = form->doc.divs[size_t(b)].grip;
    // The click lands 40 pixels right of the grip's left edge and 2 pixels below its bottom,
    // inside column b.
    QTest::mouseClick(form->area, Qt::LeftButton, {}, QPoint(g.left + 40, g.top + g.height + 2));
    QApplication::processEvents();
    EXPECT_EQ(form->doc.focusedDiv, b);
    EXPECT_EQ(s.currentText(), "PAGE1COLUMN2");
}

// A graphic chosen in the selector opens the graphic dialog for it in place of the editor, with
// the topmost point of its page focused.
TEST_F(PropsTest, AGraphicChosenOpensTheGraphicDialogAtItsTopmostPoint) {
    // The first point is lower on the page (y 500) than the second (y 250).
    const int lower = form->doc.makePoint(300, 500);
    const int upper = form->doc.makePoint(200, 250);
    addLine(form->doc, lower, upper);
    form->doc.focusedDiv = lower;
    form->engageVLE();
    TvleSelector& s = *vle().ComboBox1;
    const int item = s.findText("Page1 Line 0");
    ASSERT_GE(item, 0);
    // Choosing the graphic moves focus to its point with the smaller y, opens the graphic dialog
    // and closes the editor.
    s.activated(item);
    QApplication::processEvents();
    EXPECT_EQ(form->doc.focusedDiv, upper);
    EXPECT_TRUE(form->dialogs->svg->isVisible());
    EXPECT_EQ(form->dialogs->svg->windowTitle(), "Edit SVG property");
    EXPECT_FALSE(vle().isVisible());
}

// The column the editor shows blinks (hidden four times in eight 60 ms steps), in the painting and
// its handles only: the document neither changes nor is marked changed.
TEST_F(PropsTest, TheShownColumnBlinksWithoutTouchingTheDocument) {
    const int a = column(100, 150);
    const int p = form->doc.makePoint(300, 300);
    // The test starts with the document clean, so any write to the document by the blink would
    // show.
    form->setChanged(false);
    form->doc.focusedDiv = a;
    // Engaging the editor on a column starts the blink hidden at once, with blinkDiv naming that
    // column.
    form->engageVLE();
    EXPECT_TRUE(form->blinkHidden);
    EXPECT_EQ(form->blinkDiv, a);
    // The count starts at 1 for the hidden state before the first tick. Eight ticks alternate and
    // add three more hidden steps, ending shown with the timer stopped.
    int hiddenSteps = 1;
    for (int k = 0; k < 8; ++k) {
        form->blinkTick();
        hiddenSteps += form->blinkHidden;
    }
    EXPECT_EQ(hiddenSteps, 4);
    EXPECT_FALSE(form->blinkHidden);
    EXPECT_FALSE(form->blinkTimer->isActive());
    // A point blinks by its grip.
    form->doc.focusedDiv = p;
    // xDisplay shows the focused point and starts its blink, which first hides the point's grip
    // widget.
    vle().xDisplay();
    EXPECT_FALSE(form->grips[size_t(p)]->isVisible());
    for (int k = 0; k < 8; ++k) form->blinkTick();
    EXPECT_TRUE(form->grips[size_t(p)]->isVisible());
    // Only the painting and the handles blinked: both divs keep visibility_visible and the
    // document stays unchanged.
    EXPECT_EQ(form->doc.divs[size_t(a)].visibility, visibility_visible);
    EXPECT_EQ(form->doc.divs[size_t(p)].visibility, visibility_visible);
    EXPECT_FALSE(form->doc.changed);
}
