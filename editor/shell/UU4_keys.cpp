// The keyboard path: key hook, typed characters, caret, clipboard, find, fonts.
#include <QKeyEvent>
#include <QStatusBar>

#include "UU4.h"

bool TForm1::focusOnPlaceHolder() const { return placeHolder && placeHolder->hasFocus(); }
bool TForm1::MsgHandler(QKeyEvent*) { return false; }
void TForm1::FormKeyPress(char16_t, Qt::KeyboardModifiers) {}
void TForm1::deleteSelection() {}
void TForm1::setInsertMode(Tkim im) { insertMode = im; }
void TForm1::toggleInsertMode() { setInsertMode(insertMode == kmInsert ? kmOverwrite : kmInsert); }
void TForm1::validateMenu() {}
void TForm1::fontlistChange() {}
void TForm1::leftjustifyButtonClick() {}
void TForm1::cursorTimerTimer() {}
void TForm1::displayCursoratIP() {}
bool TForm1::locateInsertionPoint(int, int, int) { return false; }
bool TForm1::nextCaretRect(int, QRect&) { return false; }
void TForm1::relayout(int divIndex) {
    layouts.relayout(doc, divIndex);
    repaint();
}
void TForm1::Insertnonbreakingspace1Click() {}
void TForm1::Insertbullet1Click() {}
void TForm1::i1Click() {}
void TForm1::findNext() {}
void TForm1::Edit1Click() {}
bool TForm1::isHTML() const { return false; }
std::string TForm1::clipboardHTML() const { return {}; }
