// The properties editor: the document, a column, an image or a reference point as rows.
#include "UU4.h"
#include "Uvle.h"

void TForm1::engageVLE() {
    validateIDs();
    dialogs->vle->engage();
}

void TForm1::refreshVLE() {
    if (dialogs && dialogs->vle->isVisible()) dialogs->vle->xDisplay();
}
