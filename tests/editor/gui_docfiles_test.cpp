// Merge, Paste HTML, dropped files and the views: nothing a refused file or a cancelled
// dialog does loses work, each read into the open document is one undo step, and other
// programs are started by name with the file as one argument.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QBuffer>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <filesystem>

#include "UHTMLout.h"
#include "gui_keys_fixture.h"
#include "qwtestproc.h"
#include "ureader.h"
#include "UwebRead_dialog.h"

namespace fs = std::filesystem;

namespace {

const QString invoice = EXAMPLES "/invoice.html";
const QString badges = EXAMPLES "/badges.html";

class DocFilesTest : public ColumnTest {
protected:
    DocFilesTest() { captureMessages = true; }
    qwtest::TScratch scratch;
    QString at(const std::string& name) const { return QString::fromStdString((scratch.dir / name).string()); }

    // A copy of an example in the scratch folder, so that a save never reaches the example.
    QString copyOf(const QString& example) {
        const QString to = at(QFileInfo(example).fileName().toStdString());
        writeAll(to, readAll(example));
        return to;
    }
    size_t columnsIn(const QString& file) {
        TDocument d;
        d.newDocument();
        readDocument(d, file.toStdString());
        return d.divs.size();
    }
    // An executable shell script on a PATH of its own that writes its arguments, one a line, to `log`.
    QString stub(const std::string& name, const QString& log) {
        fs::create_directories(scratch.dir / "bin");
        const QString path = at("bin/" + name);
        writeAll(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log.toUtf8() + ".part'\nmv '" + log.toUtf8() + ".part' '" +
                           log.toUtf8() + "'\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Each command starts its program, a stub here, with the arguments expected.
    using Tstarts = std::tuple<const char*, std::function<void(TForm1&)>, QString>;
    void expectStarts(const std::vector<Tstarts>& commands) {
        const QString log = at("args.log");
        for (const auto& [program, command, expected] : commands) {
            SCOPED_TRACE(program);
            QFile::remove(log);
            stub(program, log);
            command(*form);
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(log); }, 10000));
            EXPECT_EQ(QString::fromUtf8(readAll(log)), expected);
        }
    }
};

TEST_F(DocFilesTest, AFileThatCannotBeReadLeavesTheOpenDocumentAsItWas) {
    const QString broken = at("broken.html");
    writeAll(broken, halfReadable(invoice));
    using Command = std::function<void(TForm1&)>;
    // name, command, shows the file dialog, asks about the changes
    const std::tuple<const char*, Command, bool, bool> commands[] = {
        {"Open", [](TForm1& f) { f.Open1Click(); }, true, true},
        {"Reopen", [](TForm1& f) { f.reopenMenu->actions().first()->trigger(); }, false, true},
        {"Merge", [](TForm1& f) { f.Merge1Click(); }, true, false},
    };
    type("my work");
    form->doc.filename = copyOf(invoice).toStdString();
    const size_t columns = form->doc.divs.size();
    const size_t steps = form->history.size();
    for (const auto& [name, command, dialog, asks] : commands) {
        SCOPED_TRACE(name);
        messages.clear();
        form->mru = {broken};
        form->rebuildReopenMenu();
        if (dialog) chooseFile(broken);
        if (asks) answerBox(QMessageBox::No);  // discard the changes: still nothing is lost when the read fails
        command(*form);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains("Style TOP undefined")) << messages[0].toStdString();
        EXPECT_EQ(form->doc.divs.size(), columns);
        EXPECT_EQ(text(), "my work");
        EXPECT_EQ(form->doc.filename, at("invoice.html").toStdString());
        EXPECT_TRUE(form->doc.changed);
        EXPECT_EQ(form->history.size(), steps);
        EXPECT_EQ(form->doc.pages, 3);
    }
}

