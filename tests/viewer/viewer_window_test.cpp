// The viewer's window on the offscreen platform: the list, the pages, zoom, page
// turning, and printing (to a PDF printer, read back with poppler).
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>

#include "qwpoppler.h"
#include "u4defs.h"
#include "uviewer.h"

using namespace qwtest;
namespace fs = std::filesystem;

namespace {

// everything.html has two pages, and its second page carries the text "The second page.".
const QString invoice = EXAMPLES "/invoice.html";
const QString everything = PDF_FIXTURES "/everything.html";

// Receives document 1 and then document 2; the newer one becomes current, so each test starts on
// the two-page document.
struct ViewerWindow : ::testing::Test {
    TviewerWindow w;
    void SetUp() override {
        w.show();
        w.received(1, invoice);
        w.received(2, everything);
    }
    // Current vertical scroll offset of the pages area, in pixels.
    int scroll() const { return w.scrollArea()->verticalScrollBar()->value(); }
};

TEST_F(ViewerWindow, NewestFirstShownWithItsPathInTheTitle) {
    ASSERT_EQ(w.documents()->count(), 2);
    // Items are labelled with the six-digit document number, newest first.
    EXPECT_EQ(w.documents()->item(0)->text(), "000002");
    EXPECT_EQ(w.documents()->item(1)->text(), "000001");
    EXPECT_EQ(w.windowTitle(), "Lumetra " + everything);
    ASSERT_TRUE(w.pagesView()->document());
    EXPECT_EQ(w.pagesView()->document()->pages, 2);
    // Two pages of round(11.69 in x 96) = 1122 pixels, 20 between, 10 above and below.
    EXPECT_EQ(w.pagesView()->height(), 2 * (1122 + 20) + 10);
    w.documents()->setCurrentRow(1);
    EXPECT_EQ(w.windowTitle(), "Lumetra " + invoice);
    EXPECT_EQ(w.pagesView()->document()->pages, 1);
}

TEST_F(ViewerWindow, PagesAreDrawnWhereThePageIsAndTheDeskAround) {
    // Pages start 10 pixels in from the edge of the desk, so (5, 5) lies on the desk and the grab
    // covers the first page with a border around it.
    const QImage shot = w.pagesView()->grab(QRect(0, 0, 794 + 20, 1123 + 20)).toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(128, 128, 128));  // the desk
    EXPECT_EQ(shot.pixelColor(10 + 400, 10 + 1050), Qt::white);  // empty paper
    // Some of the first column's letters (0.8 in from the left, 1.2 in from the top).
    int dark = 0;
    for (int x = 10 + 77; x < 10 + 300; ++x)
        for (int y = 10 + 115; y < 10 + 135; ++y) dark += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50);
}

TEST_F(ViewerWindow, PageKeysTurnPagesAndZoomScalesThem) {
    w.resize(900, 600);
    // Lets the resize take effect before keys are sent, so the scroll range matches the new size.
    QApplication::processEvents();
    QTest::keyClick(&w, Qt::Key_PageDown);
    // Page Down puts the next page's top 10 pixels below the top of the view, so the gap of desk
    // above it stays visible.
    EXPECT_EQ(scroll(), w.pagesView()->pageTop(2) - 10);
    QTest::keyClick(&w, Qt::Key_PageUp);
    EXPECT_EQ(scroll(), 0);
    const int height = w.pagesView()->height();
    w.zoomBy(2);
    EXPECT_NEAR(w.pagesView()->height(), 2 * height, 2);
    // Zoom scales the margin and the gap too: 2 × (10 + 1122 + 20) = 2304.
    EXPECT_EQ(w.pagesView()->pageTop(2), 2 * (10 + 1122 + 20));
    w.turnPage(+1);
    EXPECT_EQ(scroll(), w.pagesView()->pageTop(2) - 10);
}

TEST_F(ViewerWindow, PrintingPutsEveryPageOnItsOwnSheetWithItsText) {
    TScratch s;
    const fs::path out = s.dir / "printed.pdf";
    // Prints to a PDF file at high resolution, which poppler then reads back for page count, sheet
    // size and text.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(out.string()));
    w.printDocument(printer);
    EXPECT_EQ(pdfPages(out), 2);
    const auto [width, height] = pdfPageSize(out);
    // Sheet size in points, as poppler reports it.
    EXPECT_NEAR(width, 595.2, 1);
    EXPECT_NEAR(height, 841.7, 1);
    EXPECT_NE(pdfText(out, 2, 2).find("The second page."), std::string::npos);
    // Reprinting with the range 2 to 2 overwrites the same file, which then holds one page.
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 2);
    w.printDocument(printer);
    EXPECT_EQ(pdfPages(out), 1);
}

}  // namespace

int main(int argc, char** argv) {
    // Overwrite flag 0 keeps any platform already set in the environment; the offscreen platform
    // needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    // Created after InitGoogleTest has taken its own flags out of argv and before RUN_ALL_TESTS,
    // because each fixture builds widgets.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
