// The Z-order, paper size, page chooser and title dialogs through their commands: what they
// show, what OK changes (one undo step), and that Cancel changes nothing.
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "UHTMLout.h"
#include "Ufz.h"
#include "Upagechoose.h"
#include "Upagesel.h"
#include "gui_fixture.h"

class SmallDialogsTest : public GuiTest {
protected:
    SmallDialogsTest() { captureMessages = true; }
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        GuiTest::SetUp();
        form = start();
    }

    void command(const char* caption) { runCaption(*form, caption); }

    // Columns at these window heights on page 1, in creation (paint) order.
    void columns(std::initializer_list<int> ys) {
        for (int y : ys) {
            form->view.downX = 100;
            form->view.downY = y;
            form->newDivClick();
        }
        form->doc.validateIDs();
    }

    std::vector<std::string> paintOrder() const {
        std::vector<std::string> names;
        for (const TZorderElement& z : form->doc.zorderList) names.push_back(form->doc.divAt(z.entry).identification);
        return names;
    }
};

// The middle of three columns reads 2 of 3; Move up paints it last (3 of 3, Move up then
// disabled); Move down from there puts it back; undo undoes the move.
TEST_F(SmallDialogsTest, ZorderMovesOneColumnAPlace) {
    columns({100, 200, 300});
    form->doc.focusedDiv = 1;
    const int steps = form->history_index;  // the three creations
    TFORMZ& z = *form->dialogs->zorder;
    EXPECT_EQ(z.getz(form->doc, "page1column2"), "2 of 3");
    EXPECT_EQ(z.getz(form->doc, "PAGE1COLUMN2  a.html"), "2 of 3");  // a selector item
    EXPECT_EQ(z.getz(form->doc, "POINT7"), "");                       // no page: the list stays
    EXPECT_EQ(z.zlist, (QStringList{"PAGE1COLUMN1", "PAGE1COLUMN2", "PAGE1COLUMN3"}));
    whenModal<TFORMZ>([](TFORMZ* d) {
        EXPECT_EQ(d->ListBox1->item(1)->text(), " 2. PAGE1COLUMN2");
        EXPECT_FALSE(d->ListBox1->isEnabled());
        EXPECT_TRUE(d->upbut->isEnabled());
        EXPECT_TRUE(d->dwnBut->isEnabled());
        d->upbut->click();
    });
    command("Z &order ...");
    EXPECT_EQ(paintOrder(), (std::vector<std::string>{"PAGE1COLUMN1", "PAGE1COLUMN3", "PAGE1COLUMN2"}));
    EXPECT_EQ(z.getz(form->doc, "PAGE1COLUMN2"), "3 of 3");
    EXPECT_EQ(form->history_index, steps + 1);
    whenModal<TFORMZ>([](TFORMZ* d) {
        EXPECT_FALSE(d->upbut->isEnabled());
        d->reject();
    });
    command("Z &order ...");
    EXPECT_EQ(form->history_index, steps + 1);  // closed without a move: no step
    form->undoHistory(false);
    EXPECT_EQ(paintOrder(), (std::vector<std::string>{"PAGE1COLUMN1", "PAGE1COLUMN2", "PAGE1COLUMN3"}));
    // The saved order is the paint order.
    form->undoHistory(true);
    const std::string saved = savetomemory(form->doc);
    EXPECT_LT(saved.find("top: 3.") , saved.find("top: 2."));
}

// What the dialog selects for a paper, and what its orientation rule makes of the boxes.
TEST_F(SmallDialogsTest, PaperSizeDialogChoosesAndTurns) {
    TForm5& p = *form->dialogs->paper;
    struct Tshow {
        const char* name;
        pOrient orient;
        QString item;
        bool landscape;
    };
    for (const Tshow& c : std::vector<Tshow>{{"A4", ptPortrait, "A4              (8.267inx11.69in)", false},
                                             {"A4", ptLandscape, "A4              (8.267inx11.69in)", true},
                                             {"LETTER", ptPortrait, "LETTER          (8.5inx11in)", false},
                                             {"C5", ptPortrait, "CUSTOM", false}}) {
        SCOPED_TRACE(c.name);
        p.FormShow(TPAPER(c.name, c.orient));
        EXPECT_EQ(p.ComboBox2->currentText(), c.item);
        EXPECT_EQ(p.landscape, c.landscape);
        EXPECT_EQ(p.landscapeButton->isChecked(), c.landscape);
    }
    EXPECT_EQ(p.ComboBox2->count(), 28);
    struct Tturn {
        QString w, h;
        bool landscape;
        QString wAfter, hAfter;
    };
    for (const Tturn& c : std::vector<Tturn>{{"8.267in", "11.69in", true, "11.69in", "8.267in"},
                                             {"11.69in", "8.267in", true, "11.69in", "8.267in"},
                                             {"5", "7", false, "5in", "7in"},
                                             {"", "", false, "8.267in", "11.69in"},
                                             {"20cm", "10cm", false, "3.937in", "7.874in"},
                                             {"12pt", "0in", false, "8.267in", "11.69in"}}) {
        SCOPED_TRACE(c.w.toStdString() + " x " + c.h.toStdString());
        p.wbox->setText(c.w);
        p.hbox->setText(c.h);
        (c.landscape ? p.landscapeButton : p.portraitButton)->click();
        EXPECT_EQ(p.wbox->text(), c.wAfter);
        EXPECT_EQ(p.hbox->text(), c.hAfter);
    }
}

