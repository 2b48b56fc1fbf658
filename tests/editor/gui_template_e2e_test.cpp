// A template designer's afternoon, end to end on the real window and the real programs:
// File › New, Letter paper, two pages, a text column on each, a field marker on a selected
// word, a PDF letterhead as page 1's background (rendered by lumetra), saved under a name; then tarvik
// fills the template from a CSV file, folant --check accepts template and letter, and
// headless Chromium shows and prints the letter on Letter paper.
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <filesystem>

#include "Ubulk_form.h"
#include "Uovredit.h"
#include "Upagesel.h"
#include "Utagger.h"
#include "gui_fixture.h"
#include "qwpoppler.h"

#ifndef LUMETRA_DIR
#define LUMETRA_DIR ""
#endif

namespace fs = std::filesystem;

namespace {

class TemplateDesignerTest : public GuiTest {
protected:
    TemplateDesignerTest() { captureMessages = true; }
    qwtest::TScratch scratch;
    std::unique_ptr<TForm1> form;
    QByteArray path;
    fs::path startDir;

    void SetUp() override {
        GuiTest::SetUp();
        // The editor finds lumetra on PATH, as on a person's machine.
        path = qgetenv("PATH");
        qputenv("PATH", QByteArray(LUMETRA_DIR) + ":" + path);
        // Started from a folder of its own: nothing may land there.
        startDir = fs::current_path();
        fs::create_directories(scratch.dir / "started-here");
        fs::current_path(scratch.dir / "started-here");
        form = start();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        form.reset();
        fs::current_path(startDir);
        qputenv("PATH", path);
    }

    std::string at(const std::string& name) const { return (scratch.dir / name).string(); }
    void command(const char* caption) { runCaption(*form, caption); }

    // The pages dialog: the person clicks on a row and picks the popup's item.
    static void rowItem(TForm4* d, int row, const QString& item) {
        d->ListBox1->setCurrentItem(d->ListBox1->topLevelItem(row));
        for (QAction* a : d->popup->actions())
            if (a->text() == item) return a->trigger();
        FAIL() << "no popup item " << item.toStdString();
    }
    // The pages dialog; OK with unsaved changes asks to save them first: not now.
    void pages(const std::function<void(TForm4*)>& work) {
        whenModal<TForm4>([this, work](TForm4* d) {
            if (form->doc.changed) answerBox(QMessageBox::No);
            work(d);
        });
        command("Pa&ges ...");
    }

    // A click on empty paper opens the Create menu; Text column starts a column there,
    // its ID selected so that typing replaces it.
    void textColumnAt(int x, int y, const QString& text) {
        QTest::mouseClick(form->area, Qt::LeftButton, {}, {x, y});
        ASSERT_TRUE(form->createMenu->isVisible());
        QAction* item = nullptr;
        for (QAction* a : form->createMenu->actions())
            if (a->text() == "Text column") item = a;
        ASSERT_NE(item, nullptr);
        item->trigger();
        form->createMenu->close();
        QTest::keyClicks(form->placeHolder, text);
    }

    // One page, 8.5 x 11 in: a blue band across the top with the firm's name in white.
    std::string letterhead() {
        const std::string pdf = at("letterhead.pdf");
        QPdfWriter w(QString::fromStdString(pdf));
        w.setResolution(96);
        w.setPageSize(QPageSize(QPageSize::Letter));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&w);
        p.fillRect(QRect(0, 0, 816, 96), QColor(0, 0, 200));
        p.setPen(Qt::white);
        p.setFont(QFont("DejaVu Sans", 24));
        p.drawText(QRect(0, 0, 816, 96), Qt::AlignCenter, "Quenwick");
        p.end();
        return pdf;
    }
};

