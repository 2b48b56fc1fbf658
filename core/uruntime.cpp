/*
 * Picks the user's private folder for runtime files and checks that it is a real folder owned by
 * the effective user, with no group or other access. XDG_RUNTIME_DIR/quenwick is used when that
 * variable is absolute, writable and not the state fallback. Otherwise the fallback is made,
 * parents first. Every failure raises Exception.
 */
#include "uruntime.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qwerror.h"

namespace {

// Appends strerror(errno), so it must come straight after the failing call, before anything else
// can change errno.
[[noreturn]] void fail(const std::string& what) { throw Exception(what + ": " + std::strerror(errno)); }

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    char buf[4096];
    struct passwd pw {}, *found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) return found->pw_dir;
    return {};
}

// The state folder's quenwick/run; empty without a home folder.
std::string stateFallback() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') return std::string(state) + "/quenwick/run";
    const std::string home = homeFolder();
    return home.empty() ? home : home + "/.local/state/quenwick/run";
}

// Folders missing on the way are made 0700, as the base directory rules ask of the state folder.

void makeParents(const std::string& path) {
    // Starts past the leading slash and makes each ancestor but not the last part: for /h/u/run it
    // tries /h, then /h/u. Folders that already exist keep their modes.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) fail("No private folder for the pipes: mkdir " + part);
    }
}

}  // namespace

void ensurePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) fail("mkdir " + path);
    struct stat st {};
    // lstat rather than stat, so a symbolic link fails S_ISDIR and is rejected.
    if (lstat(path.c_str(), &st) != 0) fail("lstat " + path);
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        throw Exception("The folder " + path + " is not a private folder of this user.");
}

std::string privateFolder() {
    const std::string fallback = stateFallback();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // When XDG_RUNTIME_DIR is the fallback itself, that folder is used as it is rather than
    // getting a quenwick folder inside it.
    if (runtime && *runtime == '/' && access(runtime, W_OK) == 0 && fallback != runtime) {
        std::string base = std::string(runtime) + "/quenwick";
        ensurePrivateFolder(base);
        return base;
    }
    if (fallback.empty())
        throw Exception("No private folder for the pipes: XDG_RUNTIME_DIR is not set and this user has no home folder.");
    makeParents(fallback);
    ensurePrivateFolder(fallback);
    return fallback;
}

std::string privateRuntimeFolder() { return privateFolder(); }
