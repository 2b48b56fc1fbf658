// The undo history: snapshots of one column's letters or place.
#include "UU4.h"

THistoryElement::THistoryElement(const TForm1&, const std::string& reason, int divIndex)
    : HE_focus(divIndex), HE_reason(reason) {}

void TForm1::makeHistory(const std::string&) {}
void TForm1::makegripHistory(const std::string&, int) {}
void TForm1::undoHistory(bool) {}
void TForm1::clearHistory() {
    history.clear();
    history_index = 0;
    history_event = "start";
}
