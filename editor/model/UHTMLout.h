// The interchange writer: the whole model as one file in memory.
#pragma once

#include <string>

class TDocument;
class ToverlayDef;

// The complete file. A pure function of doc, except that an empty title
// becomes "." and arrows never painted get their outline computed.
std::string savetomemory(TDocument& doc);
// The open tag of page n with its background, as the writer writes it (no line end).
std::string pageOpenTag(int n, const ToverlayDef& overlay);
// Text content escaping: &, < and >.
std::string escapeText(std::string_view text);
