// Edits of the whole document: the pages dialog, paper size, title and paint order. Each runs
// in an edit scope of kind document (its command row says so): one undo step, the document
// marked changed, and nothing at all when the dialog is cancelled.
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStatusBar>

#include "UU4.h"
#include "Ubulk_form.h"
#include "Ufz.h"
#include "Upagesel.h"

// Runs after any document-wide change. A focus index past the end becomes -1; for example, 5 with
// 3 columns. With no focus the cursor is hidden. IDs are validated before the handles are placed,
// then the document is marked changed, resized and repainted.
void TForm1::afterDocumentEdit() {
    breakRun();
    layouts.clear();
    if (doc.focusedDiv >= int(doc.divs.size())) doc.focusedDiv = -1;
    if (doc.focusedDiv < 0) cursVisible = false;
    selectionAnchor = -1;
    doc.validateIDs();
    placeHandles(doc);
    setChanged(true);
    FormResize();
    repaint();
}

void TForm1::editDocument() {
    // Only the first edit in a scope copies the state, so pendingDocument keeps the document as it
    // was before the scope; later edits only raise the revision.
    if (!pendingDocument) pendingDocument = std::make_unique<TdocumentState>(copyState(doc));
    ++documentRevision;
}

void TForm1::replaceDocument(TdocumentState& next) {
    // The swap leaves the old state in next. It becomes the pending copy only when none is held,
    // which keeps the pre-scope state, as editDocument does.
    swapState(doc, next);
    if (!pendingDocument) pendingDocument = std::make_unique<TdocumentState>(std::move(next));
    ++documentRevision;
}

void TForm1::Pages1Click() {
    // The pages dialog works on a named, saved file; if Save As is cancelled the name is still
    // missing and nothing opens.
    if (doc.filename.empty() || saveNeedsName) Saveas1Click();
    if (doc.filename.empty() || saveNeedsName) return;
    TForm4& dialog = *dialogs->pages;
    dialog.message = [this](const QString& text) { showMessage("Folant", text); };
    dialog.FormShow(doc);
    // A cancelled dialog, or one that produced no result, changes nothing.
    if (dialog.exec() != QDialog::Accepted || !dialog.result) return;
    // Only the answer Yes saves the current contents before they are replaced by the dialog's
    // result.
    if (doc.changed) {
        const QString name = doc.filename.empty() ? QString("this document") : QFileInfo(shownName(doc.filename)).fileName();
        const auto answer = QMessageBox::question(this, "Folant", "The contents of " + name + " have changed\nSave changes?",
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) Save1click();
    }
    replaceDocument(*dialog.result);
    // After the swap the result holds either nothing useful or the old state; either way it is
    // dropped here.
    dialog.result.reset();
    if (dialog.renamed.empty()) return;
    QString list;
    for (const std::string& r : dialog.renamed) list += "\n" + QString::fromStdString(r);
    showMessage("Folant", "IDs the merged pages shared with others were renamed:" + list);
}

void TForm1::paperSizeClick() {
    TForm5& dialog = *dialogs->paper;
    dialog.FormShow(doc.paper);
    if (dialog.exec() != QDialog::Accepted) return;
    const TDimension w = dialog.paperWidth(), h = dialog.paperHeight();
    // Unit and value are compared as they stand, so 21 cm against 210 mm counts as a change.
    const auto same = [](const TDimension& a, const TDimension& b) { return a.u == b.u && a.v == b.v; };
    if (same(w, doc.paper.width) && same(h, doc.paper.height)) return;
    // Called before setPaperSize so the pending copy holds the old paper.
    editDocument();
    setPaperSize(doc, w, h);
    doc.paper.paperName = dialog.paperName().toStdString();
}

void TForm1::titleClick() {
    bool ok = false;
    // The stored "." means no title and is shown as an empty field.
    const QString now = doc.documentTitle == "." ? QString() : QString::fromStdString(doc.documentTitle);
    const QString text = QInputDialog::getText(this, "Document title", "Title", QLineEdit::Normal, now, &ok).trimmed();
    if (!ok) return;
    // Empty or whitespace-only input is stored back as ".".
    const std::string title = text.isEmpty() ? "." : text.toStdString();
    // An unchanged title makes no undo step.
    if (title == doc.documentTitle) return;
    editDocument();
    doc.documentTitle = title;
}

void TForm1::zorderClick() {
    const int i = doc.focusedDiv;
    if (i < 0 || size_t(i) >= doc.divs.size()) return showMessage("Folant", "?No column selected");
    // IDs are validated first so the name read below is current.
    doc.validateIDs();
    TFORMZ& dialog = *dialogs->zorder;
    const QString name = QString::fromStdString(doc.divs[size_t(i)].identification);
    // An empty answer from getz is taken as the column lying on no page.
    if (dialog.getz(doc, name).isEmpty()) return showMessage("Folant", "?" + name + " lies on no page");
    if (dialog.exec() != QDialog::Accepted || dialog.moveBy == 0) return;
    // For example, selindex 2 with moveBy -1 gives 1; a target outside the list makes no edit.
    const int other = dialog.selindex + dialog.moveBy;
    if (other < 0 || other >= dialog.zindex.size()) return;
    editDocument();
    // zindex maps list positions to column indexes, so the two columns at those positions trade
    // places in paint order.
    swapZorder(doc, size_t(dialog.zindex[dialog.selindex]), size_t(dialog.zindex[other]));
}
