// The properties editor: the document, a column, an image or a reference point as rows.
#include <QTimer>

#include "UU4.h"
#include "Usvg.h"
#include "Uvle.h"

void TForm1::engageVLE() {
    validateIDs();
    dialogs->svg->hide();  // one of the two tool windows at a time
    dialogs->vle->engage();
}

void TForm1::refreshVLE() {
    if (dialogs && dialogs->vle->isVisible()) dialogs->vle->xDisplay();
}

void TForm1::blinkColumn(int i) {
    if (i < 0 || size_t(i) >= doc.divs.size()) return;
    if (!blinkTimer) {
        blinkTimer = new QTimer(this);
        blinkTimer->setInterval(60);
        connect(blinkTimer, &QTimer::timeout, this, &TForm1::blinkTick);
    }
    blinkHidden = false;
    blinkDiv = i;
    blinkTicks = 8;
    blinkTimer->start();
    blinkTick();
}

void TForm1::blinkTick() {
    const bool on = blinkTicks > 0 && blinkDiv >= 0 && size_t(blinkDiv) < doc.divs.size();
    blinkHidden = on && !blinkHidden;
    if (on) --blinkTicks;
    else blinkTimer->stop();
    repaint();
}
