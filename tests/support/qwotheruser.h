// Another user of the machine, as an attacker of a root job would be: a child process that
// becomes an unprivileged uid and plants files. Only root can become another user; the
// tests that need one skip without root (CI runs as root).
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "qwtestproc.h"

namespace qwtest {

// nobody: on every Debian machine, and owning nothing a test could disturb.
constexpr uid_t otherUid = 65534;

inline bool canBeAnotherUser() { return geteuid() == 0; }
#define QW_NEEDS_ANOTHER_USER()                                      \
    do {                                                             \
        if (!qwtest::canBeAnotherUser()) {                           \
            GTEST_SKIP() << "becoming another user needs root";      \
        }                                                            \
    } while (0)

// Runs step as the other user in a child process; true when step returned true there.
template <class F>
bool asOtherUser(F step) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(otherUid) != 0 || setuid(otherUid) != 0) _exit(10);
        _exit(step() ? 0 : 1);
    }
    return waitExit(pid, 10000) == 0;
}

// A folder like /tmp: sticky, and every user may write in it.
struct TSharedTmp : TScratch {
    TSharedTmp() { chmod(dir.c_str(), 01777); }
};

}  // namespace qwtest
