// Files and saving in the window: nothing on disk changes unasked, and nothing the
// user did is lost by a cancelled dialog, a refused file or a full disk.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <filesystem>

#include "UHTMLout.h"
#include "gui_fixture.h"
#include "uruntime.h"
#include "qwfullfs.h"
#include "qwtestproc.h"
#include "ureader.h"

namespace fs = std::filesystem;

namespace {

const QString invoice = EXAMPLES "/invoice.html";

// What the writer makes of a file, read as the editor reads it.
QByteArray writerBytes(const std::string& path, const std::string& title = {}) {
    TDocument doc;
    doc.newDocument();
    doc.filename = path;
    readDocument(doc, doc.filename);
    if (!title.empty()) doc.documentTitle = title;
    return QByteArray::fromStdString(savetomemory(doc));
}

std::string bytesOf(const std::string& path) { return qwtest::readFile(path); }

bool isDocument(const std::string& bytes) { return bytes.find("<!DOCTYPE html>\r\n<!-- Quenwick") != std::string::npos; }

bool titled(const std::string& bytes, const std::string& title) {
    return bytes.find("<title>\r\n" + title + "\r\n") != std::string::npos;
}

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

class FilesTest : public GuiTest {
protected:
    FilesTest() { captureMessages = true; }
    qwtest::TScratch scratch;
    std::string at(const std::string& name) const { return (scratch.dir / name).string(); }
    QString qat(const std::string& name) const { return shownName(at(name)); }
};

// A page size of zero or below: the window opens the document with A4 and says so
// with the place of the size; the headless commands refuse the file.
TEST_F(FilesTest, APageSizeBelowZeroOpensAsA4AndSaysSo) {
    QByteArray text = readAll(invoice);
    const qsizetype width = text.indexOf("width:8.267in;");
    ASSERT_GT(width, 0);
    text.replace(width, qsizetype(std::string("width:8.267in;").size()), "width:-5in;");
    const std::string file = at("negative.html");
    put(file, text.toStdString());
    auto form = start({shownName(file)});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Page size -5.000in 11.690in is not above zero at Line: ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("opened with A4")) << messages[0].toStdString();
    EXPECT_EQ(dimensionToText(form->doc.paper.width), "8.267in");
    EXPECT_EQ(dimensionToText(form->doc.paper.height), "11.690in");
    EXPECT_GT(form->doc.divs.size(), 1u);
}

// A file the reader refused is never saved over: Save asks for a name, and a cancelled
// dialog writes nothing. A missing file is a new document and is saved under its name.
TEST_F(FilesTest, ARefusedFileIsNeverSavedOverIt) {
    const std::string broken = at("broken.html");
    put(broken, "<html>not a document of ours</html>");
    auto form = start({shownName(broken)});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(form->windowTitle(), "Folant II - " + shownName(broken));
    form->doc.changed = true;
    chooseFile({});
    EXPECT_FALSE(form->Save1click());
    EXPECT_EQ(bytesOf(broken), "<html>not a document of ours</html>");
    EXPECT_TRUE(form->doc.changed);
    chooseFile(qat("elsewhere.html"));
    ASSERT_TRUE(form->Save1click());
    EXPECT_EQ(bytesOf(broken), "<html>not a document of ours</html>");
    EXPECT_EQ(form->doc.filename, at("elsewhere.html"));
    EXPECT_TRUE(isDocument(bytesOf(at("elsewhere.html"))));

    const std::string fresh = at("new.html");
    auto second = start({shownName(fresh)});
    second->doc.changed = true;
    ASSERT_TRUE(second->Save1click());  // no dialog: the name is free
    EXPECT_TRUE(isDocument(bytesOf(fresh)));
}

// A web picture that cannot be fetched is the placeholder of a missing file; the
// document opens, and Save keeps the picture's address.
TEST_F(FilesTest, AnUnreachableWebPictureGetsThePlaceholder) {
    QByteArray text = readAll(invoice);
    const qsizetype column = text.indexOf("class=\"COLUMN\"");
    ASSERT_GT(column, 0);
    const qsizetype open = text.lastIndexOf("<div", column);
    const QByteArray picture = "<div class=\"IMAGE\" style=\"top: 0.5in; left: 0.5in; width: 1in\">"
                               "<img src=\"http://127.0.0.1:1/logo.png\" class=\"IMAGE\" alt=\"logo\"/></div>\r\n";
    text.insert(open, picture);
    const std::string file = at("web.html");
    put(file, text.toStdString());
    auto form = start({shownName(file)});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("http://127.0.0.1:1/logo.png")) << messages[0].toStdString();
    const auto image = std::find_if(form->doc.divs.begin(), form->doc.divs.end(),
                                    [](const TDIV& d) { return d.url.find("logo.png") != std::string::npos; });
    ASSERT_NE(image, form->doc.divs.end());
    EXPECT_EQ(image->url, "(Not found) http://127.0.0.1:1/logo.png");
    EXPECT_EQ(image->xbmp.size(), QSize(16, 16));
    EXPECT_GT(form->doc.divs.size(), 1u);
    form->doc.changed = true;
    ASSERT_TRUE(form->Save1click());
    EXPECT_NE(bytesOf(file).find("src=\"http://127.0.0.1:1/logo.png\""), std::string::npos);
}

