// New text columns, image columns and the sample text.
#include <QFileDialog>
#include <QImageReader>
#include <QStatusBar>
#include <QTimer>

#include "UU4.h"
#include "utextlayout.h"

void TForm1::newDivClick() {
    TeditScope scope(*this, TundoKind::create);
    const int i = doc.newColumn(view.downX, view.downY);
    setInsertMode(kmInsert);
    relayout(i);  // the empty work image and the handle widgets
    showCaret(QRect(view.downX + 10, view.downY + 10, 3, 10));
    placeHolder->setFocus();
    leftjustifyButtonClick();  // the column takes the fill mode of the button that is down
    doc.validateIDs();
    updatePanel(i);
    cursorTimer->start();
}

// The column starts with its id as text, all selected, so that typing replaces it.
void TForm1::xnewDivClick() {
    TeditScope scope(*this, TundoKind::create);  // the id text is part of the new column's step
    newDivClick();
    TDIV& d = doc.divs[size_t(doc.focusedDiv)];
    insertLetters(d, QString::fromStdString(d.identification));
    selectAllClick();
}

void TForm1::addNewImageClick() {
    const QString name = QFileDialog::getOpenFileName(
        this, "Picture", QString(), "Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.svg);;All files (*)", nullptr,
        QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    if (!name.isEmpty()) addImageColumn(name);
}

bool TForm1::addImageColumn(const QString& name) {
    QImage picture;
    if (isWebAddress(name)) {
        if (!webPicture(name, picture)) return false;
    } else {
        QImageReader reader(name);
        if (!reader.read(&picture)) {
            showMessage("Folant", "?Could not read picture " + name + "\n" + reader.errorString());
            return false;
        }
    }
    TeditScope scope(*this, TundoKind::create);
    newDivClick();
    TDIV& d = doc.divs[size_t(doc.focusedDiv)];
    d.url = name.toStdString();
    d.xbmp = picture;
    const int dpi = view.screenDPI;
    d.sizer.left = d.grip.left + d.grip.width + toPixels(picture.width() * d.scale / 96 * dpi);
    // In hundredths of a CSS pixel, as the sizer and the hit test keep it.
    d.xheight = picture.height() * d.scale * 100;
    d.width = {picture.width() / 96.0, ut_inch};
    cursVisible = false;  // no caret in a picture
    doc.validateIDs();
    updatePanel(doc.focusedDiv);
    repaint();
    return true;
}

static const char sampleSentence[] = "Now is the time for all good men to come to the aid of the party.";

void TForm1::sampleText() {
    const int f = doc.focusedDiv;
    if (f < 0 || size_t(f) >= doc.divs.size() || !doc.divs[size_t(f)].url.empty()) {
        showMessage("Folant", "Focus or create a new column container");
        return;
    }
    TeditScope scope(*this, TundoKind::sample);
    extras = true;
    std::string text;
    for (int k = 0; k < 4; ++k) text += (k ? " " : "") + std::string(sampleSentence);
    for (char c : text) addLetter(doc, lmAppend, f, char16_t(c), "Arial", {}, 12, selectedColor(), 0);
}
