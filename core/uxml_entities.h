// Named character references ("&quot;" and the like) of element content.
#pragma once

#include <string_view>

// The UTF-16 code of a reference's name (without "&" and ";"), case-sensitive; -1 when unknown.
int namedReference(std::string_view name);
