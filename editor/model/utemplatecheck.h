// What folant --check says of a template the reader accepts but a browser or
// tarvik would print wrongly, and the field markers it holds.
#pragma once

#include <string>
#include <vector>

class TqwkXML;

// Each warning ends in the place it is about ("at Line: L Column: C").
std::vector<std::string> templateWarnings(const TqwkXML& xml);
// The data-lmfield names of the anchors, each once, in the order they first appear.
std::vector<std::string> fieldNames(const TqwkXML& xml);
