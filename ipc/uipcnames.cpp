/*
 * Names the shared objects that the ring and pipe code opens on Linux, and reports system errors
 * for them. Ring names carry the effective user id and a sixteen-hex-digit key from the user's
 * private folder, made once and read back. Names too long to fit become an FNV-1a hash.
 */
#include "uipcnames.h"

#include "uruntime.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// errno is saved first, because building the message could change it.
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

// 64-bit FNV-1a over the bytes, used here only to shorten names that are too long.
uint64_t fnv1a(std::string_view s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

std::string pipeFolder() {
    std::string folder = privateFolder() + "/pipe";
    ensurePrivateFolder(folder);
    return folder;
}

namespace {

constexpr size_t ringKeyLength = 16;

// False only when the key file is missing; any other open failure throws. O_NOFOLLOW refuses a
// symbolic link. Fewer than sixteen characters, or anything but lowercase hex, counts as damaged.
bool readRingKey(const std::string& path, std::string& key) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        raiseLastOSError("open " + path);
    }
    char text[ringKeyLength];
    ssize_t n = read(fd, text, sizeof text);
    close(fd);
    key.assign(text, n > 0 ? static_cast<size_t>(n) : 0);
    if (key.size() != ringKeyLength || key.find_first_not_of("0123456789abcdef") != std::string::npos)
        throw Exception("The ring key " + path + " is damaged; remove it.");
    return true;
}

// A new key is written whole beside its place and then linked in: a peer reads it
// whole or not at all, and the first link wins.
void makeRingKey(const std::string& path) {
    // Eight random bytes give the key's sixteen hex digits.
    unsigned char raw[ringKeyLength / 2];
    if (getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) raiseLastOSError("getrandom");
    char text[ringKeyLength + 1];
    for (size_t i = 0; i < sizeof raw; ++i) std::snprintf(text + 2 * i, 3, "%02x", raw[i]);
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) raiseLastOSError("mkstemp " + temporary);
    bool written = write(fd, text, ringKeyLength) == static_cast<ssize_t>(ringKeyLength);
    close(fd);
    // errno from link survives the unlink of the temporary name. EEXIST means another process
    // linked its key first, and that key is the one read back.
    int linked = written ? link(temporary.c_str(), path.c_str()) : -1;
    int err = errno;
    ::unlink(temporary.c_str());
    errno = err;
    if (!written || (linked != 0 && errno != EEXIST)) raiseLastOSError("write " + path);
}

std::string ringKey() {
    std::string path = privateFolder() + "/ring-key";
    std::string key;
    if (!readRingKey(path, key)) {
        makeRingKey(path);
        readRingKey(path, key);
    }
    return key;
}

}  // namespace

std::string ringObjectName(std::string_view ring, std::string_view suffix) {
    return "/quenwick-" + std::to_string(geteuid()) + "-" + ringKey() + "-" + std::string(ring) + std::string(suffix);
}

// A pipe name of up to 180 bytes is kept; a longer one becomes the prefix, a tilde and sixteen hex
// digits of its hash.
std::string jobRingName(std::string_view pipe) {
    if (pipe.empty()) return "QUENWICK";
    // Room is left for the key and the suffixes within a shared-memory name.
    if (pipe.size() <= 180) return "QUENWICK-" + std::string(pipe);
    char hashed[32];
    std::snprintf(hashed, sizeof hashed, "QUENWICK-~%016llx", static_cast<unsigned long long>(fnv1a(pipe)));
    return hashed;
}

std::string pipeSocketPath(std::string_view name) {
    std::string folder = pipeFolder();
    std::string path = folder + "/" + std::string(name);
    // The path and its terminating NUL must fit. Otherwise a tilde and the hash replace the name,
    // and only a folder too long even for that throws.
    if (path.size() < sizeof(sockaddr_un::sun_path)) return path;
    char hashed[32];
    std::snprintf(hashed, sizeof hashed, "/~%016llx", static_cast<unsigned long long>(fnv1a(name)));
    if (folder.size() + std::strlen(hashed) >= sizeof(sockaddr_un::sun_path))
        throw Exception("The pipe folder " + folder + " is too long for a socket address; set XDG_RUNTIME_DIR to a shorter folder of your own.");
    return folder + hashed;
}

sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path holds, so the zero-filled address keeps its
    // terminating NUL.
    std::memcpy(a.sun_path, path.data(), std::min(path.size(), sizeof a.sun_path - 1));
    return a;
}
