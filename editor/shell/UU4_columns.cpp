// New text columns, image columns and the sample text.
#include "UU4.h"

void TForm1::newDivClick() {}
void TForm1::xnewDivClick() {}
void TForm1::addNewImageClick() {}
void TForm1::sampleText() {}