// Open shows the dialog first: cancelling it, or the save question after it, changes nothing.
TEST_F(FilesTest, OpenChoosesTheFileFirst) {
    auto form = start({invoice});
    const size_t columns = form->doc.divs.size();
    ASSERT_GT(columns, 0u);
    form->doc.changed = true;
    chooseFile({});
    form->Open1Click();
    EXPECT_EQ(form->doc.divs.size(), columns);
    EXPECT_TRUE(form->doc.changed);
    EXPECT_EQ(form->windowTitle(), "Folant II - " + invoice);

    const std::string other = at("other.html");
    put(other, writerBytes(invoice.toStdString()).toStdString());
    chooseFile(shownName(other));
    QString seen;
    answerBox(QMessageBox::Cancel, &seen);
    form->Open1Click();
    EXPECT_TRUE(seen.contains("Save changes?"));
    EXPECT_EQ(form->doc.divs.size(), columns);
    EXPECT_TRUE(form->doc.changed);
    EXPECT_EQ(form->windowTitle(), "Folant II - " + invoice);
}

// Only FILE~0 … FILE~3 are backups: opened, they make FILE the target of the next save. A
// "~" elsewhere in a name is part of the document's own name.
TEST_F(FilesTest, OnlyBackupNamesSaveToTheirMainFile) {
    const struct {
        const char* opened;
        const char* savedTo;
    } cases[] = {{"notes~v2.html", "notes~v2.html"}, {"~draft.html", "~draft.html"}, {"a.html~7", "a.html~7"},
                 {"a.html~2", "a.html"}, {"b~1.html~0", "b~1.html"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        qwtest::TScratch folder;
        const std::string opened = (folder.dir / c.opened).string(), target = (folder.dir / c.savedTo).string();
        put(opened, writerBytes(invoice.toStdString(), "opened").toStdString());
        auto form = start({invoice});
        chooseFile(shownName(opened));
        form->Open1Click();
        EXPECT_EQ(form->doc.filename, target);
        form->doc.documentTitle = "saved";
        form->doc.changed = true;
        ASSERT_TRUE(form->Save1click());
        EXPECT_TRUE(titled(bytesOf(target), "saved"));
        // Nothing else is written: only the document, and its backup when it was there before.
        std::vector<std::string> expected = {c.opened, c.savedTo};
        if (opened == target) expected.back() = std::string(c.savedTo) + "~0";
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesIn(folder.dir), expected);
    }
}

// New after "No" to the save question gives an unchanged empty document: a later New, Open
// or Exit asks nothing.
TEST_F(FilesTest, ANewDocumentIsUnchanged) {
    auto form = start({invoice});
    form->doc.changed = true;
    QString seen;
    answerBox(QMessageBox::No, &seen);
    form->New1Click();
    EXPECT_TRUE(seen.contains("Save changes?")) << seen.toStdString();
    EXPECT_FALSE(form->doc.changed);
    EXPECT_FALSE(form->isWindowModified());
    seen.clear();
    answerBox(QMessageBox::Cancel, &seen);
    form->New1Click();
    EXPECT_TRUE(seen.isEmpty()) << seen.toStdString();
}

// Recent files (saved ones) are told apart as the file system tells them: two names that
// differ in case are two files.
TEST_F(FilesTest, RecentFilesKeepNamesThatDifferInCase) {
    const std::string lower = at("notes.html"), upper = at("Notes.html");
    put(lower, writerBytes(invoice.toStdString(), "lower").toStdString());
    put(upper, writerBytes(invoice.toStdString(), "upper").toStdString());
    auto form = start({shownName(lower)});
    ASSERT_TRUE(form->Save1click());
    chooseFile(shownName(upper));
    form->Open1Click();
    ASSERT_TRUE(form->Save1click());
    EXPECT_TRUE(form->mru.contains(shownName(lower))) << form->mru.join("|").toStdString();
    EXPECT_TRUE(form->mru.contains(shownName(upper))) << form->mru.join("|").toStdString();
}

