// Open and Reopen that keep the open document when a file is refused, Merge, Paste HTML,
// dropped files, and the views of the document in other programs.
#include <signal.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStringDecoder>
#include <QUrl>
#include <filesystem>

#include "UU4.h"
#include "ufile.h"
#include "utextlayout.h"

bool TForm1::openAs(const std::string& target, const std::string& path) {
    // The open document is put aside whole and comes back when the file is refused.
    TdocumentState kept;
    // swapState moves the open document into kept so the read starts from an empty one; the second
    // swap below brings it back whole when readInto refuses the file.
    swapState(doc, kept);
    readPaperDefaults();
    doc.newDocument();
    doc.filename = target;
    // The stamp is taken before reading and stored only on success, so a change on disk during the
    // read later counts as an outside change.
    const TdiskStamp before = diskStampOf(target);
    int result = 0;
    if (!readInto(path, nullptr, result)) {
        swapState(doc, kept);
        repaint();
        return false;
    }
    // History is cleared only after a successful read, so a refused file leaves the undo history
    // as it was.
    clearHistory();
    cursVisible = false;
    saveNeedsName = false;
    diskStamp = before;
    doc.changed = false;
    setCaption();
    showRead(result);
    startFileWatch();
    return true;
}

// Merge1Click passes nullptr as stream, while PasteHTML1Click passes the clipboard HTML; the read
// goes into the open document instead of replacing it.
bool TForm1::mergeFrom(const std::string& path, const std::string* stream) {
    TeditScope scope(*this, TundoKind::merge);
    // before records the document so that a refused read can be taken back with one swap.
    TaddedContent before(doc);
    // Only the overlays past those the read leaves are put back by the loop below.
    const std::vector<ToverlayDef> pagesBefore = doc.overlays;
    const int32_t countBefore = doc.pages;
    doc.notKept.clear();
    doc.filename = path;
    int result = 0;
    if (!readInto(path, stream, result)) {
        before.swap(doc);  // what the refused read added goes again
        repaint();
        return false;
    }
    // The open document's later pages stay, with their columns and backgrounds.
    for (size_t p = doc.overlays.size(); p < pagesBefore.size(); ++p) doc.overlays.push_back(pagesBefore[p]);
    // Example: result 3 and countBefore 5 give max(2, 5, 1) + 1 = 6; the value shown is never
    // below 2.
    showRead(std::max({result - 1, countBefore, 1}) + 1);
    return true;
}

void TForm1::Merge1Click() {
    const QString chosen = fileDialog(false, "HTML (*.html* *.htm);;TEXT (*.txt);;All files (*)");
    if (chosen.isEmpty()) return;
    const std::string path = systemName(chosen);
    // The stamp is taken before mergeFrom reads, as in openAs.
    const TdiskStamp stamp = diskStampOf(path);
    if (!mergeFrom(path, nullptr)) return;
    // The merged file is the document's file now.
    diskStamp = stamp;
    saveNeedsName = false;
    setCaption();
    startFileWatch();
    idsAreUnique();
}

void TForm1::PasteHTML1Click() {
    std::string html;
    try {
        html = clipboardHTML();
    } catch (const std::exception& e) {
        // A failing clipboard read shows its message and pastes nothing.
        return showMessage("Folant", QString::fromLocal8Bit(e.what()));
    }
    // Empty when the clipboard has no HTML or the HTML lacks this system's mark comment.
    if (html.empty()) return;
    if (extras) {
        showMessage("Folant", "saved folant.tmp");
        std::string error;
        if (!writeFileAtomic("folant.tmp", html, error)) showMessage("Folant", QString::fromLocal8Bit(error));
    }
    // The paste keeps the document's file name, since mergeFrom sets doc.filename to name.
    const std::string name = doc.filename;
    if (mergeFrom(name, &html)) idsAreUnique();
}

void TForm1::pasteHTMLOrText() {
    // Another program's HTML (a browser's copy) is no document of ours: it pastes as text.
    bool ours = false;
    try {
        // A failing clipboard read leaves ours false, so the paste falls back to text.
        ours = !clipboardHTML().empty();
    } catch (const std::exception&) {
    }
    if (ours) return PasteHTML1Click();
    // With no focused column, or a point or link column, the window flashes instead.
    if (!editedColumn()) return flashWindow();
    TeditScope scope(*this, TundoKind::paste);
    pasteClick();
}

// ---------------------------------------------------------------- dropped files

