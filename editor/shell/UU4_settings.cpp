// Start-up, the settings file, the reload request, the file watch and the save-changes question.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QComboBox>
#include <cmath>
#include <filesystem>

#include "UU4.h"
#include "qwerror.h"
#include "ureader.h"
#include "uruntime.h"
#include "uurl.h"

// A value as the text the file holds: QSettings reads an unquoted "5,6" as a list.
QString iniText(QSettings& ini, const QString& key, const QString& fallback) {
    const QVariant v = ini.value(key, fallback);
    // For example, 5,6 comes back as the list ["5","6"] and is joined again to "5,6".
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(',') : v.toString();
}

namespace {

// Left, top, width and height from "%d,%d,%d,%d"; a missing or bad part is 10, 10, 200 or 200.
QRect placeOf(const QString& text) {
    // The four extra commas guarantee at least four fields. For example, "30,40" gives fields 2
    // and 3 empty, so the size falls back to 200 by 200.
    const QStringList f = (text + ",,,,").split(',');
    const auto field = [&f](int i, int fallback) {
        bool ok = false;
        const int v = f[i].trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    return {field(0, 10), field(1, 10), field(2, 200), field(3, 200)};
}

// A length from the settings; the parser keeps `d` when the text is empty.
TDimension readLength(QSettings& ini, const char* key, const char* fallback, TDimension d) {
    // The fallback text is used when the key is missing; the parsed length overwrites d only when
    // the text parses.
    textToDimension(iniText(ini, key, fallback).toStdString(), d);
    return d;
}

// Only a peer of this user may ask for a reload.
bool sameUser(QLocalSocket* s) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // SO_PEERCRED yields the connecting process's uid; if getsockopt fails the peer is refused.
    return getsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// QSettings rewrites a section sorted by name (file10 before file2): the
// values count in the order of the numbers in their keys.
QStringList numericOrder(QStringList keys) {
    // The trailing digits become a number. "file10" gives ("file", 10) and "file2" gives ("file",
    // 2), so file2 sorts first. A key without digits counts as 0.
    const auto split = [](const QString& key) {
        qsizetype n = key.size();
        while (n > 0 && key[n - 1].isDigit()) --n;
        return std::pair(key.left(n), key.mid(n).toULongLong());
    };
    // A stable sort keeps keys with equal pairs in the order QSettings gave them.
    std::stable_sort(keys.begin(), keys.end(), [&split](const QString& a, const QString& b) { return split(a) < split(b); });
    return keys;
}

}  // namespace

std::unique_ptr<QSettings> TForm1::settings() const {
    // A fresh QSettings on the ini path each call; a temporary one writes its values when it is
    // destroyed at the end of the statement.
    return std::make_unique<QSettings>(inifileDir, QSettings::IniFormat);
}

void TForm1::showMessage(const QString& caption, const QString& text) {
    // A set onMessage replaces the message box entirely.
    if (onMessage) {
        onMessage(caption, text);
        return;
    }
    QMessageBox::information(this, caption, text);
}

void TForm1::FormCreate(const QStringList& args) {
    doc.overlays.clear();
    // Three overlays, numbered 1 to 3.
    for (int i = 1; i <= 3; ++i) doc.overlays.emplace_back(i);

    makeGlyphs();
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty()) configHome = QDir::homePath() + "/.config";
    const QString folder = configHome + "/quenwick/folant";
    // The folder is created before the ini path is used, since publishHandle below writes the
    // handle into it.
    QDir().mkpath(folder);
    inifileDir = folder + "/folant.ini";
    publishHandle();
    QString window;
    QStringList stored;
    {
        auto ini = settings();
        window = iniText(*ini, "default/window");
        ini->beginGroup("mru");
        // Recent files are read in the numeric order of their keys, and files no longer present
        // are dropped below.
        for (const QString& key : numericOrder(ini->childKeys()))
            stored << iniText(*ini, key);
    }
    for (const QString& path : stored)
        if (!path.isEmpty() && QFileInfo(path).isFile()) mru << path;
    rebuildReopenMenu();