// Merge keeps the open columns, also those on pages the merged file does not have, and
// names the document after the merged file; undo takes out exactly what it added.
TEST_F(DocFilesTest, MergeKeepsTheOpenColumnsAsOneUndoStep) {
    newColumn(100, 2 * form->doc.pageStride() + 100);
    type("page three");
    const QString merged = copyOf(badges);
    const size_t before = form->doc.divs.size(), added = columnsIn(merged);
    chooseFile(merged);
    form->runCommand(*std::find_if(commandTable().begin(), commandTable().end(),
                                   [](const Tcommand& c) { return c.caption && QString(c.caption) == "&Merge ..."; }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(form->doc.divs.size(), before + added);
    EXPECT_EQ(form->doc.filename, merged.toStdString());
    EXPECT_EQ(form->windowTitle(), "*Folant II - " + merged);
    EXPECT_EQ(form->doc.pages, 3);

    form->undoHistory(false);
    EXPECT_EQ(form->doc.divs.size(), before);
    EXPECT_EQ(form->doc.filename, "");
    form->undoHistory(true);
    EXPECT_EQ(form->doc.divs.size(), before + added);

    ASSERT_TRUE(form->Save1click());
    EXPECT_EQ(columnsIn(merged), before + added);
    EXPECT_NE(readAll(merged).indexOf(">page three</span>"), -1);
}

// A merge that brings a second column with an ID says so; the document is not saved
// with the ID twice.
TEST_F(DocFilesTest, MergedIdsThatClashAreReportedAndNotWritten) {
    QByteArray text = readAll(invoice);
    text.replace("id=\"PAGE1COLUMN1\"", "id=\"_head_logo\"");
    const QString file = at("ids.html");
    writeAll(file, text);
    for (int k = 0; k < 2; ++k) {
        chooseFile(file);
        form->Merge1Click();
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Folant: ?ID head_logo is used by PAGE1COLUMN"));
    const QByteArray onDisk = readAll(file);
    EXPECT_FALSE(form->Save1click());
    EXPECT_EQ(readAll(file), onDisk);
    EXPECT_TRUE(form->doc.changed);
}

// Shift+Ctrl+V: a document of ours (its mark is the header comment) is merged into the
// open one as one step; HTML without the mark pastes as text.
TEST_F(DocFilesTest, PasteHtmlWithAndWithoutTheMakersMark) {
    const QByteArray ours = readAll(badges);
    QByteArray foreign = ours;
    foreign.replace("<!-- Quenwick Technology HTML5/CSS3 Folant -->", "");
    const size_t added = columnsIn(badges);
    const std::tuple<const char*, QByteArray, size_t, QString> cases[] = {
        {"ours", ours, added, ""},
        {"foreign", foreign, 0, "plain"},
    };
    for (const auto& [name, html, columns, typed] : cases) {
        SCOPED_TRACE(name);
        const size_t before = form->doc.divs.size();
        form->doc.focusedDiv = 0;
        auto* m = new QMimeData;
        m->setHtml(QString::fromUtf8(html));
        m->setText("plain");
        QApplication::clipboard()->setMimeData(m);
        const size_t steps = form->history.size();
        key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(form->doc.divs.size(), before + columns);
        EXPECT_EQ(textOf(form->doc.divs[0]), typed);
        EXPECT_EQ(form->history.size(), steps + 1);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Dropped files: a text file's lines, each ending a paragraph, in a new column at the drop
// point; a picture as an image column as wide as the picture at 96 dpi.
TEST_F(DocFilesTest, DroppedTextAndPictureFiles) {
    const QString lines = at("two lines.txt"), picture = at("logo.png");
    writeAll(lines, "first line\r\nsecond\n");
    QImage(192, 48, QImage::Format_RGB32).save(picture);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(lines), QUrl::fromLocalFile(picture)});
    const QPoint drop = form->area->mapTo(form.get(), QPoint(200, 150));
    QDragEnterEvent enter(drop, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent event(drop, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    form->doc.changed = false;
    const size_t before = form->doc.divs.size();
    QApplication::sendEvent(form.get(), &event);
    delete data;
    ASSERT_EQ(form->doc.divs.size(), before + 2) << messages.join('\n').toStdString();
    const TDIV& text = form->doc.divs[before];
    EXPECT_EQ(textOf(text), QString("first line\n\u200Bsecond\n\u200B"));
    EXPECT_EQ(text.grip.left, 200);
    const TDIV& image = form->doc.divs[before + 1];
    EXPECT_EQ(image.url, picture.toStdString());
    EXPECT_DOUBLE_EQ(convertDimension(image.width, ut_inch), 2.0);
    EXPECT_TRUE(form->doc.changed);
    form->undoHistory(false);
    EXPECT_EQ(form->doc.divs.size(), before + 1);
}

// The views start their programs by name with the file as one argument, never through a
// shell; a program that is not installed is said.
TEST_F(DocFilesTest, ViewsStartTheirProgramsWithTheFileAsOneArgument) {
    const QString file = at("my doc; $(x).html");
    form->doc.filename = file.toStdString();
    form->doc.changed = false;
    const QByteArray path = qgetenv("PATH");
    const std::vector<Tstarts> views = {
        {"nodeview", [](TForm1& f) { f.ree1Click(); }, file + "\n"},
        {"lumetra", [](TForm1& f) { f.Lumetra1Click(); }, file + "\n/reload\n"},
        {"xdg-open", [](TForm1& f) { f.browser1Click(); }, QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + "\n"},
        {"editor", [](TForm1& f) { f.Notepad1Click(); }, "--flag\n" + file + "\n"},
    };
    qputenv("PATH", at("bin").toLocal8Bit() + ":" + path);
    qputenv("EDITOR", (at("bin/editor") + " --flag").toLocal8Bit());
    qunsetenv("VISUAL");
    expectStarts(views);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    qputenv("PATH", at("none").toLocal8Bit());
    form->ree1Click();
    form->viewerPid = 0;
    form->Lumetra1Click();
    qputenv("PATH", path);
    EXPECT_EQ(messages, QStringList({"Folant: ?nodeview is not installed: the XML view needs it",
                                     "Folant: ?lumetra is not installed: the viewer cannot show the document"}));
}

// A web server in the test: /pic.png is a 192 x 96 picture, anything else 404.
class TpictureServer {
public:
    TpictureServer() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [s] {
                const QByteArray path = s->readAll().split(' ').value(1);
                QByteArray png;
                QBuffer b(&png);
                b.open(QIODevice::WriteOnly);
                QImage(192, 96, QImage::Format_RGB32).save(&b, "PNG");
                s->write(path == "/pic.png" ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                                  QByteArray::number(png.size()) + "\r\nConnection: close\r\n\r\n" + png
                                            : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                s->disconnectFromHost();
            });
        });
    }
    QString url(const char* path) const { return QString("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path); }

private:
    QTcpServer server;
};

// Create, Image from the web: the picture fetched makes an image column that keeps its
// address; an answer other than 200 shows the web reader's window and makes nothing.
TEST_F(DocFilesTest, PicturesByWebAddress) {
    qputenv("QUENWICK_WEB_TIMEOUT", "10");
    TpictureServer server;
    const size_t before = form->doc.divs.size();
    whenModal<QInputDialog>([&](QInputDialog* d) {
        d->setTextValue(server.url("/pic.png"));
        d->accept();
    });
    form->webImageClick();
    ASSERT_EQ(form->doc.divs.size(), before + 1) << messages.join('\n').toStdString();
    const TDIV& image = form->doc.divs.back();
    EXPECT_EQ(QString::fromStdString(image.url), server.url("/pic.png"));
    EXPECT_DOUBLE_EQ(convertDimension(image.width, ut_inch), 2.0);
    EXPECT_NE(savetomemory(form->doc).find("src=\"" + server.url("/pic.png").toStdString() + "\""), std::string::npos);

    QString caption, shown;
    whenModal<QDialog>([&](QDialog* d) {
        caption = d->windowTitle();
        shown = dynamic_cast<TWebDialog*>(d)->Memo1->toPlainText();
        d->reject();
    });
    EXPECT_FALSE(form->addImageColumn(server.url("/gone.png")));
    EXPECT_EQ(caption, "Error 404");
    EXPECT_TRUE(shown.startsWith(server.url("/gone.png") + "\n")) << shown.toStdString();
    EXPECT_EQ(form->doc.divs.size(), before + 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    qunsetenv("QUENWICK_WEB_TIMEOUT");
}

// Keyboard starts tapboard with the window's handle; Web help opens its address in the
// browser; About says what this is.
TEST_F(DocFilesTest, KeyboardWebHelpAndAbout) {
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", at("bin").toLocal8Bit() + ":" + path);
    expectStarts({
        {"tapboard", [](TForm1& f) { f.kEYBOARD1Click(); }, QString::number(form->winId()) + "\n"},
        {"xdg-open", [](TForm1& f) { f.Webhelp1Click(); }, "https://www.quenwick.com/folant/help\n"},
    });
    QFile::remove(at("bin/tapboard"));
    form->kEYBOARD1Click();
    qputenv("PATH", path);
    form->About1Click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "Folant: ?tapboard is not installed: the on-screen keyboard needs it");
    EXPECT_TRUE(messages[1].startsWith("About Folant: Folant II")) << messages[1].toStdString();
}

}  // namespace
