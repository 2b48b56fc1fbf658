// The properties editor: the document, a column, an image or a reference point as rows.
#include "UU4.h"

void TForm1::engageVLE() {}
