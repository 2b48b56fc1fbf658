// The pages dialog on real documents: pages moved, deleted, added and merged from another
// file keep every column, picture and tag; a PDF page rendered by the real lumetra becomes a
// page's background; Cancel at any point leaves the document as it was; OK is one undo step.
#include <QComboBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "UHTMLout.h"
#include "Ubulk_form.h"
#include "Uovredit.h"
#include "Upagechoose.h"
#include "gui_fixture.h"
#include "qwtestproc.h"
#include "utextlayout.h"

#ifndef LUMETRA_DIR
#define LUMETRA_DIR ""
#endif

namespace fs = std::filesystem;

namespace {

struct TpageSpec {
    std::u16string text;
    std::string userId;          // the column's ID, "" for none
    std::string lmfield;         // the text tagged as this field, "" for none
    std::string picture;         // an image column showing this file, "" for none
};

// A document of one column a page (and maybe a picture), written by the writer to path.
void writeDocument(const std::string& path, const std::vector<TpageSpec>& pages) {
    TDocument doc;
    doc.newDocument();
    doc.filename = path;
    doc.overlays.clear();
    for (size_t k = 0; k < pages.size(); ++k) {
        doc.overlays.emplace_back(int32_t(k + 1));
        doc.pages = int32_t(k + 1);
        const TpageSpec& p = pages[k];
        const int d = doc.newColumn(96, int32_t(k) * doc.pageStride() + 96 - 10);
        int tag = 0;
        if (!p.lmfield.empty()) {
            doc.tagTexts.push_back("href=..\nlmfield=" + p.lmfield);
            tag = int(doc.tagTexts.size());
        }
        for (char16_t c : p.text) {
            addLetter(doc, lmInsert, d, c, "Arial", {}, 12, 0, tag);
            ++doc.divs[size_t(d)].divCursor.insPos;
        }
        doc.divs[size_t(d)].userId = p.userId;
        if (p.picture.empty()) continue;
        const int i = doc.newColumn(400, int32_t(k) * doc.pageStride() + 300 - 10);
        doc.divs[size_t(i)].url = p.picture;
        doc.divs[size_t(i)].xbmp.load(QString::fromStdString(p.picture));
        doc.divs[size_t(i)].width = {1, ut_inch};
    }
    doc.validateIDs();
    std::ofstream(path, std::ios::binary) << savetomemory(doc);
}

// Each page's text columns, their letters joined, in document order.
std::vector<std::u16string> pageTexts(const TDocument& doc) {
    std::vector<std::u16string> texts(size_t(doc.pages));
    for (const TDIV& d : doc.divs)
        if (d.xhomePage >= 1 && d.xhomePage <= doc.pages && d.url.empty())
            for (const Tletter& l : d.content) texts[size_t(d.xhomePage - 1)] += l.letter;
    return texts;
}

void savePng(const std::string& path, QColor colour) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(QString::fromStdString(path), "PNG"));
}

const std::vector<TpageSpec> threePages = {
    {u"one", "_total", "", ""}, {u"two", "", "name", ""}, {u"three", "", "", ""}};

}  // namespace

class PagesTest : public GuiTest {
protected:
    PagesTest() { captureMessages = true; }
    qwtest::TScratch scratch;
    std::unique_ptr<TForm1> form;
    std::string at(const std::string& name) const { return (scratch.dir / name).string(); }

    void SetUp() override {
        GuiTest::SetUp();
        writeDocument(at("a.html"), threePages);
        form = start({shownName(at("a.html"))});
        ASSERT_EQ(form->doc.pages, 3);
    }

    void command(const char* caption) { runCaption(*form, caption); }

    // The pages dialog shown by its command; work does what the person does in it.
    void pages(const std::function<void(TForm4*)>& work) {
        whenModal<TForm4>(work);
        command("Pa&ges ...");
    }

    std::string written() { return savetomemory(form->doc); }
};