// The save question answered Yes, then the save dialog cancelled: nothing is closed or emptied.
TEST_F(FilesTest, YesThenACancelledSaveDialogKeepsTheWork) {
    using Action = std::function<void(TForm1&)>;
    const std::pair<const char*, Action> actions[] = {
        {"close", [](TForm1& f) { f.close(); }},
        {"exit", [](TForm1& f) { f.Exit1Click(); }},
        {"new", [](TForm1& f) { f.New1Click(); }},
    };
    for (const auto& [name, act] : actions) {
        SCOPED_TRACE(name);
        auto form = start({invoice});
        const size_t columns = form->doc.divs.size();
        form->doc.filename.clear();
        form->doc.changed = true;
        answerBox(QMessageBox::Yes);
        chooseFile({});
        act(*form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->doc.divs.size(), columns);
        EXPECT_TRUE(form->doc.changed);
    }
}

// A question ended unanswered (SIGTERM ends the event loops while it is open) is no Yes:
// nothing is saved, no backup is made.
TEST_F(FilesTest, AnUnansweredSaveQuestionSavesNothing) {
    const std::string file = at("doc.html");
    put(file, writerBytes(invoice.toStdString(), "on disk").toStdString());
    auto form = start({shownName(file)});
    form->doc.documentTitle = "unsaved";
    form->doc.changed = true;
    whenModal<QMessageBox>([](QMessageBox*) { QCoreApplication::exit(0); });
    EXPECT_FALSE(form->FormCloseQuery());
    EXPECT_TRUE(titled(bytesOf(file), "on disk"));
    EXPECT_FALSE(fs::exists(file + "~0"));
}

// Backup names are entries of their own: a link planted there is replaced, never written through.
TEST_F(FilesTest, SaveNeverFollowsALinkAtABackupName) {
    const std::string file = at("a.html"), secret = at("secret");
    put(secret, "root only");
    chmod(secret.c_str(), 0600);
    put(file, "current");
    for (int i = 1; i < 4; ++i) put(file + "~" + std::to_string(i), "backup " + std::to_string(i));
    fs::create_symlink(secret, file + "~0");
    auto form = start();
    form->doc.filename = file;
    ASSERT_TRUE(form->Save1click()) << messages.join("\n").toStdString();
    EXPECT_EQ(bytesOf(secret), "root only");
    EXPECT_FALSE(fs::is_symlink(file + "~0"));
    EXPECT_EQ(bytesOf(file + "~0"), "current");
    EXPECT_FALSE(fs::exists(file + "~1"));

    // A dangling link holds its slot too: the ring goes on past it.
    fs::remove(file + "~2");
    fs::create_symlink(at("nowhere"), file + "~1");
    ASSERT_TRUE(form->Save1click());
    EXPECT_FALSE(fs::exists(at("nowhere")));
    EXPECT_FALSE(fs::is_symlink(file + "~2"));
    EXPECT_TRUE(fs::is_symlink(file + "~1"));
    EXPECT_TRUE(isDocument(bytesOf(file + "~2")));
    EXPECT_FALSE(fs::exists(file + "~3"));
}

// A backup has the mode and owner of the file it copies.
TEST_F(FilesTest, BackupsKeepModeAndOwner) {
    const std::string file = at("private.html");
    put(file, "private");
    chmod(file.c_str(), 0600);
    const bool root = geteuid() == 0;
    if (root) ASSERT_EQ(chown(file.c_str(), 4321, 4322), 0);
    auto form = start();
    form->doc.filename = file;
    ASSERT_TRUE(form->Save1click()) << messages.join("\n").toStdString();
    struct stat st {};
    ASSERT_EQ(lstat((file + "~0").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
    }
    EXPECT_EQ(bytesOf(file + "~0"), "private");
}

// Saves that fail on a full disk change nothing, however often they are tried.
TEST_F(FilesTest, FailedSavesKeepEveryBackup) {
    qwtest::TFullFolder folder;
    if (!folder.unusable.empty()) GTEST_SKIP() << folder.unusable;
    const std::string file = (folder.dir / "a.html").string();
    put(file, "version 4");
    for (int i = 0; i < 3; ++i) put(file + "~" + std::to_string(i), "version " + std::to_string(i + 1));
    folder.fill(1024);
    auto form = start({invoice});
    form->doc.filename = file;
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        form->doc.changed = true;
        messages.clear();
        EXPECT_FALSE(form->Save1click());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains("No space left on device")) << messages[0].toStdString();
        EXPECT_TRUE(form->doc.changed);
    }
    EXPECT_EQ(bytesOf(file), "version 4");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bytesOf(file + "~" + std::to_string(i)), "version " + std::to_string(i + 1));
    EXPECT_EQ(namesIn(folder.dir), (std::vector<std::string>{".fill", "a.html", "a.html~0", "a.html~1", "a.html~2"}));
}