    doc.filename.clear();
    doc.changed = false;
    focusRectVisible = false;
    doc.pages = 3;
    readPaperDefaults();
    {
        auto ini = settings();
        view.leftMargin = readLength(*ini, "default/Left-margin", "0.25in", view.leftMargin);
        view.rightMargin = readLength(*ini, "default/Right-margin", "0.25in", view.rightMargin);
        // Any stored value other than "off" turns the grid on.
        gridAction->setChecked(iniText(*ini, "default/grid", "off") != "off");
        // An unknown profile name keeps the browser's measure rather than failing the start.
        view.layoutProfile = layoutProfileFromText(iniText(*ini, "default/metrics", "browser").toStdString())
                                 .value_or(TlayoutProfile::browser);
    }

    // The DPI is kept at 1 or more. The grid step is a quarter inch, so 96 dpi gives 24.
    if (QScreen* s = screen()) view.screenDPI = std::max(1, int(std::lround(s->logicalDotsPerInchY())));
    view.gridStep = view.screenDPI / 4;
    face = "Arial";
    pointSize = 12;
    installedFonts.clear();
    for (const QString& family : QFontDatabase::families()) {
        // Families starting with '@' are skipped. A duplicate is dropped only when it matches the
        // previous entry without regard to case.
        if (family.startsWith('@')) continue;
        if (!installedFonts.isEmpty() && installedFonts.back().compare(family, Qt::CaseInsensitive) == 0) continue;
        installedFonts << family;
    }
    Fontlist->clear();
    Fontlist->addItems({"Arial", "Times New Roman", "..."});
    doc.focusedDiv = -1;
    setInsertMode(kmInsert);

    // The window keeps its default place unless one was stored.
    if (!window.isEmpty()) {
        const QRect place = placeOf(window);
        move(place.topLeft());
        resize(place.size());
    }
    FormResize();
    syncHandles();
    // A file named on the command line is loaded later by launcherTimer when the launcher timer
    // fires, not here.
    if (!args.isEmpty() && !args[0].isEmpty()) {
        doc.filename = systemName(args[0]);
        launcher->start();
    } else {
        repaint();
    }
}

void TForm1::makeGlyphs() {
    // The image is drawn at device pixels but keeps a 16 by 16 logical size; a ratio of 2 gives 32
    // by 32 pixels.
    const qreal ratio = devicePixelRatioF();
    smallDown = QImage(QSize(16, 16) * ratio, QImage::Format_ARGB32_Premultiplied);
    smallDown.setDevicePixelRatio(ratio);
    smallDown.fill(Qt::transparent);
    QPainter p(&smallDown);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawPolygon(QPolygonF({{3, 5}, {13, 5}, {8, 12}}));
}

void TForm1::readPaperDefaults() {
    // -1 marks "not set": a missing key parses empty text and keeps -1, so A4 portrait's own side
    // is kept.
    TDimension width{-1, ut_px}, height{-1, ut_px};
    {
        auto ini = settings();
        width = readLength(*ini, "default/Page-width", "", width);
        height = readLength(*ini, "default/Page-height", "", height);
    }
    doc.paper = TPAPER("A4", ptPortrait);
    if (width.v != -1) doc.paper.width = width;
    if (height.v != -1) doc.paper.height = height;
}