void TForm1::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* e) {
    QStringList files;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    if (files.isEmpty()) return;
    e->acceptProposedAction();
    // The drop point is mapped into area coordinates before files are placed.
    WMDROPFILES(files, area->mapFrom(this, e->position().toPoint()));
}

void TForm1::WMDROPFILES(const QStringList& files, QPoint at) {
    for (const QString& file : files) {
        // Every file is placed from the same drop point.
        view.downX = at.x();
        view.downY = at.y();
        // The suffix is compared in lower case, so Notes.TXT is text; any other suffix, or none,
        // is added as an image column.
        if (QFileInfo(file).suffix().toLower() == "txt")
            dropText(file);
        else
            addImageColumn(file);
    }
    // Focus returns to placeHolder, since MsgHandler and typeText act only while it has focus.
    placeHolder->setFocus();
}

bool TForm1::dropText(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        showMessage("Folant", "?Could not read " + file + "\n" + f.errorString());
        return false;
    }
    QString text = QString::fromUtf8(f.readAll());
    text.replace("\r\n", "\n").replace('\r', '\n');
    // Example: "a\nb\n" split without the chop gives "a", "b", "" and an extra empty paragraph;
    // with it, two lines and two breaks.
    if (text.endsWith('\n')) text.chop(1);
    TeditScope scope(*this, TundoKind::create);
    // The letters go into doc.focusedDiv, the column read right after newDivClick.
    newDivClick();
    const int i = doc.focusedDiv;
    int32_t& at = doc.divs[size_t(i)].divCursor.insPos;
    // Each letter goes in at the end, so that a break is the break letter the reader and Enter make.
    const auto append = [&](char16_t c) {
        // The caret is set to the end of the content before every letter, so each one is appended.
        at = int32_t(doc.divs[size_t(i)].content.size());
        addLetter(doc, lmInsert, i, c, face, features, pointSize, selectedColor(), 0);
        ++at;
    };
    for (const QString& line : text.split('\n')) {
        for (QChar c : line) append(c.unicode());
        // Each line ends with CR (13) and a zero-width space; an empty file still gives one such
        // pair.
        append(13);
        append(zeroWidthSpace);
    }
    return true;
}

// ---------------------------------------------------------------- views

QString TForm1::installed(const QString& program) {
    const QString found = QStandardPaths::findExecutable(program);
    // PATH is searched first, then the program's own directory.
    return found.isEmpty() ? QStandardPaths::findExecutable(program, {QCoreApplication::applicationDirPath()}) : found;
}

void TForm1::startView(const QString& program, const QStringList& args) {
    // The document's file name is appended as the last argument.
    if (!QProcess::startDetached(program, args + QStringList{shownName(doc.filename)}))
        return showMessage("Folant", "?Could not start " + program);
    startFileWatch();
}

void TForm1::browser1Click() {
    // FormCloseQuery's answer is not checked; only an empty file name stops the view.
    if (doc.changed) FormCloseQuery();
    if (doc.filename.empty()) return;
    // An absolute, normalized path gives a file URL that does not depend on the working directory.
    const QString path = shownName(std::filesystem::absolute(doc.filename).lexically_normal());
    if (!openInBrowser(QUrl::fromLocalFile(path))) showMessage("Folant", "?Could not open " + path + " in the web browser");
}

void TForm1::Lumetra1Click() {
    if (doc.changed) FormCloseQuery();
    if (doc.filename.empty()) return;
    const std::string p = std::filesystem::absolute(doc.filename).lexically_normal();
    // The viewer started for this file still runs: it has the file already.
    if (viewerPid > 0 && viewerFile == p && kill(pid_t(viewerPid), 0) == 0) {
        placeHolder->showMessage("Lumetra shows " + shownName(p) + " already", 5000);
        return;
    }
    const QString program = installed("lumetra");
    if (program.isEmpty()) return showMessage("Folant", "?lumetra is not installed: the viewer cannot show the document");
    qint64 pid = 0;
    // startDetached fills pid, which is kept with the path for the check above.
    if (!QProcess::startDetached(program, {shownName(p), "/reload"}, {}, &pid))
        return showMessage("Folant", "?Could not start " + program);
    viewerPid = pid;
    viewerFile = p;
}

void TForm1::ree1Click() {
    if (doc.changed) FormCloseQuery();
    if (doc.filename.empty()) return;
    const QString program = installed("nodeview");
    if (program.isEmpty()) return showMessage("Folant", "?nodeview is not installed: the XML view needs it");
    startView(program, {});
}