// A name that is not UTF-8 is kept as the system's bytes: opened, saved, backed up under it.
TEST_F(FilesTest, FileNamesThatAreNotUtf8) {
    const std::string file = at("caf\xe9-\xff.html");
    put(file, writerBytes(invoice.toStdString(), "latin").toStdString());
    auto form = start();
    form->loadAs(file, file);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_FALSE(form->doc.divs.empty());
    EXPECT_EQ(form->doc.documentTitle, "latin");
    form->doc.documentTitle = "saved";
    ASSERT_TRUE(form->Save1click()) << messages.join("\n").toStdString();
    EXPECT_TRUE(titled(bytesOf(file), "saved"));
    EXPECT_TRUE(titled(bytesOf(file + "~0"), "latin"));
    EXPECT_EQ(namesIn(scratch.dir), (std::vector<std::string>{file.substr(file.rfind('/') + 1),
                                                              file.substr(file.rfind('/') + 1) + "~0"}));
}

// The file watch is always on: an outside change reloads a document without changes and
// asks (reload or keep mine) when there are changes; Save asks before overwriting a
// version it has not seen.
TEST_F(FilesTest, ChangesOnDiskAreNeverOverwrittenUnasked) {
    const std::string file = at("doc.html");
    put(file, writerBytes(invoice.toStdString(), "first").toStdString());
    const std::string second = writerBytes(invoice.toStdString(), "second").toStdString();
    const std::string third = writerBytes(invoice.toStdString(), "third").toStdString();
    auto form = start({shownName(file)});
    ASSERT_EQ(form->doc.documentTitle, "first");

    put(file, second);  // no Source view was asked for
    QTest::qWait(300);
    EXPECT_EQ(form->doc.documentTitle, "second");
    EXPECT_FALSE(form->doc.changed);

    struct Case {
        QMessageBox::StandardButton answer;
        const char* title;
        bool changed;
    };
    for (const Case& c : {Case{QMessageBox::No, "mine", true}, Case{QMessageBox::Yes, "first", false}}) {
        SCOPED_TRACE(c.title);
        form->doc.documentTitle = "mine";
        form->doc.changed = true;
        QString seen;
        answerBox(c.answer, &seen);
        put(file, writerBytes(invoice.toStdString(), "first").toStdString());
        QTest::qWait(300);
        EXPECT_TRUE(seen.contains("changed on disk")) << seen.toStdString();
        EXPECT_EQ(form->doc.documentTitle, c.title);
        EXPECT_EQ(form->doc.changed, c.changed);
    }

    // Kept mine, then saved: the version the user was told of is overwritten without a new question.
    form->doc.documentTitle = "mine";
    form->doc.changed = true;
    answerBox(QMessageBox::No);  // the question that comes: keep mine
    put(file, second);
    QTest::qWait(300);
    // Changed again behind the watch's back (no events run before Save).
    std::ofstream(file, std::ios::binary | std::ios::trunc) << third;
    QString seen;
    answerBox(QMessageBox::No, &seen);
    EXPECT_FALSE(form->Save1click());
    EXPECT_TRUE(seen.contains("has been changed on disk since it was read")) << seen.toStdString();
    EXPECT_EQ(bytesOf(file), third);
    EXPECT_TRUE(form->doc.changed);
    answerBox(QMessageBox::Yes);
    ASSERT_TRUE(form->Save1click());
    EXPECT_TRUE(titled(bytesOf(file), "mine"));
    EXPECT_EQ(bytesOf(file + "~0"), third);
    // Our own save is no outside change.
    form->doc.documentTitle = "marker";
    QTest::qWait(300);
    EXPECT_EQ(form->doc.documentTitle, "marker");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// A second `folant FILE` on a file open in a window raises that window and ends.
TEST_F(FilesTest, ASecondStartOnAnOpenFileRaisesItsWindow) {
    const std::string file = at("doc.html");
    put(file, writerBytes(invoice.toStdString()).toStdString());
    auto form = start({shownName(file)});
    ASSERT_FALSE(form->doc.divs.empty());
    QProcess second;
    second.setWorkingDirectory(shownName(scratch.dir.string()));
    second.start(FOLANT, {"doc.html"});
    for (int waited = 0; waited < 20000 && second.state() != QProcess::NotRunning; waited += 20) QTest::qWait(20);
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished(5000);
        FAIL() << "the second folant opened a window of its own";
    }
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("open in another window"));
}

