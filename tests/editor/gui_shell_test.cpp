// The window's shell: start, settings, placement, scrolling, reload, Open and Save.
#include <sys/mount.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocalSocket>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <filesystem>

#include "UHTMLout.h"
#include "gui_fixture.h"
#include "qwfullfs.h"
#include "ureader.h"

namespace {

// EXAMPLES is the examples folder path; invoice.html there is the sample document that several
// tests read.
const QString invoice = EXAMPLES "/invoice.html";

QStringList backupsOf(const QString& file) {
    // Backup slots are the file name plus "~0" to "~3"; the numbers of the slots present come back
    // in ascending order, e.g. {"0", "2"}.
    QStringList present;
    for (int i = 0; i < 4; ++i)
        if (QFileInfo::exists(file + "~" + QString::number(i))) present << QString::number(i);
    return present;
}

// What the writer makes of a file read as the editor reads it.
QByteArray writerBytes(const QString& path) {
    // A fresh new document gets the path first, then readDocument fills it. savetomemory then
    // gives the bytes a save should write, the yardstick for saved files.
    TDocument doc;
    doc.newDocument();
    doc.filename = path.toStdString();
    readDocument(doc, doc.filename);
    return QByteArray::fromStdString(savetomemory(doc));
}

// Another program's rewrite: cp, then a modification time well after the first load.
void rewriteByAnotherProgram(const QString& from, const QString& to) {
    // cp copies the other file's contents, and touch then dates the copy a minute ahead, so the
    // change is newer than anything the editor loaded.
    ASSERT_EQ(QProcess::execute("cp", {from, to}), 0);
    ASSERT_EQ(QProcess::execute("touch", {"-d", "+1 minute", to}), 0);
}


}  // namespace

// Messages are read from onMessage instead of boxes.
class ShellTest : public GuiTest {
protected:
    ShellTest() { captureMessages = true; }
};

TEST_F(GuiTest, OpensTheFileNamedOnTheCommandLine) {
    auto form = start({EXAMPLES "/invoice.html"});
    // The stored name is absolute, and the title shows it, so the path after the dash starts with
    // a slash.
    EXPECT_EQ(form->doc.filename, QFileInfo(EXAMPLES "/invoice.html").absoluteFilePath().toStdString());
    EXPECT_FALSE(form->doc.divs.empty());
    EXPECT_FALSE(form->doc.changed);
    EXPECT_TRUE(form->windowTitle().startsWith("Folant II - /"));
}