void TForm1::publishHandle() {
    if (!server) {
        server = new QLocalServer(this);
        // UserAccessOption restricts the socket to this user.
        server->setSocketOptions(QLocalServer::UserAccessOption);
        QString name;
        try {
            // In the user's private folder: a name in /tmp could be taken by anyone first.
            name = QString::fromStdString(privateFolder()) + QString("/folant-%1").arg(QCoreApplication::applicationPid());
            // A leftover socket with the same name is removed first, or listen would fail.
            QLocalServer::removeServer(name);
            if (!server->listen(name)) throw Exception(name.toStdString() + ": " + server->errorString().toStdString());
        } catch (const std::exception& e) {
            // On failure no server is kept and the return skips writing the handle into the
            // settings.
            delete server;
            server = nullptr;
            const QString why = QString("The window's handle cannot be published (%1); another folant for the same file opens a window of its own")
                                    .arg(QString::fromLocal8Bit(e.what()));
            std::fprintf(stderr, "folant: %s\n", why.toLocal8Bit().constData());
            if (placeHolder) placeHolder->showMessage(why);
            return;
        }
        connect(server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server->nextPendingConnection()) {
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                if (!sameUser(s)) {
                    s->abort();
                    continue;
                }
                // One request per line; the last may end with the connection.
                const auto take = [this, s](bool all) {
                    // Text after the last newline waits in the pending property until more
                    // arrives.
                    QByteArray buf = s->property("pending").toByteArray() + s->readAll();
                    qsizetype n;
                    // On disconnect the remainder without a newline is treated as the last line.
                    while ((n = buf.indexOf('\n')) >= 0 || (all && !buf.isEmpty())) {
                        const QByteArray line = (n >= 0 ? buf.left(n) : buf).trimmed();
                        buf = n >= 0 ? buf.mid(n + 1) : QByteArray();
                        // The reload is queued so it runs after this socket handler returns.
                        if (line == "reload") QTimer::singleShot(0, this, [this] { wmUser(); });
                        // The rest of the line after "raise " is the path; the peer reads "raised"
                        // or "no" back.
                        if (line.startsWith("raise ")) s->write(raiseFor(line.mid(6).toStdString()) ? "raised\n" : "no\n");
                    }
                    // Only the last 64 bytes of an unfinished line are kept, so a longer line
                    // loses its start.
                    s->setProperty("pending", buf.right(64));
                };
                connect(s, &QLocalSocket::readyRead, this, [take] { take(false); });
                connect(s, &QLocalSocket::disconnected, this, [take] { take(true); });
            }
        });
    }
    // The handle name is written on every call, also when the server already existed.
    settings()->setValue("automation/handle", server->fullServerName());
}

bool TForm1::raiseFor(const std::string& path) {
    const TdiskStamp asked = diskStampOf(path), mine = diskStampOf(doc.filename);
    // Device and inode are compared, so two spellings of the same file, such as a link and its
    // target, match.
    if (!asked.exists || asked.device != mine.device || asked.inode != mine.inode) return false;
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    return true;
}