// Each list of row commands, then OK, gives these pages; one undo brings the three back,
// and one redo the new order again.
TEST_F(PagesTest, RowCommandsThenOkMakeOneUndoStep) {
    struct Tcase {
        const char* what;
        std::function<void(TForm4*)> rows;
        std::vector<std::u16string> expected;
    };
    const std::vector<Tcase> cases = {
        {"first down", [](TForm4* d) { d->moveRow(0, +1); }, {u"two", u"one", u"three"}},
        {"last up", [](TForm4* d) { d->moveRow(2, -1); }, {u"one", u"three", u"two"}},
        {"first to the end", [](TForm4* d) { d->moveRow(0, +1), d->moveRow(1, +1); }, {u"two", u"three", u"one"}},
        {"delete the middle", [](TForm4* d) { d->deleteRow(1); }, {u"one", u"three"}},
        {"new before the first", [](TForm4* d) { d->newRow(0); }, {u"", u"one", u"two", u"three"}},
        {"new, then delete it", [](TForm4* d) { d->newRow(1), d->deleteRow(1); }, {u"one", u"two", u"three"}},
    };
    const std::vector<std::u16string> original = pageTexts(form->doc);
    for (const Tcase& c : cases) {
        SCOPED_TRACE(c.what);
        const int steps = form->history_index;
        // With unsaved changes OK asks to save them first; No still applies the new pages.
        form->doc.changed = &c == &cases[0];
        QString asked;
        if (form->doc.changed) answerBox(QMessageBox::No, &asked);
        pages([&](TForm4* d) {
            c.rows(d);
            d->okButton->click();
        });
        EXPECT_EQ(pageTexts(form->doc), c.expected);
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
        if (&c == &cases[0]) EXPECT_EQ(asked, "Folant|The contents of a.html have changed\nSave changes?");
        const bool changed = c.expected != original;
        EXPECT_EQ(form->history_index, steps + (changed ? 1 : 0));
        if (!changed) continue;
        EXPECT_TRUE(form->doc.changed);
        form->undoHistory(false);
        EXPECT_EQ(pageTexts(form->doc), original);
        form->undoHistory(true);
        EXPECT_EQ(pageTexts(form->doc), c.expected);
        form->undoHistory(false);
    }
    // The ID and the tag went through every order.
    EXPECT_EQ(form->doc.divs[0].userId, "_total");
    EXPECT_NE(written().find("data-lmfield=\"name\""), std::string::npos);
}

// Cancel after any number of row commands leaves the document byte for byte as it was,
// unchanged and without an undo step; the file on disk is not touched.
TEST_F(PagesTest, CancelHalfwayChangesNothing) {
    const std::string before = written();
    const std::string onDisk = qwtest::readFile(at("a.html"));
    pages([](TForm4* d) {
        d->moveRow(0, +1);
        d->deleteRow(2);
        d->newRow(0);
        EXPECT_EQ(d->ListBox1->topLevelItemCount(), 4);
        d->cancelButton->click();
    });
    EXPECT_EQ(written(), before);
    EXPECT_FALSE(form->doc.changed);
    EXPECT_EQ(form->history_index, 0);
    EXPECT_EQ(qwtest::readFile(at("a.html")), onDisk);
}

// The only page left cannot be deleted: it says so, and OK keeps it.
TEST_F(PagesTest, TheLastPageIsNeverDeleted) {
    pages([](TForm4* d) {
        d->deleteRow(0);
        d->deleteRow(1);
        d->deleteRow(2);
        d->okButton->click();
    });
    EXPECT_EQ(messages, QStringList{"Folant: Cannot delete last page"});
    EXPECT_EQ(pageTexts(form->doc), (std::vector<std::u16string>{u"three"}));
}

// A page merged from a document in another folder keeps its picture (found from here now),
// its tag and its column; its ID, which page 1 has too, is renamed and said; the open
// document's own columns, tags and ID stay. Saved and read again, all of it is there.
TEST_F(PagesTest, MergedPageKeepsPicturesTagsAndColumnsOfBoth) {
    fs::create_directories(scratch.dir / "other");
    savePng(at("other/pic.png"), Qt::red);
    writeDocument(at("other/b.html"), {{u"b-one", "", "", ""}, {u"b-two", "_total", "city", at("other/pic.png")}});
    pages([this](TForm4* d) {
        whenModal<TpageChoose>([](TpageChoose* c) {
            EXPECT_EQ(c->ComboBox1->count(), 2);
            c->ComboBox1->setCurrentIndex(1);
            c->okButton->click();
        });
        d->mergeFile(1, shownName(at("other/b.html")));
        EXPECT_EQ(d->ListBox1->topLevelItem(1)->text(1), "b.html");
        d->okButton->click();
    });
    EXPECT_EQ(pageTexts(form->doc), (std::vector<std::u16string>{u"one", u"b-two", u"two", u"three"}));
    EXPECT_EQ(messages, QStringList{"Folant: IDs the merged pages shared with others were renamed:\n_total -> _total2"});
    ASSERT_TRUE(form->Save1click());
    const std::string saved = qwtest::readFile(at("a.html"));
    for (const char* part : {"id=\"_total\"", "id=\"_total2\"", "data-lmfield=\"name\"", "data-lmfield=\"city\"",
                             "src=\"other/pic.png\""})
        EXPECT_NE(saved.find(part), std::string::npos) << part;
    EXPECT_EQ(saved.find("file:"), std::string::npos);
    // Read again: the picture is the red one.
    auto again = start({shownName(at("a.html"))});
    bool red = false;
    for (const TDIV& d : again->doc.divs)
        red = red || (!d.url.empty() && !d.xbmp.isNull() && d.xbmp.pixelColor(4, 4) == QColor(Qt::red));
    EXPECT_TRUE(red);
}