TEST_F(ShellTest, TwoPageDocumentOnTheCommandLine) {
    const QString file = home.path() + "/two pages.html";
    {
        // One more overlay is appended to a new document, which is then written as a two-page
        // document.
        TDocument d;
        d.newDocument();
        d.overlays.emplace_back(2);
        writeAll(file, QByteArray::fromStdString(savetomemory(d)));
    }
    auto form = start({file});
    EXPECT_EQ(form->doc.pages, 2);
    // A path taken from the command line is shown in the title as given.
    EXPECT_EQ(form->windowTitle(), "Folant II - " + file);
    // (11.69 in x 96 + 20) x 2 pages + 20 = 2304.48, rounded.
    EXPECT_EQ(form->Vscroll->maximum() + form->area->height(), 2304);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ShellTest, FirstStartWithoutSettingsFile) {
    // The home folder starts with no config folder, so this is a first start.
    ASSERT_FALSE(QFileInfo::exists(home.path() + "/config"));
    auto form = start();
    // The start writes a settings file. Its automation/handle names a local socket server, which
    // must accept a connection within 2 seconds.
    ASSERT_TRUE(QFileInfo(settingsFile()).isFile());
    QSettings ini(settingsFile(), QSettings::IniFormat);
    const QString handle = ini.value("automation/handle").toString();
    EXPECT_FALSE(handle.isEmpty());
    QLocalSocket probe;
    probe.connectToServer(handle);
    EXPECT_TRUE(probe.waitForConnected(2000)) << handle.toStdString();

    EXPECT_EQ(form->size(), QSize(900, 700));  // the designed size
    // The defaults are quarter-inch margins, grid off, and A4 with three empty pages, each with
    // its own overlay.
    EXPECT_DOUBLE_EQ(convertDimension(form->view.leftMargin, ut_inch), 0.25);
    EXPECT_DOUBLE_EQ(convertDimension(form->view.rightMargin, ut_inch), 0.25);
    EXPECT_FALSE(form->gridAction->isChecked());
    EXPECT_EQ(form->doc.paper.paperName, "A4");
    EXPECT_NEAR(convertDimension(form->doc.paper.width, ut_inch), 8.27, 0.005);
    EXPECT_NEAR(convertDimension(form->doc.paper.height, ut_inch), 11.69, 0.005);
    EXPECT_EQ(form->doc.pages, 3);
    EXPECT_EQ(form->doc.overlays.size(), 3u);
    EXPECT_TRUE(form->doc.divs.empty());
    EXPECT_EQ(form->windowTitle(), "Folant II");
    // The pixel numbers below hold only at 96 dots per inch, so the test stops here otherwise.
    ASSERT_EQ(form->view.screenDPI, 96);
    // (11.69 in x 96 + 20) x 3 pages + 20 = 3446.72, rounded: the whole strip.
    EXPECT_EQ(form->Vscroll->maximum() + form->area->height(), 3447);
    // One scroll step is 200 pixels and one page step is 400.
    EXPECT_EQ(form->Vscroll->singleStep(), 200);
    EXPECT_EQ(form->Vscroll->pageStep(), 400);
    // Page 814 pixels wide (794 + 20) fits: no horizontal scroll bar.
    EXPECT_FALSE(form->Panel1->isVisible());
    QStringList items;
    for (int i = 0; i < form->Fontlist->count(); ++i) items << form->Fontlist->itemText(i);
    // The font box lists two fonts and a "..." item, while installedFonts is filled as well.
    EXPECT_EQ(items, QStringList({"Arial", "Times New Roman", "..."}));
    EXPECT_FALSE(form->installedFonts.isEmpty());
    EXPECT_EQ(form->panels[0]->text(), "Insert");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ShellTest, DamagedSettingsFileGivesTheDefaults) {
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    // The length 58 keeps the bytes after the embedded zero byte, which a plain C string would cut
    // off.
    writeAll(settingsFile(), QByteArray("[default\n\xff\xfe\x00window=\x01,\n=grid\n[[mru]\nfile0=/nonexistent\n", 58));
    auto form = start();
    // The window still starts, with every default and with an empty reopen list and menu.
    EXPECT_TRUE(form->isVisible());
    EXPECT_DOUBLE_EQ(convertDimension(form->view.leftMargin, ut_inch), 0.25);
    EXPECT_FALSE(form->gridAction->isChecked());
    EXPECT_EQ(form->doc.pages, 3);
    EXPECT_TRUE(form->mru.isEmpty());
    EXPECT_TRUE(form->reopenMenu->actions().isEmpty());
}

TEST_F(ShellTest, WindowAndGridValuesReadBack) {
    struct Case {
        const char* window;
        const char* grid;
        QRect placement;
        bool gridOn;
    };
    // Unreadable numbers fall back one by one: "x" gives 10 and "wide" gives 200. "5,6", which has
    // no size, gets 200 by 200.
    const Case cases[] = {
        {"5,6", "on", {5, 6, 200, 200}, true},
        {"30,40,500,450", "off", {30, 40, 500, 450}, false},
        {"x,7,wide,250", "yes", {10, 7, 200, 250}, true},
        {"\"11,12,300,310\"", "off", {11, 12, 300, 310}, false},  // as QSettings writes it
        {"", "Off", {0, 0, 900, 700}, true},  // only "off" exactly turns it off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // Written by hand, as a person edits the file.
        QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
        // The file is written as raw text, not with QSettings, so hand-edited forms are what gets
        // read back; an empty window value leaves the key out.
        writeAll(settingsFile(), QByteArray("[default]\n") + (*c.window ? "window=" + QByteArray(c.window) + "\n" : "") +
                                     "grid=" + c.grid + "\n");
        auto form = start();
        // Without a window key, only the designed size of 900 by 700 is checked, not the position.
        if (*c.window) EXPECT_EQ(form->pos(), c.placement.topLeft());
        EXPECT_EQ(form->size(), c.placement.size());
        EXPECT_EQ(form->gridAction->isChecked(), c.gridOn);
    }
}

