// The interchange writer: the whole model as one file in memory.
#pragma once

#include <string>

// The complete file. A pure function of the model, except that an empty
// title becomes "." and arrows never painted get their outline computed.
std::string savetomemory();
// Text content escaping: &, < and >.
std::string escapeText(std::string_view text);
