// Vector graphics: the graphic dialog opened from the Create menu and the properties editor.
#include "UU4.h"

void TForm1::Draw1Click() {}

void TForm1::editGraphic(int) {}