TEST_F(ShellTest, ResizeWritesThePlacement) {
    auto form = start();
    form->move(12, 34);
    form->resize(640, 480);
    // Running the events handles the move and the resize, which writes "x,y,width,height" to
    // default/window.
    QApplication::processEvents();
    EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat).value("default/window").toString(), "12,34,640,480");
    // 640 less the scroll bar is narrower than the 816-pixel page row.
    EXPECT_TRUE(form->Panel1->isVisible());
}

TEST_F(ShellTest, MarginsAndPageSizeFromTheSettings) {
    // presetSettings writes these values before the start.
    presetSettings([](QSettings& ini) {
        ini.setValue("default/Left-margin", "0.5in");
        ini.setValue("default/Right-margin", "2.54cm");
        ini.setValue("default/Page-width", "5in");
        // An empty Page-height falls back to A4's 11.69 inches, and 2.54cm reads as exactly 1
        // inch.
        ini.setValue("default/Page-height", "");
    });
    auto form = start();
    EXPECT_DOUBLE_EQ(convertDimension(form->view.leftMargin, ut_inch), 0.5);
    EXPECT_DOUBLE_EQ(convertDimension(form->view.rightMargin, ut_inch), 1.0);
    EXPECT_DOUBLE_EQ(convertDimension(form->doc.paper.width, ut_inch), 5.0);
    EXPECT_NEAR(convertDimension(form->doc.paper.height, ut_inch), 11.69, 0.005);
    // Markers: round(0.5 x 96) + 2 = 50; round(5 x 96) - round(1 x 96) + 3 = 387.
    EXPECT_EQ(form->leftmarginmarker->x(), 50);
    EXPECT_EQ(form->rightMarginmarker->x(), 387);
}

TEST_F(ShellTest, LayoutProfileFromTheSettings) {
    const std::pair<const char*, TlayoutProfile> cases[] = {
        {"gdi", TlayoutProfile::gdi}, {"browser", TlayoutProfile::browser}, {"word", TlayoutProfile::browser}};
    for (const auto& [text, profile] : cases) {
        SCOPED_TRACE(text);
        presetSettings([text = text](QSettings& ini) { ini.setValue("default/metrics", text); });
        auto form = start({EXAMPLES "/invoice.html"});
        EXPECT_EQ(form->view.layoutProfile, profile);
        // With each profile the sample must still be laid out with its columns.
        ASSERT_FALSE(form->doc.divs.empty());
    }
}

TEST_F(ShellTest, StatusPanelShowsTheUserIdInDisplayForm) {
    auto form = start();
    const int i = form->doc.newColumn(100, 100);
    // newColumn plus validateIDs gives the column its identification, the text the panel shows.
    form->doc.validateIDs();
    const std::string ident = form->doc.divs[size_t(i)].identification;
    const std::pair<const char*, std::string> cases[] = {
        {"", ident}, {"  ", ident}, {"total", ident + "(total)"}, {" _auto ", ident + "(auto)"}};
    for (const auto& [userId, shown] : cases) {
        form->doc.divs[size_t(i)].userId = userId;
        form->updatePanel(i);
        EXPECT_EQ(form->panels[1]->text().toStdString(), shown) << '"' << userId << '"';
    }
}

