// The properties editor: the document, a column, an image or a reference point as rows.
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
