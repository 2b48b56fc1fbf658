#include "u4defs.h"

std::vector<TDIV> divs;
int32_t screenDPI = 96;