TEST_F(ShellTest, ScrollingMovesHandlesAndCaret) {
    auto form = start();
    // At 600 by 500 the window is narrower than the page row, so the horizontal bar shows.
    form->resize(600, 500);
    QApplication::processEvents();
    ASSERT_TRUE(form->Panel1->isVisible());
    const int i = form->doc.newColumn(200, 300);
    // repaint places the grip for the new column.
    form->repaint();
    ThandleWidget* grip = form->grips[size_t(i)];
    const QPoint before = grip->pos();
    // The caret is placed 10 pixels right of and 14 below the grip, and must keep that offset
    // while scrolling.
    form->curs.moveTopLeft(before + QPoint(10, 14));
    // Scrolling down 400 moves the grip and the caret up by 400, while focus stays on placeHolder.
    form->Vscroll->setValue(400);
    EXPECT_EQ(grip->pos(), before - QPoint(0, 400));
    EXPECT_EQ(form->curs.topLeft(), grip->pos() + QPoint(10, 14));
    EXPECT_TRUE(form->placeHolder->hasFocus());
    form->Hscroll->setValue(30);
    EXPECT_EQ(grip->pos(), before - QPoint(30, 400));
    EXPECT_EQ(form->curs.topLeft(), grip->pos() + QPoint(10, 14));
    // Left marker: round(0.25 x 96) - 30 + 2.
    EXPECT_EQ(form->leftmarginmarker->x(), -4);
}

TEST_F(ShellTest, BackupRingOverSixSaves) {
    auto form = start();
    const QString file = home.path() + "/a.html";
    form->doc.filename = file.toStdString();
    // Slots present after each save; the slot after the newest stays empty.
    const QStringList after[] = {{}, {"0"}, {"0", "1"}, {"0", "1", "2"}, {"1", "2", "3"}, {"0", "2", "3"}};
    // The slot each save fills holds the version the save replaced.
    const int filled[] = {-1, 0, 1, 2, 3, 0};
    // Each save writes the replaced version into the next slot and deletes the slot after it. The
    // first save has nothing to back up; the fifth fills ~3 and clears ~0, and the sixth fills ~0
    // and clears ~1.
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n + 1);
        // The title makes each version recognisable, and the writer ends its line with "\r\n".
        form->doc.documentTitle = "version " + std::to_string(n + 1);
        form->doc.changed = true;
        ASSERT_TRUE(form->Save1click());
        EXPECT_FALSE(form->doc.changed);
        EXPECT_EQ(backupsOf(file), after[n]);
        EXPECT_TRUE(readAll(file).contains("version " + QByteArray::number(n + 1) + "\r\n"));
        if (filled[n] >= 0)
            EXPECT_TRUE(readAll(file + "~" + QString::number(filled[n])).contains("version " + QByteArray::number(n) + "\r\n"));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ShellTest, SaveWithAllFourBackupsOverwritesTheFirst) {
    auto form = start();
    const QString file = home.path() + "/a.html";
    writeAll(file, "current");
    // All four slots are full, so no slot is free.
    for (int i = 0; i < 4; ++i) writeAll(file + "~" + QString::number(i), "backup " + QByteArray::number(i));
    form->doc.filename = file.toStdString();
    // The save still puts the old file into ~0 and clears ~1, the next slot, leaving ~2 and ~3 as
    // they were.
    ASSERT_TRUE(form->Save1click());
    EXPECT_EQ(readAll(file + "~0"), "current");
    EXPECT_EQ(backupsOf(file), QStringList({"0", "2", "3"}));
    EXPECT_EQ(readAll(file + "~2"), "backup 2");
    EXPECT_EQ(readAll(file + "~3"), "backup 3");
}