// A change on disk while a question is open waits for its answer: no question over a question.
TEST_F(FilesTest, AChangeOnDiskWaitsForTheOpenQuestion) {
    const std::string file = at("doc.html");
    put(file, writerBytes(invoice.toStdString(), "first").toStdString());
    auto form = start({shownName(file)});
    form->doc.changed = true;
    bool nested = true;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        put(file, writerBytes(invoice.toStdString(), "second").toStdString());
        QTest::qWait(500);
        nested = QApplication::activeModalWidget() != box;
        box->button(QMessageBox::Cancel)->click();
    });
    form->close();
    EXPECT_FALSE(nested);
    EXPECT_TRUE(form->isVisible());
    QString seen;
    answerBox(QMessageBox::No, &seen);
    QTest::qWait(700);
    EXPECT_TRUE(seen.contains("changed on disk by another program")) << seen.toStdString();
    EXPECT_TRUE(form->doc.changed);
    EXPECT_EQ(form->doc.documentTitle, "first");
}

// `folant NAME` with a name that is not UTF-8 opens that very file: a second start on the
// same bytes finds it open in the first window.
TEST_F(FilesTest, TheCommandLineKeepsNamesAsBytes) {
    const std::string file = at("r\xe9sum\xe9.html");
    put(file, writerBytes(invoice.toStdString()).toStdString());
    qwtest::TProc first(FOLANT, {file}, scratch.dir, "first");
    // Its handle published: it answers once its event loop runs.
    const std::string handle = privateFolder() + "/folant-" + std::to_string(first.pid);
    const std::string ini = (settingsFile()).toStdString();
    ASSERT_TRUE(qwtest::eventually([&] { return bytesOf(ini).find(handle) != std::string::npos; }, 20000));
    qwtest::TProc second(FOLANT, {file}, scratch.dir, "second");
    const int code = qwtest::waitExit(second.pid, 15000);
    const std::string said = second.err();
    const bool raised = code == 0 && said.find("open in another window") != std::string::npos;
    kill(first.pid, SIGTERM);
    EXPECT_EQ(qwtest::waitExit(first.pid, 10000), 0);
    EXPECT_TRUE(raised) << said;
    EXPECT_EQ(first.err().find("does not exist"), std::string::npos) << first.err();
}

// A handle that cannot be published (the private folder is open to others) is said, and the
// window still opens the file.
TEST_F(FilesTest, AHandleThatCannotBePublishedIsSaid) {
    const std::string file = at("plain.html");
    put(file, writerBytes(invoice.toStdString()).toStdString());
    const std::string runtime = at("run");
    std::filesystem::create_directories(runtime + "/quenwick");
    chmod(runtime.c_str(), 0700);
    chmod((runtime + "/quenwick").c_str(), 0755);
    const char* was = getenv("XDG_RUNTIME_DIR");
    const std::string saved = was ? was : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    qwtest::TProc window(FOLANT, {file}, scratch.dir, "window");
    was ? setenv("XDG_RUNTIME_DIR", saved.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    const bool said = qwtest::eventually([&] { return window.err().find("handle cannot be published") != std::string::npos; }, 20000);
    kill(window.pid, SIGTERM);
    EXPECT_EQ(qwtest::waitExit(window.pid, 10000), 0);
    EXPECT_TRUE(said) << window.err();
    EXPECT_NE(window.err().find(runtime + "/quenwick is not a private folder"), std::string::npos) << window.err();
}

// A document opened through a link stays a link: its file is replaced, made when the link dangles.
TEST_F(FilesTest, ADocumentThatIsALinkStaysALink) {
    const std::string link = at("doc.html"), target = at("real.html");
    fs::create_symlink("real.html", link);
    auto form = start();
    form->doc.filename = link;
    for (const char* title : {"made", "replaced"}) {
        SCOPED_TRACE(title);
        form->doc.documentTitle = title;
        ASSERT_TRUE(form->Save1click()) << messages.join("\n").toStdString();
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(titled(bytesOf(target), title));
    }
    EXPECT_TRUE(titled(bytesOf(link + "~0"), "made"));
    EXPECT_FALSE(fs::exists(link + "~1"));
}
