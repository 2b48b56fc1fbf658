/*
 * A dialog that lists a document's pages as rows held in TpageRows. A popup menu moves, deletes or
 * adds a row, merges a page from another HTML file, or sets a PNG or PDF overlay. Each action
 * changes the rows and then refills or redraws the tree. FormShow must run before the dialog is
 * shown, since it builds the rows and keeps their text. OK leaves result empty when that text is
 * unchanged; otherwise result holds the rows read into a document.
 */
#include "Ubulk_form.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Uovredit.h"
#include "Upagechoose.h"
#include "udialogrow.h"
#include "uurl.h"

namespace {

// Converts between QString and file names in the system's file-name encoding.
QString fromSystem(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }
std::string toSystem(const QString& s) { return QFile::encodeName(s).toStdString(); }

QString rowText(const TpageRow& r) {
    // A deleted page shows as deleted even when it was added.
    if (r.page.od_status & od_deleted) return "(deleted)";
    if (r.kind == TrowKind::added) return "(new page)";
    return QFileInfo(fromSystem(r.page.od_documentname)).fileName();
}

}  // namespace

TForm4::TForm4(QWidget* parent, TpageChoose& c, TovrEdit& o) : QDialog(parent), chooser(c), overlayDialog(o) {
    setWindowTitle("Add or delete pages");
    message = [this](const QString& text) { QMessageBox::warning(this, "Folant", text); };
    ListBox1 = new QTreeWidget(this);
    ListBox1->setRootIsDecorated(false);
    ListBox1->setUniformRowHeights(true);
    ListBox1->setHeaderLabels({"Page", "Document", "Page", "Overlay"});
    ListBox1->setStyleSheet("QTreeWidget::item { height: 32px; }");
    ListBox1->header()->resizeSection(0, 100);
    ListBox1->header()->resizeSection(1, 250);
    ListBox1->header()->resizeSection(2, 100);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    const TokCancel buttons = okCancelRow(*this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    disconnect(okButton, nullptr, this, nullptr);
    connect(okButton, &QPushButton::clicked, this, [this] { Button1Click(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1);
    layout->addLayout(buttons.row);
    popup = new QMenu(this);
    // Every action reads the current row when it is triggered.
    auto row = [this] { return ListBox1->currentIndex().row(); };
    upAction = popup->addAction("Move up", this, [this, row] { moveRow(row(), -1); });
    downAction = popup->addAction("Move down", this, [this, row] { moveRow(row(), +1); });
    popup->addSeparator();
    popup->addAction("Delete", this, [this, row] { deleteRow(row()); });
    popup->addAction("New", this, [this, row] { newRow(row()); });
    popup->addAction("Merge", this, [this, row] { mergeRow(row()); });
    popup->addSeparator();
    popup->addAction("Overlay", this, [this, row] { overlayRow(row()); });
    // A plain click also opens the menu, at the mouse pointer.
    connect(ListBox1, &QTreeWidget::itemClicked, this, [this] { popupAt(QCursor::pos()); });
    connect(ListBox1, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupAt(ListBox1->viewport()->mapToGlobal(at)); });
    resize(888, 627);
}

TForm4::~TForm4() = default;

void TForm4::FormShow(TDocument& d) {
    doc = &d;
    rows = std::make_unique<TpageRows>(d);
    shownText = rows->documentText();
    result.reset();
    renamed.clear();
    refill();
    ListBox1->setCurrentItem(ListBox1->topLevelItem(0));
}

void TForm4::showRow(int row) {
    const TpageRow& r = rows->rows[size_t(row)];
    const bool overlay = r.page.hasOverlay();
    QTreeWidgetItem* item = ListBox1->topLevelItem(row);
    // A page number of 0, as on a new page, shows as blank.
    item->setText(0, r.page.od_originalpage ? QString::number(r.page.od_originalpage) : QString());
    item->setText(1, rowText(r));
    item->setText(2, overlay ? QString::number(r.page.od_backgroundPage) : QString());
    item->setText(3, overlay ? fromSystem(r.page.od_backgroundSource) : QString());
}

void TForm4::refill() {
    const int current = ListBox1->currentIndex().row();
    ListBox1->clear();
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < rows->count(); ++i) items << new QTreeWidgetItem;
    ListBox1->addTopLevelItems(items);
    for (int i = 0; i < rows->count(); ++i) showRow(i);
    // Keeps the same row index selected, clamped to the new row count.
    ListBox1->setCurrentItem(ListBox1->topLevelItem(std::clamp(current, 0, rows->count() - 1)));
}

void TForm4::popupAt(const QPoint& global) {
    const int row = ListBox1->currentIndex().row();
    // No menu opens without a current row or on a deleted row.
    if (row < 0 || row >= rows->count() || rows->deleted(row)) return;
    upAction->setEnabled(row > 0);
    downAction->setEnabled(row < rows->count() - 1);
    popup->popup(global);
}

void TForm4::moveRow(int row, int by) {
    // rows->move refuses a move past either end; only the two exchanged rows are redrawn.
    if (row < 0 || !rows->move(row, by)) return;
    showRow(row);
    showRow(row + by);
    ListBox1->setCurrentItem(ListBox1->topLevelItem(row + by));
}

void TForm4::deleteRow(int row) {
    try {
        rows->remove(row);
    } catch (const std::exception& e) {
        // A failed removal shows its message and the tree is not refilled.
        return message(QString::fromStdString(e.what()));
    }
    refill();
}

void TForm4::newRow(int row) {
    // With no current row (-1), the new page goes first.
    rows->insertNew(std::max(row, 0));
    refill();
}

QString TForm4::folder() const { return fromSystem(documentFolder(doc->filename)); }

void TForm4::mergeRow(int row) {
    QFileDialog dialog(this, "Merge HTML page", folder());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter("*.html");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    mergeFile(row, dialog.selectedFiles().first());
}

void TForm4::mergeFile(int row, const QString& file) {
    std::unique_ptr<TmergeSource> source;
    try {
        source = std::make_unique<TmergeSource>(doc->view(), toSystem(file), doc->filename);
    } catch (const std::exception& e) {
        // The rows stay as they were.
        return message(file + " is not valid HTML:\n" + QString::fromLocal8Bit(e.what()));
    }
    chooser.fill(file, source->count());
    // Chosen pages count from 1; cancelling or choosing none adds nothing.
    if (chooser.exec() != QDialog::Accepted || chooser.chosenPage() < 1) return;
    rows->insert(std::max(row, 0), source->page(chooser.chosenPage()));
    refill();
}

void TForm4::overlayRow(int row) {
    if (row < 0 || row >= rows->count()) return;
    TpageRow& r = rows->rows[size_t(row)];
    const bool has = r.page.hasOverlay();
    // A row without an overlay proposes the last overlay file and the page after the last one
    // used.
    overlayDialog.fileEdit->setText(has ? fromSystem(r.page.od_backgroundSource) : lastoverlayused);
    overlayDialog.pageEdit->setText(QString::number(has ? r.page.od_backgroundPage : lastPageused + 1));
    if (overlayDialog.exec() != QDialog::Accepted) return;
    const QString file = overlayDialog.fileEdit->text().trimmed();
    lastoverlayused = file;
    // The suffix decides. An empty name removes the overlay, PNG is used as it is, and PDF is
    // rendered to a picture; any other file changes nothing.
    const QString suffix = QFileInfo(file).suffix().toUpper();
    if (file.isEmpty()) {
        r.page.od_status &= uint8_t(~od_hasOverlay);
    } else if (suffix == "PNG") {
        // A picture is the background as it is.
        const std::string path = toSystem(QFileInfo(file).absoluteFilePath());
        r.page.od_url = FilePathTorelativeURL(path, doc->filename);
        r.page.od_backgroundSource = path;
        r.page.od_backgroundPage = 1;
        r.page.od_status |= od_hasOverlay;
    } else if (suffix == "PDF") {
        pdfOverlay(r, QFileInfo(file).absoluteFilePath(), overlayDialog.pageEdit->text());
    }
    refill();
}

void TForm4::pdfOverlay(TpageRow& r, const QString& pdf, const QString& pageText) {
    const QString overlays = folder() + "FolantOverlays/";
    if (!QDir().mkpath(overlays)) return message("?Could not create directory \"" + overlays + "\"");
    int page = 0;
    try {
        page = overlayPageNumber(pageText.toStdString());
    } catch (const std::exception& e) {
        return message(QString::fromStdString(e.what()));
    }
    const QString name = fromSystem(overlayPictureName(toSystem(pdf), page));
    setEnabled(false);  // the window stays responsive; the rows wait for the picture
    const QString failure = makeOverlay(pdf, page, overlays + name);
    setEnabled(true);
    if (!failure.isEmpty()) return message("?Could not make overlay\n" + failure);
    // Only after a successful render does the row take the page, the PDF path and a URL under
    // FolantOverlays. The page is also remembered for the next proposal.
    r.page.od_backgroundPage = page;
    r.page.od_backgroundSource = toSystem(pdf);
    r.page.od_url = "FolantOverlays/" + percentEncodePath(toSystem(name));
    r.page.od_status = od_hasOverlay;
    lastPageused = page;
}

void TForm4::Button1Click() {
    // Unchanged rows close the dialog with an empty result.
    if (rows->documentText() == shownText) {
        result.reset();
        return accept();
    }
    try {
        // If reading the rows throws, the message is shown and the dialog stays open.
        result = rows->read(doc->view(), doc->filename, renamed);
    } catch (const std::exception& e) {
        return message(QString::fromLocal8Bit(e.what()));
    }
    accept();
}