TEST_F(ShellTest, OpeningABackupSavesTheMainFile) {
    auto form = start();
    const QString file = home.path() + "/a.html";
    writeAll(file, "the main file");
    // A copy of the sample sits in slot ~2 beside a different main file.
    ASSERT_TRUE(QFile::copy(invoice, file + "~2"));
    chooseFile(file + "~2");
    // chooseFile answers the open dialog with the backup. Opening drops the "~2" suffix, so the
    // document is named as the main file.
    form->Open1Click();
    EXPECT_EQ(form->doc.filename, file.toStdString());
    EXPECT_EQ(form->windowTitle(), "Folant II - " + file);
    EXPECT_FALSE(form->doc.divs.empty());
    EXPECT_FALSE(form->doc.changed);
    // The save writes the sample's contents to the main file and moves the main file's old text to
    // ~0, leaving ~2 alone.
    ASSERT_TRUE(form->Save1click());
    EXPECT_EQ(readAll(file), writerBytes(invoice));
    EXPECT_EQ(readAll(file + "~0"), "the main file");
    EXPECT_EQ(backupsOf(file), QStringList({"0", "2"}));
}

TEST_F(ShellTest, SavedAndReopenedFileIsWhatTheWriterMakes) {
    const QString file = home.path() + "/copy.html";
    auto form = start({invoice});
    // Naming a new file and saving acts as Save As.
    form->doc.filename = file.toStdString();
    form->doc.changed = true;
    ASSERT_TRUE(form->Save1click());
    const QByteArray expected = writerBytes(invoice);
    EXPECT_EQ(readAll(file), expected);
    // The saved file enters the reopen list, and its menu entry reopens it unchanged.
    ASSERT_EQ(form->mru, QStringList{file});
    form->reopenMenu->actions().first()->trigger();
    EXPECT_EQ(form->doc.filename, file.toStdString());
    EXPECT_FALSE(form->doc.changed);
    // A save with nothing changed still writes, and the ~0 backup holds the same bytes.
    ASSERT_TRUE(form->Save1click());
    EXPECT_EQ(readAll(file), expected);
    EXPECT_EQ(readAll(file + "~0"), expected);
}

TEST_F(ShellTest, ReopenListKeepsOneEntryPerFileAndTwelveKeys) {
    auto form = start();
    const QString a = home.path() + "/a.html";
    form->doc.filename = a.toStdString();
    ASSERT_TRUE(form->Save1click());
    // Saving one file twice keeps a single entry.
    ASSERT_TRUE(form->Save1click());
    EXPECT_EQ(form->mru, QStringList{a});
    ASSERT_EQ(form->reopenMenu->actions().size(), 1);
    EXPECT_EQ(form->reopenMenu->actions()[0]->text(), a);

    QStringList files;
    // Each of fourteen more files is prepended, so files keeps the newest first, as the list does.
    for (int n = 1; n <= 14; ++n) {
        files.prepend(home.path() + QString("/f%1.html").arg(n));
        form->doc.filename = files.first().toStdString();
        ASSERT_TRUE(form->Save1click());
    }
    EXPECT_EQ(form->mru.first(), files.first());
    // In memory the list holds all fifteen files.
    EXPECT_EQ(form->mru.size(), 15);
    // The menu lists every file, the last saved first; an entry reopens its file.
    QStringList shown;
    for (const QAction* item : form->reopenMenu->actions()) shown << item->text();
    EXPECT_EQ(shown, files + QStringList{a});
    // Reopening an entry keeps the order: the newest save stays first.
    form->reopenMenu->actions()[13]->trigger();
    EXPECT_EQ(form->doc.filename, files[13].toStdString());
    EXPECT_EQ(form->mru.first(), files.first());
    QSettings ini(settingsFile(), QSettings::IniFormat);
    ini.beginGroup("mru");
    // The settings file keeps only the first twelve entries, file0 to file11. The keys sort as
    // text, so file10 comes before file2.
    QStringList keys = ini.childKeys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"file0", "file1", "file10", "file11", "file2", "file3", "file4", "file5", "file6",
                                 "file7", "file8", "file9"}));
    EXPECT_EQ(ini.value("file0").toString(), files[0]);
    EXPECT_EQ(ini.value("file11").toString(), files[11]);
    ini.endGroup();

    // At the next start, entries whose file is gone are dropped.
    QFile::remove(files[1]);
    // The window is destroyed before the next start reads the settings.
    form.reset();
    auto next = start();
    // Of the twelve stored entries, files[1] is dropped because its file is gone, leaving eleven,
    // with files[2] moved up to second.
    ASSERT_EQ(next->mru.size(), 11);
    EXPECT_EQ(next->mru[0], files[0]);
    EXPECT_EQ(next->mru[1], files[2]);
}