TEST_F(TemplateDesignerTest, NewTemplateOnLetterPaperIsFilledByTarvikAndShownByChromium) {
    // 1. File › New, then Letter portrait from the paper size dialog.
    command("&New");
    whenModal<TForm5>([](TForm5* p) {
        const int letter = p->ComboBox2->findText("LETTER", Qt::MatchStartsWith);
        p->ComboBox2->setCurrentIndex(letter);
        p->ComboBox2Change(letter);
        p->portraitButton->click();
        p->okButton->click();
    });
    command("Paper si&ze ...");
    ASSERT_EQ(dimensionToText(form->doc.paper.width), "8.500in");
    ASSERT_EQ(dimensionToText(form->doc.paper.height), "11.000in");

    // A second page: Pa&ges asks for a name first (Save as: letter.html in the test's
    // folder), then New on the only row, OK.
    const std::string tpl = at("letter.html");
    chooseFile(QString::fromStdString(tpl));
    pages([](TForm4* d) {
        rowItem(d, 0, "New");
        EXPECT_EQ(d->ListBox1->topLevelItemCount(), 2);
        d->okButton->click();
    });
    ASSERT_EQ(form->doc.pages, 2);
    ASSERT_TRUE(fs::is_regular_file(tpl));

    // 2. A letter column on page 1 with a field marker on NAME ...
    textColumnAt(100, 200, "Dear NAME,");
    form->moveCaret(5, false);
    form->moveCaret(9, true);
    whenModal<TTagger>([](TTagger* t) {
        for (int r = 0; r < t->ValueListEditor1->rowCount(); ++r)
            if (t->ValueListEditor1->item(r, 0)->text() == "lmfield") t->ValueListEditor1->item(r, 1)->setText("name");
        t->Button1->click();
    });
    command("&Tag selected text");
    ASSERT_EQ(form->doc.tagTexts, std::vector<std::string>{"href=..\nlmfield=name\n"});
    // ... and the terms on page 2, scrolled to as a person does.
    form->Vscroll->setValue(form->doc.pageStride());
    textColumnAt(100, 200, "Terms of business");
    ASSERT_EQ(form->doc.divs.size(), 2u);
    EXPECT_EQ(form->doc.divs[0].xhomePage, 1);
    EXPECT_EQ(form->doc.divs[1].xhomePage, 2);

    // 3. The letterhead PDF as page 1's background, rendered by the real lumetra.
    const std::string pdf = letterhead();
    pages([&](TForm4* d) {
        whenModal<TovrEdit>([&](TovrEdit* o) {
            o->fileEdit->setText(QString::fromStdString(pdf));
            o->pageEdit->setText("1");
            o->okButton->click();
        });
        rowItem(d, 0, "Overlay");
        d->okButton->click();
    });
    ASSERT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    ASSERT_TRUE(form->doc.overlays.at(0).hasOverlay());

    // 4. File › Save: letter.html, named before the pages dialog.
    command("&Save");
    ASSERT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    ASSERT_TRUE(fs::is_regular_file(tpl));
    const std::string background = "FolantOverlays/letterhead.pdf_001.png";
    EXPECT_TRUE(fs::is_regular_file(at(background)));
    EXPECT_TRUE(fs::is_empty(scratch.dir / "started-here"));
    const std::string saved = qwtest::readFile(tpl);
    EXPECT_NE(saved.find("url('" + background + "')"), std::string::npos) << saved;

    // 5. tarvik fills a copy of the template for each line of the CSV file.
    writeAll(QString::fromStdString(at("people.csv")), "name,city\r\nZelda Quist,Oslo\r\nOtto Brand,Bergen\r\n");
    writeAll(QString::fromStdString(at("fill.lua")),
             "local dir = ...\n"
             "local people = csvopen(dir .. '/people.csv')\n"
             "while true do\n"
             "  local r, n = csvrecord(people)\n"
             "  if not r then break end\n"
             "  local fill = QWHTML{filename = dir .. '/letter.html'}\n"
             "  local i = QWfindAttribute(fill, 'data-lmfield', 'name')\n"
             "  assert(i >= 0, 'no field marker')\n"
             "  QWreplaceElement(fill, i, QWescape(r.name))\n"
             "  local s = QWmemoryStream{}\n"
             "  QWsavePrologue(fill, {s}) QWsaveBody(fill, {s}) QWsaveEpilogue(fill, {s})\n"
             "  QWsaveToStream(s, dir .. '/out' .. n .. '.html')\n"
             "end\n");
    const qwtest::TRun filled = qwtest::runProgram(TARVIK, {at("fill.lua"), scratch.dir.string()}, "", 60);
    ASSERT_EQ(filled.exitCode, 0) << filled.err;
    const std::string out1 = qwtest::readFile(at("out1.html")), out2 = qwtest::readFile(at("out2.html"));
    EXPECT_NE(out1.find(">Zelda Quist</span>"), std::string::npos) << out1;
    EXPECT_NE(out2.find(">Otto Brand</span>"), std::string::npos) << out2;

    // 6. folant --check accepts the template and a letter without a word on standard error.
    for (const std::string& file : {tpl, at("out1.html")}) {
        const qwtest::TRun check = qwtest::runProgram(FOLANT, {"--check", file}, "", 60);
        EXPECT_EQ(check.exitCode, 0) << file << "\n" << check.err;
        EXPECT_EQ(check.err, "") << file;
    }

    // 7. Chromium shows the letter: two pages, the name, page 1's background; and prints it
    // on two Letter sheets (8.5 x 11 in = 612 x 792 pt).
    // A browser is the judge here: without it the test has not shown what it is for.
    ASSERT_TRUE(fs::path(CHROMIUM).is_absolute()) << "Chromium is not installed (scripts/install-deps installs it)";
    const std::vector<std::string> headless = {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                               "--disable-extensions", "--user-data-dir=" + at("profile")};
    std::vector<std::string> args = headless;
    args.insert(args.end(), {"--dump-dom", "file://" + at("out1.html")});
    const qwtest::TRun dom = qwtest::runProgram(CHROMIUM, args, at("dom.html"), 60);
    ASSERT_EQ(dom.exitCode, 0) << dom.err;
    size_t pagesShown = 0;
    for (size_t p = dom.out.find("class=\"PAGE\""); p != std::string::npos; p = dom.out.find("class=\"PAGE\"", p + 1))
        ++pagesShown;
    EXPECT_EQ(pagesShown, 2u) << dom.out;
    EXPECT_NE(dom.out.find("Zelda Quist"), std::string::npos);
    // The style attribute as written: Chromium keeps its text.
    EXPECT_NE(dom.out.find("background-image: url('" + background + "')"), std::string::npos) << dom.out;
    args = headless;
    args.insert(args.end(), {"--no-pdf-header-footer", "--print-to-pdf=" + at("letter.pdf"), "file://" + at("out1.html")});
    const qwtest::TRun print = qwtest::runProgram(CHROMIUM, args, "", 60);
    ASSERT_EQ(print.exitCode, 0) << print.err;
    EXPECT_EQ(qwtest::pdfPages(at("letter.pdf")), 2);
    const auto [w, h] = qwtest::pdfPageSize(at("letter.pdf"));
    EXPECT_NEAR(w, 612, 1);
    EXPECT_NEAR(h, 792, 1);
}

}  // namespace
