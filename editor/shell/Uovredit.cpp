/*
 * Builds the overlay dialog: a file name with a browse button and a page number starting at 1,
 * both read by the caller after OK. makeOverlay runs the lumetra viewer to render one PDF page to
 * a PNG. It turns each way the run can fail into a message, and an empty result means the picture
 * exists.
 */
#include "Uovredit.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "udialogrow.h"

TovrEdit::TovrEdit(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Setup page background overlay");
    auto* group = new QGroupBox("Filename", this);
    fileEdit = new QLineEdit(group);
    browseButton = new QPushButton("...", group);
    auto* fileRow = new QHBoxLayout(group);
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(browseButton);
    pageEdit = new QLineEdit("1", this);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(new QLabel("Page Number", this));
    pageRow->addWidget(pageEdit);
    pageRow->addStretch();
    const TokCancel buttons = okCancelRow(*this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(pageRow);
    layout->addLayout(buttons.row);
    connect(browseButton, &QPushButton::clicked, this, [this] { browseClick(); });
    resize(633, 158);
}

void TovrEdit::browseClick() {
    QFileDialog dialog(this, "Background overlay");
    // The Qt file dialog is used rather than the platform's, and only an existing file may be
    // picked.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"PDF files (*.pdf)", "Image files (*.png)"});
    if (!fileEdit->text().isEmpty()) dialog.selectFile(fileEdit->text());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        fileEdit->setText(dialog.selectedFiles().first());
}

QString lumetraProgram() {
    // The program's own folder is searched first, so a copy beside folant wins over one on PATH.
    const QString beside = QStandardPaths::findExecutable("lumetra", {QCoreApplication::applicationDirPath()});
    return beside.isEmpty() ? QStandardPaths::findExecutable("lumetra") : beside;
}

// Rounds of waiting for the viewer, each up to this long: about 30 s in all.
constexpr int waitRounds = 120, waitMs = 250;

QString makeOverlay(const QString& pdf, int page, const QString& png) {
    const QString program = lumetraProgram();
    if (program.isEmpty()) return "lumetra was not found beside folant or on PATH";
    QProcess viewer;
    viewer.setProgram(program);
    // Each argument is its own list entry; the PNG is drawn at 96 dots per inch.
    viewer.setArguments({pdf, "/PNG", "/RES", "96", "/page", QString::number(page), "/run", "n", "/to", png, "/x"});
    // Standard input is the null device, so lumetra cannot wait for input.
    viewer.setStandardInputFile(QProcess::nullDevice());
    viewer.start();
    if (!viewer.waitForStarted(10000)) return program + ": " + viewer.errorString();
    // Each round handles pending events and then waits up to 250 ms; the loop ends early once
    // lumetra exits.
    for (int round = 0; round < waitRounds && viewer.state() != QProcess::NotRunning; ++round) {
        QCoreApplication::processEvents();
        viewer.waitForFinished(waitMs);
    }
    // If lumetra is still running after 120 rounds, it is killed and given 2 s to end; the message
    // reads 120 * 250 / 1000 = 30 s.
    if (viewer.state() != QProcess::NotRunning) {
        viewer.kill();
        viewer.waitForFinished(2000);
        return "lumetra did not finish within " + QString::number(waitRounds * waitMs / 1000) + " s";
    }
    // Failures are checked in order: a crash, then a nonzero exit code (with the standard error
    // text preferred when there is some), then a missing PNG.
    const QString said = QString::fromLocal8Bit(viewer.readAllStandardError()).trimmed();
    if (viewer.exitStatus() != QProcess::NormalExit) return "lumetra ended abnormally" + (said.isEmpty() ? "" : ": " + said);
    if (viewer.exitCode() != 0)
        return said.isEmpty() ? "lumetra ended with exit code " + QString::number(viewer.exitCode()) : said;
    if (!QFileInfo(png).isFile()) return "lumetra wrote no picture " + png;
    return {};
}
