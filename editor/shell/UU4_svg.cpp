// Vector graphics: the graphic dialog opened from the Create menu and the properties editor.
#include "UU4.h"
#include "Usvg.h"
#include "Uvle.h"

namespace {

// One of the two tool windows at a time: the graphic dialog takes the properties editor's place.
void showGraphicDialog(TForm1& form, Tsvg& dialog) {
    form.dialogs->vle->hide();
    form.placeDialog(dialog);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

}  // namespace

void TForm1::Draw1Click() {
    Tsvg& dialog = *dialogs->svg;
    dialog.hide();
    dialog.pageNumber = pageUnder(doc, view.downY);
    validateIDs();
    dialog.pointNames = pointsOnPage(doc, dialog.pageNumber);
    if (dialog.pointNames.empty())
        return showMessage("Folant", "To create a vector graphic\nadd reference points to the page");
    dialog.dorequest = false;
    showGraphicDialog(*this, dialog);
}

void TForm1::editGraphic(int svgIndex) {
    if (svgIndex < 0 || size_t(svgIndex) >= doc.svgs.size()) return;
    Tsvg& dialog = *dialogs->svg;
    dialog.hide();
    dialog.requestSVG = svgIndex;
    dialog.pageNumber = doc.svgs[size_t(svgIndex)].page;
    dialog.pointNames = pointsOnPage(doc, dialog.pageNumber);
    dialog.dorequest = true;
    showGraphicDialog(*this, dialog);
}

void TForm1::Shape1MouseEnter(int tag) {
    if (dialogs && tag >= 0 && size_t(tag) < doc.divs.size() && isPoint(doc.divs[size_t(tag)]))
        dialogs->svg->Shape1MouseEnter(doc.divs[size_t(tag)].grip.hint);
}