// OK with Letter landscape sets the page size; a column on page 2 stays on page 2 at the
// same height; Cancel changes nothing; undo brings A4 back.
TEST_F(SmallDialogsTest, PaperSizeOkKeepsColumnsOnTheirPages) {
    form->doc.pages = 2;
    form->doc.overlays.emplace_back(2);
    const int d = form->doc.newColumn(100, form->doc.pageStride() + 96 - 10);
    form->doc.validateIDs();
    ASSERT_EQ(form->doc.divs[size_t(d)].xhomePage, 2);
    const int offset = form->doc.divs[size_t(d)].gripAbsoluteY - form->doc.pageStride();
    const std::string before = savetomemory(form->doc);
    whenModal<TForm5>([](TForm5* p) {
        p->ComboBox2->setCurrentIndex(3);
        p->cancelButton->click();
    });
    command("Paper si&ze ...");
    EXPECT_EQ(savetomemory(form->doc), before);
    EXPECT_EQ(form->history_index, 0);
    whenModal<TForm5>([](TForm5* p) {
        const int letter = p->ComboBox2->findText("LETTER", Qt::MatchStartsWith);
        p->ComboBox2->setCurrentIndex(letter);
        p->ComboBox2Change(letter);
        p->landscapeButton->click();
        p->okButton->click();
    });
    command("Paper si&ze ...");
    EXPECT_EQ(dimensionToText(form->doc.paper.width), "11.000in");
    EXPECT_EQ(dimensionToText(form->doc.paper.height), "8.500in");
    const std::string saved = savetomemory(form->doc);
    EXPECT_NE(saved.find("id=\"PAGE2\""), std::string::npos);
    EXPECT_EQ(form->doc.divs[size_t(d)].xhomePage, 2);
    EXPECT_EQ(form->doc.divs[size_t(d)].gripAbsoluteY, form->doc.pageStride() + offset);
    EXPECT_TRUE(form->doc.changed);
    form->undoHistory(false);
    EXPECT_EQ(savetomemory(form->doc), before);
}

TEST_F(SmallDialogsTest, PageChooserOffersEveryPage) {
    TpageChoose& c = *form->dialogs->pageChoose;
    c.fill("b.html", 3);
    EXPECT_EQ(c.Label1->text(), "b.html");
    ASSERT_EQ(c.ComboBox1->count(), 3);
    EXPECT_EQ(c.ComboBox1->itemText(2), "Page 3");
    EXPECT_EQ(c.chosenPage(), 1);
    c.ComboBox1->setCurrentIndex(2);
    EXPECT_EQ(c.chosenPage(), 3);
    c.fill("empty.html", 0);
    EXPECT_EQ(c.chosenPage(), 0);
}

// The title is set by its command and written; an empty title is the writer's ".".
TEST_F(SmallDialogsTest, TitleCommandSetsTheTitle) {
    for (const auto& [typed, stored] : std::vector<std::pair<QString, std::string>>{{" Invoice 7 ", "Invoice 7"}, {"", "."}}) {
        whenModal<QInputDialog>([typed](QInputDialog* d) {
            d->setTextValue(typed);
            d->accept();
        });
        command("Document tit&le ...");
        EXPECT_EQ(form->doc.documentTitle, stored);
        EXPECT_NE(savetomemory(form->doc).find("<title>\r\n" + stored + "\r\n"), std::string::npos);
    }
    EXPECT_EQ(form->history_index, 2);
}
