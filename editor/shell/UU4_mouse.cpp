// Mouse editing: clicks, selection, grip and sizer drags, margin markers, points.
#include <QMouseEvent>

#include "UU4.h"

void TForm1::FormMouseDown(QMouseEvent* e) {
    view.downX = int(e->position().x());
    view.downY = int(e->position().y());
}
void TForm1::FormMouseMove(QMouseEvent*) {}
void TForm1::FormMouseUp(QMouseEvent*) {}
void TForm1::FormClick() {}
void TForm1::gripMouseDown(int, QMouseEvent*) {}
void TForm1::gripMouseMove(int, QMouseEvent*) {}
void TForm1::gripMouseUp(int, QMouseEvent*) {}
void TForm1::sizerMouseDown(int, QMouseEvent*) {}
void TForm1::sizerMouseMove(int, QMouseEvent*) {}
void TForm1::sizerMouseUp(int, QMouseEvent*) {}
void TForm1::marginMouseDown(int, QMouseEvent*) {}
void TForm1::marginMouseMove(int, QMouseEvent*) {}
void TForm1::marginMouseUp(int, QMouseEvent*) {}
void TForm1::gridClick() {}
void TForm1::Point1Click() {}
void TForm1::moveGroup(int, int, int) {}
int TForm1::hitTest(int, int, bool) const { return -1; }
