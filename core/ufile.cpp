#include "ufile.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The umask without changing it (other threads may be creating files).
mode_t currentUmask() {
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 022;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(f);
        return mode_t(mask);
    }
    return 022;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::atomic<Tdurability> durability{Tdurability::eachFile};
std::mutex deferredLock;
std::map<dev_t, std::string> deferredFolders;  // one folder of each filesystem written to

void deferSync(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return;
    std::lock_guard hold(deferredLock);
    deferredFolders.emplace(st.st_dev, folder);
}

}  // namespace

std::string linkTarget(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        char buf[4096];
        const ssize_t n = readlink(at.c_str(), buf, sizeof buf);
        if (n < 0 || size_t(n) >= sizeof buf) break;
        const std::string next(buf, size_t(n));
        at = next[0] == '/' || at.find('/') == std::string::npos ? next : folderOf(at) + "/" + next;
    }
    return at;
}

TAtomicFile::TAtomicFile(std::string path, int mode, TlinkPolicy links) : ftarget(std::move(path)) {
    // A followed link stays and the file it names is replaced (or made, for a dangling one).
    if (links == TlinkPolicy::follow) ftarget = linkTarget(ftarget);
    struct stat st {};
    bool exists = lstat(ftarget.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        ferror = std::strerror(EISDIR);
        return;
    }
    if (exists && !S_ISREG(st.st_mode) && !(links == TlinkPolicy::replace && S_ISLNK(st.st_mode))) {
        ferror = "not a regular file (a device, FIFO or socket is never replaced)";
        return;
    }
    if (exists && !S_ISREG(st.st_mode)) exists = false;  // a replaced link lends no permissions
    mode_t perms = mode >= 0 ? mode_t(mode) : exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    ftemporary = folderOf(ftarget) + "/." + ftarget.substr(ftarget.rfind('/') + 1) + ".XXXXXX";
    ffd = mkostemp(ftemporary.data(), O_CLOEXEC);
    if (ffd < 0) {
        fail("create");
        ftemporary.clear();
        return;
    }
    if (fchmod(ffd, perms) != 0) fail("chmod");
}

TAtomicFile::~TAtomicFile() {
    if (ffd >= 0) close(ffd);
    if (!fcommitted && !ftemporary.empty()) unlink(ftemporary.c_str());
}

bool TAtomicFile::fail(const char* /*step*/) {
    if (ferror.empty()) ferror = std::strerror(errno);
    return false;
}

void TAtomicFile::takeOwnerAndMode(uid_t uid, gid_t gid, mode_t mode) {
    if (ffd < 0) return;
    // Not every user may give a file away; the permissions are set all the same.
    [[maybe_unused]] const int owned = fchown(ffd, uid, gid);
    if (fchmod(ffd, mode & 07777) != 0) fail("chmod");
}

bool TAtomicFile::write(std::string_view bytes) {
    if (!ok() || ffd < 0) return false;
    while (!bytes.empty()) {
        ssize_t n = ::write(ffd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write");
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

bool TAtomicFile::flush() {
    if (!ok() || ffd < 0) return false;
    if (durability == Tdurability::eachFile && fsync(ffd) != 0) return fail("fsync");
    int fd = ffd;
    ffd = -1;
    if (close(fd) != 0) return fail("close");
    fflushed = true;
    return true;
}

bool TAtomicFile::commit() {
    if (!fflushed && !flush()) return false;
    if (!ok()) return false;
    if (rename(ftemporary.c_str(), ftarget.c_str()) != 0) return fail("rename");
    fcommitted = true;
    if (durability == Tdurability::atEnd) {
        deferSync(folderOf(ftarget));
        return true;
    }
    // The new name itself reaches the disk with the folder.
    int dir = open(folderOf(ftarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void setDurability(Tdurability d) { durability = d; }

bool syncDeferredFiles(std::string& error) {
    std::map<dev_t, std::string> folders;
    {
        std::lock_guard hold(deferredLock);
        folders.swap(deferredFolders);
    }
    for (const auto& [dev, folder] : folders) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && syncfs(fd) == 0;
        if (!synced) error = "cannot make the files written in " + folder + " durable: " + std::strerror(errno);
        if (fd >= 0) close(fd);
        if (!synced) return false;
    }
    return true;
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string& error, int mode) {
    TAtomicFile f(path, mode);
    if (f.write(bytes) && f.commit()) return true;
    error = f.error();
    return false;
}
