// The interchange writer: the whole model as one file in memory.
#pragma once

#include <string>

class TDocument;

// The complete file. A pure function of doc, except that an empty title
// becomes "." and arrows never painted get their outline computed.
std::string savetomemory(TDocument& doc);
// Text content escaping: &, < and >.
std::string escapeText(std::string_view text);
