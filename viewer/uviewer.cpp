/*
 * Shows received documents: a list of files on the left, their pages in a scroll area on the
 * right, plus zoom, page turning and printing. Each list row keeps its file path in Qt::UserRole.
 * Choosing a row reads that file with readReceived and passes it to TpagesView. TpagesView sizes
 * itself from page 1's rectangle, the page count and its zoom, and paints white sheets before
 * paintDocument draws the contents. zoomBy and turnPage convert scroll positions between widget
 * pixels and page units through zoom(), pageAt and pageTop.
 */
#include "uviewer.h"

#include <QAction>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QKeySequence>
#include <QListWidget>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <algorithm>
#include <cmath>

#include "u4defs.h"
#include "updf.h"
#include "uurl.h"
#include "ureceived.h"

namespace {

// setZoom clamps to this range, so repeated 1.25 steps stop at a quarter size and at eight times.
constexpr double minZoom = 0.25, maxZoom = 8;
const QColor desk(128, 128, 128);

}  // namespace

TpagesView::TpagesView(QWidget* parent) : QWidget(parent) { resize(100, 100); }

TpagesView::~TpagesView() = default;

void TpagesView::setDocument(std::unique_ptr<TDocument> doc) {
    // Emptied before the new document arrives, so paintDocument starts with no layouts for it.
    flayouts.clear();
    fdoc = std::move(doc);
    if (fdoc) placeHandles(*fdoc);
    resizeToPages();
    update();
}

void TpagesView::setZoom(double zoom) {
    fzoom = std::clamp(zoom, minZoom, maxZoom);
    resizeToPages();
    update();
}

void TpagesView::resizeToPages() {
    if (!fdoc) return resize(100, 100);
    const TpageRect r = pageRect(*fdoc, 1);
    // Every page is given page 1's size, with a 20-unit gap per page and 10 more at the end. For
    // example, three 600 x 800 pages at zoom 1 give 620 x 2470.
    resize(int(std::ceil((r.pw + 20) * fzoom)), int(std::ceil((fdoc->pages * (r.ph + 20) + 10) * fzoom)));
}

int TpagesView::pageTop(int k) const {
    if (!fdoc) return 0;
    return int(std::lround(pageRect(*fdoc, std::clamp(k, 1, int(fdoc->pages))).y0 * fzoom));
}

int TpagesView::pageAt(int y) const {
    if (!fdoc) return 1;
    // Undoes the layout: removes the zoom, then the 10-unit top margin, then divides by the
    // stride. At zoom 2 with stride 820, y 1700 gives (850 - 10) / 820 = 1.02, so page 2. The
    // clamp maps y before page 1 or past the end to the first or last page.
    const int k = int(std::floor((y / fzoom - 10) / fdoc->pageStride())) + 1;
    return std::clamp(k, 1, int(fdoc->pages));
}

void TpagesView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), desk);
    if (!fdoc) return;
    p.scale(fzoom, fzoom);
    // The exposed rectangle in page units, grown by 2 so antialiased edges at its border are still
    // drawn.
    const QRect area = p.transform().inverted().mapRect(event->rect()).adjusted(-2, -2, 2, 2);
    // Sheets are filled for every page; only the contents below are clipped to the area.
    for (int k = 1; k <= fdoc->pages; ++k) {
        const TpageRect r = pageRect(*fdoc, k);
        p.fillRect(r.x0, r.y0, r.pw, r.ph, Qt::white);
    }
    TpaintOptions o;
    o.guides = false;
    o.pageNumbers = false;
    o.clip = area;
    // As on paper: text drawn as text at any zoom, without the editor's marks.
    o.vectorText = true;
    p.setClipRect(area);
    paintDocument(p, *fdoc, flayouts, o);
}

TviewerWindow::TviewerWindow() : flist(new QListWidget), fscroll(new QScrollArea), fpages(new TpagesView) {
    setWindowTitle("Lumetra ");
    fscroll->setWidget(fpages);
    fscroll->setBackgroundRole(QPalette::Dark);
    auto* split = new QSplitter;
    split->addWidget(flist);
    split->addWidget(fscroll);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);
    QToolBar* bar = addToolBar("Document");
    auto add = [&](const char* text, QKeySequence key, auto slot) {
        QAction* a = bar->addAction(text, this, slot);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    };
    add("Zoom in", QKeySequence::ZoomIn, [this] { zoomBy(1.25); });
    add("Zoom out", QKeySequence::ZoomOut, [this] { zoomBy(1 / 1.25); });
    add("Previous page", QKeySequence(Qt::Key_PageUp), [this] { turnPage(-1); });
    add("Next page", QKeySequence(Qt::Key_PageDown), [this] { turnPage(+1); });
    add("Print…", QKeySequence::Print, [this] { print(); });
    connect(flist, &QListWidget::currentRowChanged, this, [this](int row) { showRow(row); });
    resize(1000, 800);
}

