// Names of the pipe and ring objects on Linux, and the errors the system raises
// for them.
#pragma once

#include <sys/un.h>

#include <string>
#include <string_view>

#include "qwerror.h"
#include "uruntime.h"

// An operating system call failed: the message carries the call and errno text.
class EOSError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EOSError"; }
};

[[noreturn]] void raiseLastOSError(const std::string& what);

// Refuses names that cannot name a pipe or ring: "/" or NUL inside, or over 200 bytes.
// `kind` ("pipe", "ring") goes into the message.
void checkObjectName(std::string_view kind, std::string_view name);

// The POSIX shared-memory name of one of ring `ring`'s objects ("/quenwick-UID-KEY-" +
// ring + suffix): every user has names of their own, and KEY, a secret kept in the
// user's private folder, keeps other users from taking a name first.
std::string ringObjectName(std::string_view ring, std::string_view suffix);
// The ring a job writes to and its viewer reads unless told otherwise: named for the
// job's pipe, so that two jobs never share one by chance; "QUENWICK" without a pipe.
std::string jobRingName(std::string_view pipe);

// The private folder of the user's pipes, created mode 0700 when missing: "pipe" in the
// user's private folder (uruntime.h: $XDG_RUNTIME_DIR/quenwick, else the state folder's
// quenwick/run, which no other user can make or fill).
std::string pipeFolder();
// The socket path for pipe `name` (a hashed file name when the path would not fit a socket address).
std::string pipeSocketPath(std::string_view name);
// A socket address for a path that fits (pipeSocketPath makes sure of that).
sockaddr_un socketAddress(const std::string& path);
