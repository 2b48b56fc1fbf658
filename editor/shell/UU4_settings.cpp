// Start-up, the settings file, the reload request and the save-changes question.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include "UU4.h"
#include "ureader.h"

std::unique_ptr<QSettings> TForm1::settings() const {
    return std::make_unique<QSettings>(inifileDir, QSettings::IniFormat);
}

void TForm1::FormCreate(const QStringList& args) {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/quenwick/folant";
    QDir().mkpath(folder);
    inifileDir = folder + "/folant.ini";
    doc.overlays.clear();
    for (int i = 1; i <= 3; ++i) doc.overlays.emplace_back(i);
    doc.pages = 3;
    if (QScreen* s = screen()) view.screenDPI = std::max(1, int(std::lround(s->logicalDotsPerInchY())));
    view.gridStep = view.screenDPI / 4;
    FormResize();
    syncHandles();
    if (!args.isEmpty() && !args[0].isEmpty()) {
        doc.filename = args[0].toStdString();
        launcher->start();
    }
}

void TForm1::launcherTimer() {
    launcher->stop();
    doc.filename = QFileInfo(QString::fromStdString(doc.filename)).absoluteFilePath().toStdString();
    setCaption();
    loadFile(doc.filename);
    doc.changed = false;
}

void TForm1::loadFile(const std::string& path, const std::string* stream) {
    const int result = readDocument(doc, path, stream);
    doc.pages = result - 1 < 1 ? 1 : result - 1;
    doc.validateIDs();
    layouts.clear();
    placeHandles(doc);
    FormResize();
    repaint();
}

void TForm1::wmUser() {}

void TForm1::FormResize() {
    if (!Vscroll || !area) return;
    const double inchesHigh = convertDimension(doc.paper.height, ut_inch);
    const int total = int(std::lround((inchesHigh * view.screenDPI + 20) * doc.pages + 20));
    Vscroll->setPageStep(std::max(1, area->height()));
    Vscroll->setRange(0, std::max(0, total - area->height()));
    const int w = doc.dimToPixels(doc.paper.width) + 20;
    const int room = area->width();
    Hscroll->setValue(0);
    Panel1->setVisible(w >= room);
    Hscroll->setRange(0, std::max(0, w - room));
    Hscroll->setPageStep(std::max(1, room));
}

void TForm1::updatePanel(int i) {
    if (i < 0 || size_t(i) >= doc.divs.size()) return;
    panels[1]->setText(QString::fromStdString(doc.divs[size_t(i)].identification));
}

bool TForm1::FormCloseQuery() {
    if (!doc.changed) return true;
    const QString name =
        doc.filename.empty() ? QString("this document") : QFileInfo(QString::fromStdString(doc.filename)).fileName();
    const auto answer = QMessageBox::question(this, "Folant", "The contents of " + name + " have changed\nSave changes?",
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Yes) Save1click();
    return true;
}

void TForm1::Exit1Click() { close(); }

std::string TForm1::FilePathTorelativeURL(const std::string& path) const { return path; }

void TForm1::startFileWatch() {}
