// The File menu: New, Open, Reopen, Save with its backup ring, Save as.
#include <QFileDialog>

#include "UU4.h"

void TForm1::New1Click() {
    if (doc.changed && !FormCloseQuery()) return;
    doc.newDocument();
    layouts.clear();
    clearHistory();
    setCaption();
    FormResize();
    repaint();
}

void TForm1::Open1Click() {}
void TForm1::mruClick(int) {}
bool TForm1::Save1click() { return false; }
bool TForm1::Saveas1Click() { return false; }
void TForm1::rebuildReopenMenu() {}
