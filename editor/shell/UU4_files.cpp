// The File menu: New, Open, Reopen, Save with its backup ring, Save as.
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <cerrno>
#include <cstring>

#include "UHTMLout.h"
#include "UU4.h"
#include "qwerror.h"
#include "ufile.h"

namespace {

std::string backupName(const std::string& file, int digit) { return file + "~" + char('0' + digit); }

bool exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

// Copies a file whole or not at all; error gets the system's reason.
bool copyFile(const std::string& from, const std::string& to, std::string& error) {
    QFile in(QString::fromStdString(from));
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString().toStdString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFile::NoError) {
        error = in.errorString().toStdString();
        return false;
    }
    return writeFileAtomic(to, std::string_view(bytes.constData(), size_t(bytes.size())), error);
}

// The backup ring of four slots, the one after the newest kept empty. Raises
// with the system's message; the document is then not to be written.
void turnBackups(const std::string& file) {
    if (!exists(file)) return;
    int i = 0;
    while (i < 4 && exists(backupName(file, i))) ++i;
    if (i == 4) i = 0;
    const int j = (i + 1) % 4;
    std::string error;
    if (!copyFile(file, backupName(file, i), error))
        throw Exception("Could not copy " + file + " to " + backupName(file, i) + ": " + error);
    const std::string next = backupName(file, j);
    if (exists(next) && ::unlink(next.c_str()) != 0)
        throw Exception("Could not delete " + next + ": " + std::strerror(errno));
}

}  // namespace

void TForm1::New1Click() {
    if (doc.changed && !FormCloseQuery()) return;
    const bool wasChanged = doc.changed;
    readPaperDefaults();
    doc.newDocument();
    doc.changed = wasChanged;
    setCaption();
    clearHistory();
    layouts.clear();
    cursVisible = false;
    FormResize();
    repaint();
}

QString TForm1::fileDialog(bool forSave, const QString& filter, const QString& start) {
    const auto mode = forSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen;
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix("html");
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
    loadFile(path);
    doc.changed = false;
}

void TForm1::Open1Click() {
    if (doc.changed && !FormCloseQuery()) return;
    doc.changed = false;
    New1Click();
    const QString chosen = fileDialog(false, "HTML (*.html* *.htm);;TEXT (*.txt);;All files (*)");
    if (chosen.isEmpty()) return;
    // A backup opened makes its main file the target of the next save.
    const QFileInfo info(chosen);
    const qsizetype tilde = info.fileName().indexOf('~');
    const QString target = tilde < 0 ? chosen : info.absolutePath() + "/" + info.fileName().left(tilde);
    loadAs(target.toStdString(), chosen.toStdString());
}

void TForm1::mruClick(int index) {
    if (index < 0 || index >= mru.size()) return;
    if (doc.changed && !FormCloseQuery()) return;
    const std::string path = mru[index].toStdString();
    doc.changed = false;
    New1Click();
    loadAs(path, path);
}

bool TForm1::Save1click() {
    if (doc.filename.empty()) {
        const QString chosen = fileDialog(true, "HTML (*.html *.htm);;All files (*)");
        if (chosen.isEmpty()) return false;
        doc.filename = chosen.toStdString();
        setCaption();
    }
    try {
        turnBackups(doc.filename);
        ++threadToken;  // retires a running file watch: our own write is no outside change
        const std::string bytes = savetomemory(doc);
        std::string error;
        if (!writeFileAtomic(doc.filename, bytes, error))
            throw Exception("Could not write " + doc.filename + ": " + error);
    } catch (const std::exception& e) {
        showMessage("Folant", QString::fromStdString(e.what()));
        return false;
    }
    const QString saved = QString::fromStdString(doc.filename);
    mru.removeIf([&saved](const QString& p) { return p.compare(saved, Qt::CaseInsensitive) == 0; });
    mru.prepend(saved);
    {
        auto ini = settings();
        for (int i = 0; i < mru.size() && i < 12; ++i) ini->setValue("mru/file" + QString::number(i), mru[i]);
    }
    rebuildReopenMenu();
    doc.changed = false;
    return true;
}

bool TForm1::Saveas1Click() {
    const QString chosen = fileDialog(true, "HTML (*.html *.htm);;All files (*)",
                                      QString::fromStdString(doc.filename));
    if (chosen.isEmpty()) return false;
    doc.filename = chosen.toStdString();
    setCaption();
    return Save1click();
}

void TForm1::rebuildReopenMenu() {
    reopenMenu->clear();
    for (int i = 0; i < mru.size(); ++i)
        connect(reopenMenu->addAction(mru[i]), &QAction::triggered, this, [this, i] { mruClick(i); });
}