bool TForm1::raiseWindowOf(const std::string& path) {
    const QString prefix = "folant-";
    QDir folder;
    try {
        folder.setPath(QString::fromStdString(privateFolder()));
    } catch (const std::exception&) {
        return false;
    }
    // QDir::System is needed for sockets to be listed.
    for (const QString& name : folder.entryList({prefix + "*"}, QDir::System)) {
        // Only a socket of this user answers: another user's could hold the start up.
        struct stat st {};
        const std::string socketPath = systemName(folder.filePath(name));
        if (lstat(socketPath.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid()) continue;
        QLocalSocket s;
        s.connectToServer(folder.filePath(name));
        // Each candidate gets 500 ms to accept and up to a second per wait for a whole line; any
        // answer but "raised" moves on.
        if (!s.waitForConnected(500)) continue;
        s.write("raise " + QByteArray::fromStdString(path) + "\n");
        while (s.waitForReadyRead(1000) && !s.canReadLine()) {}
        if (s.readLine().trimmed() == "raised") return true;
    }
    return false;
}

void TForm1::launcherTimer() {
    launcher->stop();
    // For example, "docs/../a.htm" becomes the absolute path of a.htm in the working folder.
    const std::string path = std::filesystem::absolute(doc.filename).lexically_normal();
    loadAs(path, path);
}

bool TForm1::readInto(const std::string& path, const std::string* stream, int& result) {
    try {
        TreadOptions options;
        options.notice = [this](const std::string& text, const std::string& caption) {
            showMessage(QString::fromStdString(caption), QString::fromStdString(text));
        };
        // On an exception result is left as the caller set it, and the message is shown instead.
        result = readDocument(doc, path, stream, options);
        return true;
    } catch (const std::exception& e) {
        showMessage("Folant", QString::fromLocal8Bit(e.what()));
        return false;
    }
}

void TForm1::showRead(int result) {
    if (!doc.notKept.empty())
        showMessage("Folant", "Some content could not be kept:\n" + QString::fromStdString(doc.notKept));
    // The reader's result less one, at least 1. A failed read with 0 gives 1 page; 5 gives 4.
    doc.pages = result - 1 < 1 ? 1 : result - 1;
    validateIDs();
    layouts.clear();
    placeHandles(doc);
    FormResize();
    afterLoad();
    repaint();
}

bool TForm1::loadFile(const std::string& path, const std::string* stream) {
    int result = 0;
    const bool read = readInto(path, stream, result);
    if (!read) {
        // Nothing half-read stays: the document becomes New's empty page.
        const std::string name = doc.filename;
        doc.newDocument();
        doc.filename = name;
    }
    // The undo history is cleared whether or not the read succeeded.
    clearHistory();
    showRead(result);
    return read;
}

void TForm1::wmUser() {
    // A reload request is ignored while there are unsaved changes or no file, and when the file is
    // not newer than the loaded copy.
    if (doc.changed || doc.filename.empty()) return;
    struct stat st {};
    if (stat(doc.filename.c_str(), &st) != 0 || st.st_mtime <= doc.loadedFileAge) return;
    reloadFromDisk();
}

void TForm1::reloadFromDisk() {
    QThread::msleep(50);  // let the other program finish writing
    const std::string name = doc.filename;
    // The changed flag is cleared before New1Click, so the reset starts from an unchanged
    // document.
    doc.changed = false;
    New1Click();
    loadAs(name, name);
    raise();
    activateWindow();
    placeHolder->setFocus();
}

void TForm1::fileChangedOnDisk() {
    // askingAboutDisk stops a second question while the first is still open.
    if (doc.filename.empty() || askingAboutDisk) return;
    const TdiskStamp now = diskStampOf(doc.filename);
    // A missing file, or one whose stamp matches the known version, asks nothing.
    if (!now.exists || now == diskStamp) return;
    // Not under another question or dialog: asked again once it is answered.
    if (QApplication::activeModalWidget()) {
        // Retried every 300 ms until no modal window is open.
        QTimer::singleShot(300, this, [this] { fileChangedOnDisk(); });
        return;
    }
    // Without unsaved changes the file is reloaded without asking.
    if (!doc.changed) return reloadFromDisk();
    QMessageBox box(QMessageBox::Question, "Folant",
                    shownName(doc.filename) + "\nhas been changed on disk by another program.\n"
                    "Reload it (your changes are lost) or keep your version?",
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText("Reload");
    box.button(QMessageBox::No)->setText("Keep mine");
    // Keep mine is the default, so Enter keeps the edits.
    box.setDefaultButton(QMessageBox::No);
    askingAboutDisk = true;
    const bool reload = box.exec() == QMessageBox::Yes;
    askingAboutDisk = false;
    if (reload) return reloadFromDisk();
    // Kept: the version on disk now is known, and Save will not ask about it again.
    diskStamp = diskStampOf(doc.filename);
}

void TForm1::FormResize() {
    if (!Vscroll || !area || !Panel1) return;
    const double inchesHigh = convertDimension(doc.paper.height, ut_inch);
    // Each page is its height in pixels plus a 20-pixel gap, plus 20 at the end. For example, 11
    // in at 96 dpi and 3 pages give (1056+20)*3+20 = 3248.
    const int total = toPixels((inchesHigh * view.screenDPI + 20) * doc.pages + 20);
    // The last position shows the strip's end; a page step stays 400 pixels.
    Vscroll->setRange(0, std::max(0, total - viewSize().height()));
    const int w = doc.dimToPixels(doc.paper.width) + 20;
    const int room = viewSize().width();
    // The scroll bar keeps its place, within the new range.
    if (Panel1->isHidden() != (w < room)) Panel1->setVisible(w >= room);
    Hscroll->setRange(0, std::max(0, w - room));
    Hscroll->setPageStep(std::max(1, room));
    // Every resize stores the window's place.
    saveWindowPlace();
}

void TForm1::placeDialog(QWidget& dialog) const {
    if (inifileDir.isEmpty()) return;
    // With no stored place the dialog gets 10,10 and 200 by 200.
    const QRect place = placeOf(iniText(*settings(), "default/windowP"));
    dialog.move(place.topLeft());
    dialog.resize(place.size());
}

void TForm1::saveDialogPlace(const QWidget& dialog) const {
    // Only a visible dialog stores its place.
    if (dialog.isVisible() && !inifileDir.isEmpty())
        settings()->setValue("default/windowP",
                             QString::asprintf("%d,%d,%d,%d", dialog.x(), dialog.y(), dialog.width(), dialog.height()));
}

void TForm1::saveWindowPlace() {
    if (isVisible() && !inifileDir.isEmpty())
        settings()->setValue("default/window", QString::asprintf("%d,%d,%d,%d", x(), y(), width(), height()));
}

void TForm1::updatePanel(int i) {
    if (i < 0 || size_t(i) >= doc.divs.size()) return;
    const TDIV& d = doc.divs[size_t(i)];
    QString id = QString::fromStdString(d.userId).trimmed();
    // For example, identification div3 with userId " _intro" shows as div3(intro).
    if (id.startsWith('_')) id.remove(0, 1);
    panels[1]->setText(QString::fromStdString(d.identification) + (id.isEmpty() ? QString() : "(" + id + ")"));
}

bool TForm1::FormCloseQuery() {
    if (!doc.changed) return true;
    const QString name = doc.filename.empty() ? QString("this document") : QFileInfo(shownName(doc.filename)).fileName();
    const auto answer = QMessageBox::question(this, "Folant", "The contents of " + name + " have changed\nSave changes?",
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel, Escape, or a question ended unanswered (a signal ending the program): keep all.
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) return false;
    // A save that failed or was cancelled keeps the work: nothing is closed or discarded.
    return answer == QMessageBox::No || Save1click();
}

void TForm1::Exit1Click() {
    if (!FormCloseQuery()) return;
    // The question is answered; closing must not ask again.
    doc.changed = false;
    close();
}

std::string TForm1::FilePathTorelativeURL(const std::string& path) const {
    // Relative to the document's own file name.
    return ::FilePathTorelativeURL(path, doc.filename);
}

void TForm1::startFileWatch() {
    // The old watch may be the one reporting right now: it goes once its signal is done.
    if (watcher) {
        watcher->blockSignals(true);
        watcher->deleteLater();
        watcher = nullptr;
    }
    // The token rises even when there is no file, so handlers of any older watch see a mismatch.
    const int token = ++threadToken;
    if (doc.filename.empty()) return;
    watcher = new QFileSystemWatcher(this);
    const QString file = shownName(doc.filename);
    const QString folder = QFileInfo(file).absolutePath();
    // The folder for names and attributes, the file itself for writes in place.
    const auto arm = [this, file, folder] {
        // Both paths are re-added each time, since a watch on a file can end when the file is
        // replaced or removed.
        if (!watcher->directories().contains(folder)) watcher->addPath(folder);
        if (QFileInfo::exists(file) && !watcher->files().contains(file)) watcher->addPath(file);
    };
    arm();
    const auto changed = [this, token, arm, w = watcher] {
        // A handler from an older watch removes that watch and does nothing more.
        if (token != threadToken) {
            w->blockSignals(true);
            w->deleteLater();
            if (watcher == w) watcher = nullptr;
            return;
        }
        arm();
        // A writer's burst of events is over by then; each check compares the version on disk.
        QTimer::singleShot(100, this, [this] { fileChangedOnDisk(); });
    };
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(watcher, &QFileSystemWatcher::fileChanged, this, changed);
}

void TForm1::Notepad1Click() {
    // Unsaved changes are offered for saving before the file is opened elsewhere.
    if (doc.changed) FormCloseQuery();
    if (doc.filename.empty()) return;
    QStringList argv;
    // VISUAL comes first, then EDITOR, then xdg-open. splitCommand splits quoted arguments, so
    // "code --wait" runs code with --wait.
    for (const char* name : {"VISUAL", "EDITOR"}) {
        argv = QProcess::splitCommand(qEnvironmentVariable(name));
        if (!argv.isEmpty()) break;
    }
    if (argv.isEmpty()) argv << "xdg-open";
    const QString program = argv.takeFirst();
    startView(program, argv);
}
