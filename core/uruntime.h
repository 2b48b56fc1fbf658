// The user's private runtime folder, where the pipes, the ring key and the editor's
// handle live: no other user can make, fill or redirect it.
#pragma once

#include <string>

// $XDG_RUNTIME_DIR/quenwick when XDG_RUNTIME_DIR is usable; else a folder in the user's own
// state folder ($XDG_STATE_HOME, default ~/.local/state): quenwick/run. Made 0700 when
// missing; raises Exception when it cannot be made or is not closed to others.
std::string privateFolder();
// For a program without XDG_RUNTIME_DIR that needs one (Qt warns): the same folder, which
// privateFolder() keeps using when it is given as XDG_RUNTIME_DIR.
std::string privateRuntimeFolder();
// `path` made 0700 when missing; raises Exception unless it is a real folder of the user
// closed to others.
void ensurePrivateFolder(const std::string& path);