TviewerWindow::~TviewerWindow() = default;

void TviewerWindow::received(uint32_t n, const QString& path) {
    // The number is zero-padded to six digits, so 42 shows as 000042.
    auto* item = new QListWidgetItem(QString("%1").arg(n, 6, 10, QChar('0')));
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
    flist->insertItem(0, item);
    // When row 0 is already current, setCurrentRow(0) sends no currentRowChanged, so the row is
    // shown directly.
    if (flist->currentRow() == 0)
        showRow(0);
    else
        flist->setCurrentRow(0);
}

bool TviewerWindow::showRow(int row) {
    QListWidgetItem* item = flist->item(row);
    if (!item) return false;
    const QString path = item->data(Qt::UserRole).toString();
    try {
        fpages->setDocument(readReceived(path.toStdString()));
    } catch (const std::exception& e) {
        // On failure the view is emptied and the reason goes to lastFailure for openFile and onto
        // the row text. fshown and the title keep the last shown path.
        fpages->setDocument(nullptr);
        lastFailure = QString::fromStdString(e.what());
        item->setText(item->text() + " ?" + lastFailure);
        return false;
    }
    fshown = path;
    // Another program finds the shown file after the first 8 characters of the title.
    setWindowTitle("Lumetra " + path);
    fscroll->verticalScrollBar()->setValue(0);
    return true;
}

QString TviewerWindow::openFile(const QString& path) {
    int row = 0;
    while (row < flist->count() && flist->item(row)->data(Qt::UserRole).toString() != path) ++row;
    if (row == flist->count()) {
        auto* item = new QListWidgetItem(QFileInfo(path).fileName());
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
        flist->insertItem(0, item);
        row = 0;
    }
    QListWidgetItem* item = flist->item(row);
    // Resetting the name removes a " ?reason" left by an earlier failure.
    item->setText(QFileInfo(path).fileName());
    // Without the blocker, setCurrentRow would read the file through currentRowChanged and showRow
    // would then read it a second time.
    const QSignalBlocker quiet(flist);  // one read, here
    flist->setCurrentRow(row);
    return showRow(row) ? QString() : lastFailure;
}

void TviewerWindow::zoomBy(double factor) {
    QScrollBar* v = fscroll->verticalScrollBar();
    // The position is kept in unzoomed units so the same point stays at the top. For example, 500
    // at zoom 1 becomes 625 at 1.25.
    const double at = v->value() / fpages->zoom();
    fpages->setZoom(fpages->zoom() * factor);
    v->setValue(int(std::lround(at * fpages->zoom())));
}

void TviewerWindow::turnPage(int direction) {
    QScrollBar* v = fscroll->verticalScrollBar();
    // A page whose top is just above the view counts as the current one.
    const int current = fpages->pageAt(v->value() + 2);
    // Ten pixels above the page top leave a strip of the gap in view. pageTop clamps, so stepping
    // past the first or last page stays on it.
    v->setValue(fpages->pageTop(current + direction) - 10);
}

void TviewerWindow::printDocument(QPrinter& printer) {
    TDocument* doc = fpages->document();
    if (!doc) return;
    int first = 1, last = doc->pages;
    // fromPage 0 means no range was chosen. A range is cut to the document's pages, and an empty
    // result prints nothing.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(printer.fromPage(), 1);
        last = std::min(printer.toPage(), last);
    }
    if (first > last) return;
    QPainter p;
    if (!p.begin(&printer)) {
        QMessageBox::warning(this, "Lumetra", "?Could not start printing");
        return;
    }
    paintPages(p, printer, *doc, first, last);
    p.end();
}

void TviewerWindow::print() {
    TDocument* doc = fpages->document();
    if (!doc) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(paperLayout(*doc));
    const TprintNames names = printNames(doc->documentTitle, doc->filename);
    printer.setDocName(QString::fromStdString(names.job));
    // With no printer but the PDF one, the dialog offers the file beside the document.
    if (!names.pdf.empty() && QPrinterInfo::availablePrinterNames().isEmpty())
        printer.setOutputFileName(QFile::decodeName(names.pdf.c_str()));
    QPrintDialog dialog(&printer, this);
    // Keeps the page numbers offered by the dialog within the document.
    dialog.setMinMax(1, doc->pages);
    if (dialog.exec() == QDialog::Accepted) printDocument(printer);
}
