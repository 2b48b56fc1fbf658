// The headless command line of folant: commands that never open a window.
#pragma once

#include <string>
#include <vector>

// Runs the command in args (args[0] being the command, e.g. "--check");
// returns the exit code, or -1 when args name no headless command.
int runHeadless(const std::vector<std::string>& args);
class TDocument;

// The layout of every text column of doc as JSON.
std::string dumpLayout(TDocument& doc);
