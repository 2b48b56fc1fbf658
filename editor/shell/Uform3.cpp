/*
 * Switches one image column's picture between a data: URL held in the document and an external
 * file. FormActivate copies the column's mime and url into the dialog and checks the matching
 * radio. A radio click converts them at once: to inline by reading the image file, or to external
 * by writing the bytes to a file picked in a save dialog. OK accepts and Cancel rejects, and the
 * caller takes mime and url from the dialog.
 */
#include "Uform3.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "UU4.h"
#include "udialogrow.h"
#include "ufile.h"
#include "uurl.h"
#include "uvleapply.h"

TForm3::TForm3(TForm1& f, QWidget* parent) : QDialog(parent), form(f) {
    setWindowTitle("Image HTML format");
    auto* group = new QGroupBox("Format", this);
    inlineButton = new QRadioButton("Inline data", group);
    externalButton = new QRadioButton("External URL", group);
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(inlineButton);
    radios->addWidget(externalButton);
    auto* exclusive = new QButtonGroup(this);
    exclusive->addButton(inlineButton);
    exclusive->addButton(externalButton);
    connect(exclusive, &QButtonGroup::buttonClicked, this, [this] { TrinsicClick(); });
    TokCancel row = okCancelRow(*this);
    // Drops the row's own connections to this dialog, so OK and Cancel act only through
    // Button1Click and Button3Click.
    disconnect(row.ok, nullptr, this, nullptr);
    disconnect(row.cancel, nullptr, this, nullptr);
    connect(row.ok, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(row.cancel, &QPushButton::clicked, this, [this] { Button3Click(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(row.row);
    resize(420, 160);
}

// The title is the given words followed by the current url, so it shows the result of each
// conversion.
void TForm3::caption(const char* what) { setWindowTitle(QString(what) + QString::fromStdString(url)); }

void TForm3::FormActivate() {
    // ready stays false while the radio is set from the column, so TrinsicClick ignores that
    // change.
    ready = false;
    const TDIV& d = form.doc.divAt(divN);
    mime = d.mime;
    url = d.url;
    caption("Image HTML format ");
    (url.rfind("data:", 0) == 0 ? inlineButton : externalButton)->setChecked(true);
    ready = true;
}

void TForm3::TrinsicClick() {
    if (!ready) return;
    // A url starting with data: counts as inline; a click on the form the picture already has
    // converts nothing.
    const bool inlineNow = url.rfind("data:", 0) == 0;
    if (inlineButton->isChecked() && !inlineNow) return toInline();
    if (externalButton->isChecked() && inlineNow) toExternal();
}

void TForm3::toInline() {
    const std::string path = imageFile(url, form.doc.filename);
    try {
        const TinlineImage image = inlineImage(path);
        mime = image.mime;
        url = image.url;
        caption("Image HTML encoding ");
    } catch (const TvleError& e) {
        // When reading the image fails, the dialog closes as if cancelled before the error is
        // shown.
        reject();
        form.showMessage("Folant", QString::fromStdString(e.what()));
    }
}

void TForm3::toExternal() {
    // data:image/png;base64,NAME: the type and the name.
    const QStringList parts = QString::fromStdString(url).split(QRegularExpression("[,/;]"));
    // For data:image/png;base64,NAME the split gives data:image, png, base64 and NAME, so type is
    // png and name is NAME.
    const QString type = parts.value(1), name = parts.value(3);
    const QString folder = QString::fromStdString(documentFolder(form.doc.filename));
    // The save dialog is filtered to that type and starts at NAME in the document's folder.
    const QString chosen = form.fileDialog(true, type.toUpper() + " files (*." + type + ")", folder + name, type);
    // Cancelling the save dialog sets the radio back to Inline data, because the url is still
    // inline.
    if (chosen.isEmpty()) return keepInline();
    std::string error;
    const std::string target = systemName(chosen);
    if (!writeFileAtomic(target, dataUrlBytes(mime), error)) {
        keepInline();
        return form.showMessage("Folant", "?Could not write " + chosen + "\n" + QString::fromStdString(error));
    }
    // After the write, url becomes the path relative to the document and mime is cleared.
    url = form.FilePathTorelativeURL(target);
    mime.clear();
    caption("Image HTML encoding ");
}

void TForm3::keepInline() {
    // ready is cleared around the change so TrinsicClick starts no conversion from it.
    ready = false;
    inlineButton->setChecked(true);
    ready = true;
}

void TForm3::Button1Click() { accept(); }

void TForm3::Button3Click() { reject(); }
