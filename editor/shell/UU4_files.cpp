// The File menu: New, Open, Reopen, Save with its backup ring, Save as.
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>

#include "UHTMLout.h"
#include "UU4.h"
#include "usave.h"

QString shownName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string systemName(const QString& path) { return QFile::encodeName(path).toStdString(); }

void TForm1::New1Click() {
    if (doc.changed && !FormCloseQuery()) return;
    readPaperDefaults();
    doc.newDocument();
    doc.changed = false;  // nothing of the empty page needs saving
    saveNeedsName = false;
    diskStamp = {};
    setCaption();
    clearHistory();
    layouts.clear();
    cursVisible = false;
    FormResize();
    repaint();
}

QString TForm1::fileDialog(bool forSave, const QString& filter, const QString& start, const QString& suffix) {
    const auto mode = forSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen;
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilters(filter.split(";;"));
    if (!start.isEmpty()) {
        const QFileInfo info(start);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void TForm1::loadAs(const std::string& target, const std::string& path) {
    doc.filename = target;
    setCaption();
    // The version on disk before reading: a change while reading counts as a change.
    const TdiskStamp before = diskStampOf(target);
    const bool read = loadFile(path);
    // A file that is there but could not be read is never saved over without a new name.
    saveNeedsName = !read && diskStampOf(path).exists;
    diskStamp = before;
    doc.changed = false;
    startFileWatch();
}

void TForm1::Open1Click() {
    // The file first: a cancelled dialog changes nothing.
    const QString chosen = fileDialog(false, "HTML (*.html* *.htm);;TEXT (*.txt);;All files (*)");
    if (chosen.isEmpty()) return;
    if (doc.changed && !FormCloseQuery()) return;
    // A backup opened makes its main file the target of the next save.
    const std::string path = systemName(chosen);
    openAs(documentOfBackup(path), path);
}

void TForm1::mruClick(int index) {
    if (index < 0 || index >= mru.size()) return;
    if (doc.changed && !FormCloseQuery()) return;
    const std::string path = systemName(mru[index]);
    openAs(path, path);
}

bool TForm1::askYesNo(const QString& text) {
    return QMessageBox::question(this, "Folant", text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

bool TForm1::mayOverwrite() {
    const TdiskStamp now = diskStampOf(doc.filename);
    if (!now.exists || now == diskStamp || diskStamp.path != doc.filename) return true;
    return askYesNo(shownName(doc.filename) + "\nhas been changed on disk since it was read.\n"
                    "Overwrite it with this document?");
}

bool TForm1::Save1click() {
    if (doc.filename.empty() || saveNeedsName) return Saveas1Click();
    if (!idsAreUnique() || !mayOverwrite()) return false;
    ++threadToken;  // retires the file watch: our own write is no outside change
    try {
        saveWithBackups(doc.filename, savetomemory(doc));
    } catch (const std::exception& e) {
        showMessage("Folant", QString::fromLocal8Bit(e.what()));
        startFileWatch();
        return false;
    }
    diskStamp = diskStampOf(doc.filename);
    doc.changed = false;
    rememberSaved();
    placeHolder->showMessage("Saved " + shownName(doc.filename), 5000);
    startFileWatch();
    return true;
}

void TForm1::rememberSaved() {
    const QString saved = shownName(doc.filename);
    // A name the settings file cannot give back in its bytes is not offered again.
    if (systemName(saved) != doc.filename) return;
    // As the file system compares names: Notes.html and notes.html are two files here.
    mru.removeIf([&saved](const QString& p) { return p == saved; });
    mru.prepend(saved);
    {
        auto ini = settings();
        for (int i = 0; i < mru.size() && i < 12; ++i) ini->setValue("mru/file" + QString::number(i), mru[i]);
    }
    rebuildReopenMenu();
}

bool TForm1::Saveas1Click() {
    const QString chosen = fileDialog(true, "HTML (*.html *.htm);;All files (*)", shownName(doc.filename));
    if (chosen.isEmpty()) return false;
    // The dialog has asked before an existing file is replaced.
    doc.filename = systemName(chosen);
    diskStamp = diskStampOf(doc.filename);
    saveNeedsName = false;
    setCaption();
    return Save1click();
}

void TForm1::rebuildReopenMenu() {
    reopenMenu->clear();
    for (int i = 0; i < mru.size(); ++i)
        connect(reopenMenu->addAction(mru[i]), &QAction::triggered, this, [this, i] { mruClick(i); });
}