TEST_F(ShellTest, SaveThatFailsLosesNothing) {
    enum Fault { readOnly, fullBeforeBackup, fullAfterBackup };
    struct Case {
        Fault fault;
        bool backupFirst;  // a ~0 backup exists before the save
        const char* reason;
        std::vector<std::string> namesAfter;
    };
    const Case cases[] = {
        {readOnly, true, "Read-only file system", {"a.html", "a.html~0"}},
        {fullBeforeBackup, true, "No space left on device", {".fill", "a.html", "a.html~0"}},
        // Room for a backup but not for the document: the ring does not turn.
        {fullAfterBackup, false, "No space left on device", {".fill", "a.html"}},
    };
    // One window serves all three cases, and each case uses a new folder.
    auto form = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        qwtest::TFullFolder folder;
        // When the folder cannot be set up, unusable says why and the test is skipped.
        if (!folder.unusable.empty()) GTEST_SKIP() << folder.unusable;
        const QString file = QString::fromStdString((folder.dir / "a.html").string());
        writeAll(file, "old contents");
        if (c.backupFirst) writeAll(file + "~0", "old backup");
        switch (c.fault) {
        case readOnly:
            // Remounting read-only makes the backup write and the document write fail alike.
            ASSERT_EQ(mount(nullptr, folder.dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
            break;
        case fullBeforeBackup: folder.fill(); break;
        case fullAfterBackup: folder.fill(4096); break;
        }
        form->doc.filename = file.toStdString();
        form->doc.documentTitle = "new contents";
        form->doc.changed = true;
        messages.clear();
        // The save returns false, the document stays marked changed, and exactly one message gives
        // the system's reason.
        EXPECT_FALSE(form->Save1click());
        EXPECT_TRUE(form->doc.changed);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(c.reason)) << messages[0].toStdString();
        EXPECT_EQ(readAll(file), "old contents");
        // The main file keeps its old text and ~0 keeps its old backup. readAll gives "<missing>"
        // for a file that is not there, so the last case leaves no backup behind.
        EXPECT_EQ(readAll(file + "~0"), c.backupFirst ? "old backup" : "<missing>");
        std::vector<std::string> names;
        // The sorted listing must match exactly; .fill is the file made by fill().
        for (const auto& e : std::filesystem::directory_iterator(folder.dir)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.namesAfter);
        // A failed save does not enter the reopen list.
        EXPECT_TRUE(form->mru.isEmpty());
        // The folder is remounted writable again after the read-only case.
        if (c.fault == readOnly) mount(nullptr, folder.dir.c_str(), nullptr, MS_REMOUNT, nullptr);
    }
}

TEST_F(ShellTest, UnreadableCommandLineFileLeavesAnEmptyPage) {
    const QString broken = home.path() + "/broken.html";
    // halfReadable gives a broken copy of the sample, which the reader refuses with "Style TOP
    // undefined".
    writeAll(broken, halfReadable(invoice));
    const QString missing = home.path() + "/missing.html";
    const std::pair<QString, const char*> cases[] = {{broken, "Style TOP undefined"}, {missing, "missing.html"}};
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.toStdString());
        messages.clear();
        auto form = start({path});
        // Each bad file gives one message and an empty one-page document rather than the three
        // pages of a new start. The document is left unchanged and still named by its path.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(reason)) << messages[0].toStdString();
        EXPECT_TRUE(form->doc.divs.empty());
        EXPECT_TRUE(form->doc.zorderList.empty());
        EXPECT_EQ(form->doc.pages, 1);
        EXPECT_FALSE(form->doc.changed);
        EXPECT_EQ(form->windowTitle(), "Folant II - " + path);
    }
}

