// lumetra FILE /reload: FILE shown in this user's file viewer. A running one opens it (or reads
// it again when it shows it already) and comes to the front; without one this process becomes
// it. The viewers meet on a socket in the user's private folder.
#pragma once

#include <string>

// Exit code: 0 shown, 2 when FILE cannot be read or shown (the reason on standard error).
int showFile(const std::string& file, int argc, char** argv);
