// New text columns, image columns and the sample text.
#include <QFileDialog>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include "UU4.h"
#include "utextlayout.h"

void TForm1::newDivClick() {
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
    newDivClick();
    const QString id = QString::fromStdString(doc.divs[size_t(doc.focusedDiv)].identification);
    for (QChar c : id) FormKeyPress(c.unicode());
    FormKeyPress(1);
}

void TForm1::addNewImageClick() {}

static const char sampleSentence[] = "Now is the time for all good men to come to the aid of the party.";

void TForm1::sampleText() {
    const int f = doc.focusedDiv;
    if (f < 0 || size_t(f) >= doc.divs.size() || !doc.divs[size_t(f)].url.empty()) {
        QMessageBox::information(this, "Folant", "Focus or create a new column container");
        return;
    }
    makeHistory("debug");
    extras = true;
    std::string text;
    for (int k = 0; k < 4; ++k) text += (k ? " " : "") + std::string(sampleSentence);
    for (char c : text) addLetter(doc, lmAppend, f, char16_t(c), "Arial", {}, 12, selectedColor(), 0);
    doc.changed = true;
    relayout(f);
}