// A file that cannot be read says why; the rows and the document stay as they were.
TEST_F(PagesTest, AnUnreadableMergeFileChangesNothing) {
    fs::create_directories(scratch.dir / "folder.html");
    std::ofstream(at("foreign.html")) << "<html><body><p>not ours</p></body></html>";
    std::ofstream(at("broken.html")) << qwtest::readFile(at("a.html")).substr(0, 900);
    const std::string before = written();
    for (const char* name : {"missing.html", "foreign.html", "broken.html", "folder.html"}) {
        SCOPED_TRACE(name);
        messages.clear();
        pages([&](TForm4* d) {
            d->mergeFile(0, shownName(at(name)));
            EXPECT_EQ(d->rows->count(), 3);
            d->okButton->click();
        });
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Folant: " + shownName(at(name)) + " is not valid HTML:\n")) << messages[0].toStdString();
        EXPECT_GT(messages[0].size(), QString("Folant: " + shownName(at(name)) + " is not valid HTML:\n").size());
        EXPECT_EQ(written(), before);
        EXPECT_EQ(form->history_index, 0);
    }
}

class OverlayTest : public PagesTest {
protected:
    QByteArray path;
    void SetUp() override {
        path = qgetenv("PATH");
        qputenv("PATH", QByteArray(LUMETRA_DIR) + ":" + path);
        PagesTest::SetUp();
    }
    void TearDown() override { qputenv("PATH", path); }

    // Two pages of 2 in by 1 in: the first white, the second red on its left half.
    std::string letterhead() {
        const std::string pdf = at("letter head;Q1.pdf");
        QPdfWriter w(QString::fromStdString(pdf));
        w.setResolution(96);
        w.setPageSize(QPageSize(QSizeF(2, 1), QPageSize::Inch));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&w);
        w.newPage();
        p.fillRect(QRect(0, 0, 96, 96), Qt::red);
        p.end();
        return pdf;
    }

    // The overlay dialog answered with file and page for row.
    void overlay(TForm4* d, int row, const std::string& file, const QString& page) {
        whenModal<TovrEdit>([file, page](TovrEdit* o) {
            o->fileEdit->setText(QString::fromStdString(file));
            o->pageEdit->setText(page);
            o->okButton->click();
        });
        d->overlayRow(row);
    }
};

// Page 2 of a PDF the test writes becomes page 2's background: the real lumetra renders it
// at 96 dpi beside the document, and the saved document names it as the writer writes it.
TEST_F(OverlayTest, PdfPageBecomesThePagesBackground) {
    const std::string pdf = letterhead();
    pages([&](TForm4* d) {
        overlay(d, 1, pdf, "2");
        EXPECT_EQ(d->ListBox1->topLevelItem(1)->text(2), "2");
        d->okButton->click();
    });
    ASSERT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    const ToverlayDef& o = form->doc.overlays.at(1);
    EXPECT_TRUE(o.hasOverlay());
    // A URL a browser resolves: the space and the ";" encoded.
    EXPECT_EQ(o.od_url, "FolantOverlays/letter%20head%3BQ1.pdf_002.png");
    ASSERT_FALSE(o.od_BMP.isNull());
    EXPECT_EQ(o.od_BMP.size(), QSize(192, 96));
    EXPECT_EQ(o.od_BMP.pixelColor(40, 50), QColor(Qt::red));
    EXPECT_EQ(o.od_BMP.pixelColor(150, 50), QColor(Qt::white));
    EXPECT_FALSE(form->doc.overlays[0].hasOverlay());
    ASSERT_TRUE(form->Save1click());
    const std::string saved = qwtest::readFile(at("a.html"));
    EXPECT_NE(saved.find("  <div class=\"PAGE\" id=\"PAGE2\"  style=\"background-image: url('FolantOverlays/letter"
                         "%20head%3BQ1.pdf_002.png');\" data-background-source=\"" + pdf + "\" data-background-page=\"2\" >\r\n"),
              std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(at("FolantOverlays/letter head;Q1.pdf_002.png")));
    // Undo takes the background away again.
    form->undoHistory(false);
    EXPECT_FALSE(form->doc.overlays.at(1).hasOverlay());
}

// A page the PDF lacks, a page number out of range, and no lumetra at all: each says why and
// leaves the row without a background.
TEST_F(OverlayTest, FailedRendersSayWhyAndChangeNothing) {
    const std::string pdf = letterhead();
    struct Tcase {
        const char* page;
        bool noViewer;
        QString says;
    };
    const std::vector<Tcase> cases = {
        {"1000", false, "Folant: \"1000\" is not a valid page number"},
        {"x", false, "Folant: \"x\" is not a valid page number"},
        {"3", false, "Folant: ?Could not make overlay\nlumetra: "},
        {"1", true, "Folant: ?Could not make overlay\nlumetra was not found"},
    };
    for (const Tcase& c : cases) {
        SCOPED_TRACE(c.page);
        messages.clear();
        if (c.noViewer) qputenv("PATH", "/nonexistent");
        pages([&](TForm4* d) {
            overlay(d, 0, pdf, c.page);
            EXPECT_FALSE(d->rows->rows[0].page.hasOverlay());
            d->okButton->click();
        });
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(c.says)) << messages[0].toStdString();
        EXPECT_FALSE(form->doc.overlays[0].hasOverlay());
        EXPECT_EQ(form->history_index, 0);
    }
}