TEST_F(ShellTest, ReloadRequestOverTheLocalSocket) {
    const QString file = home.path() + "/doc.html";
    const QString other = home.path() + "/other.html";
    writeAll(file, writerBytes(invoice));
    {  // the other version: one column fewer
        TDocument d;
        d.newDocument();
        d.filename = invoice.toStdString();
        readDocument(d, d.filename);
        // Deleted columns are not written, so this version has one column fewer.
        d.divs.back().visibility = visibility_deleted;
        writeAll(other, QByteArray::fromStdString(savetomemory(d)));
    }
    for (const bool unsaved : {false, true}) {
        SCOPED_TRACE(unsaved ? "with unsaved changes" : "without changes");
        writeAll(file, writerBytes(invoice));
        // The file is dated a minute back, two minutes before the date the rewrite gets.
        QProcess::execute("touch", {"-d", "-1 minute", file});
        auto form = start({file});
        const size_t columns = form->doc.divs.size();
        // The unsaved case marks the document changed by hand.
        form->doc.changed = unsaved;
        if (unsaved) answerBox(QMessageBox::No);  // the file watch asks: keep mine
        rewriteByAnotherProgram(other, file);
        QLocalSocket client;
        // The reload request goes to the local socket named in the settings, as one "reload" line.
        client.connectToServer(QSettings(settingsFile(), QSettings::IniFormat).value("automation/handle").toString());
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write("reload\n");
        ASSERT_TRUE(client.waitForBytesWritten(2000));
        client.disconnectFromServer();
        // The 300 ms wait lets the socket and the file watch be handled.
        QTest::qWait(300);
        EXPECT_EQ(form->doc.changed, unsaved);
        // Keeping one's own version leaves every column and the changed mark. Without changes, the
        // other version is loaded, with one column fewer.
        if (unsaved)
            EXPECT_EQ(form->doc.divs.size(), columns);
        else
            EXPECT_EQ(form->doc.divs.size() + 1, columns);
        EXPECT_EQ(form->doc.filename, file.toStdString());
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    }
}

TEST_F(ShellTest, ClosingWithUnsavedChangesAsks) {
    struct Case {
        QMessageBox::StandardButton answer;
        bool closes;
        bool written;
    };
    const Case cases[] = {
        {QMessageBox::Yes, true, true}, {QMessageBox::No, true, false}, {QMessageBox::Cancel, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        const QString file = home.path() + "/a.html";
        // The file is removed each time, so its presence shows whether this case wrote it.
        QFile::remove(file);
        auto form = start();
        form->doc.filename = file.toStdString();
        form->doc.changed = true;
        QString seen;
        answerBox(c.answer, &seen);
        form->close();
        // The question names the file's base name. Yes saves and then closes, No closes without
        // saving, and Cancel keeps the window open.
        EXPECT_EQ(seen, "Folant|The contents of a.html have changed\nSave changes?");
        EXPECT_EQ(form->isVisible(), !c.closes);
        EXPECT_EQ(QFileInfo::exists(file), c.written);
    }
}

TEST_F(ShellTest, ClosingAnUnnamedDocumentWithTheSaveDialogCancelled) {
    auto form = start();
    form->doc.changed = true;
    QString seen;
    answerBox(QMessageBox::Yes, &seen);
    chooseFile({});  // the save dialog comes after the question
    // Exit asks as closing does, and an unnamed document is called "this document" in the
    // question.
    form->Exit1Click();
    EXPECT_EQ(seen, "Folant|The contents of this document have changed\nSave changes?");
    EXPECT_TRUE(form->isVisible());  // nothing was saved, so nothing is closed
}
