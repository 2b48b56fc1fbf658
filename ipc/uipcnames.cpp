#include "uipcnames.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void raiseLastOSError(const std::string& what) {
    int code = errno;
    throw EOSError("System Error.  Code: " + std::to_string(code) + ". " + what + ": " + std::strerror(code));
}

void checkObjectName(std::string_view kind, std::string_view name) {
    std::string label(kind);
    if (name.find('\0') != std::string_view::npos)
        throw Exception("The " + label + " name may not hold a NUL character.");
    if (name.find('/') != std::string_view::npos)
        throw Exception("The " + label + " name \"" + std::string(name) + "\" may not hold \"/\".");
    if (name.size() > 200)
        throw Exception("The " + label + " name is " + std::to_string(name.size()) +
                        " bytes long; at most 200 are allowed.");
}

namespace {

// A folder of ours: created 0700, or an existing real folder owned by us and closed to others.
void ensurePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) raiseLastOSError("mkdir " + path);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) raiseLastOSError("lstat " + path);
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        throw Exception("The folder " + path + " is not a private folder of this user.");
}

uint64_t fnv1a(std::string_view s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

std::string pipeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    if (runtime && *runtime == '/' && access(runtime, W_OK) == 0) {
        base = std::string(runtime) + "/quenwick";
    } else {
        base = "/tmp/quenwick-" + std::to_string(geteuid());
    }
    ensurePrivateFolder(base);
    ensurePrivateFolder(base + "/pipe");
    return base + "/pipe";
}

std::string pipeSocketPath(std::string_view name) {
    std::string folder = pipeFolder();
    std::string path = folder + "/" + std::string(name);
    if (path.size() < sizeof(sockaddr_un::sun_path)) return path;
    char hashed[32];
    std::snprintf(hashed, sizeof hashed, "/~%016llx", static_cast<unsigned long long>(fnv1a(name)));
    return folder + hashed;
}

sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.data(), std::min(path.size(), sizeof a.sun_path - 1));
    return a;
}
