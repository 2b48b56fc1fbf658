// What folant --check says of a template the reader accepts but a browser or
// tarvik would print wrongly, and the field markers it holds.
#pragma once

#include <string>
#include <vector>

class TqwkXML;

// Each warning ends in the place it is about ("at Line: L Column: C").
std::vector<std::string> templateWarnings(const TqwkXML& xml);
// The names the filler fills (merge/ufieldmarker.h), each once without regard to case.
std::vector<std::string> fieldNames(const TqwkXML& xml);
