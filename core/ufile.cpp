/*
 * Writes files through a temporary in the target's folder that is renamed over the target,
 * resolves symbolic links one name at a time, and judges whether other users could change a
 * folder's contents. A TAtomicFile is used as constructor, then write (or writing through fd or
 * temporaryPath), an optional flush, then commit; the destructor removes an uncommitted temporary.
 * The durability setting, shared by all instances, decides whether each file and its folder are
 * synced at once, or only the folder's filesystem is recorded in a locked map that
 * syncDeferredFiles later syncs and empties.
 */
#include "ufile.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The umask without changing it (other threads may be creating files).
mode_t currentUmask() {
    // Without /proc, or without a Umask line, the result is 022.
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
    // A bare name lies in ".", "/x" lies in "/", and "a/b/c" in "a/b".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::atomic<Tdurability> durability{Tdurability::eachFile};
std::mutex deferredLock;
std::map<dev_t, std::string> deferredFolders;  // one folder of each filesystem written to

void deferSync(const std::string& folder) {
    struct stat st {};
    // A folder that cannot be stat'ed is not recorded and so is never synced later.
    if (stat(folder.c_str(), &st) != 0) return;
    std::lock_guard hold(deferredLock);
    // Keyed by device, so many files on one filesystem cost one syncfs; emplace keeps the first
    // folder recorded for it.
    deferredFolders.emplace(st.st_dev, folder);
}

// The kernel's rule for following a link with fs.protected_symlinks on.
bool mayFollow(const struct stat& link, const struct stat& folder) {
    if (link.st_uid == geteuid()) return true;
    // Only a folder that is both sticky and world-writable restricts following.
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return link.st_uid == folder.st_uid;
}

std::string ownerName(uid_t uid) {
    char buf[1024];
    struct passwd pw {}, *found = nullptr;
    std::string name = "user " + std::to_string(uid);
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found) name += " (" + std::string(found->pw_name) + ")";
    return name;
}

void appendName(std::string& path, std::string_view name) {
    // resolved always starts as "/" or the working folder, so back() has a character, and no slash
    // is doubled after the root.
    if (path.back() != '/') path += '/';
    path += name;
}

}  // namespace

std::string resolveLinks(const std::string& path, TlinkPolicy last, std::string& error) {
    std::string resolved = "/";
    std::string rest = path;
    if (path.empty() || path[0] != '/') {
        char* cwd = getcwd(nullptr, 0);
        if (!cwd) {
            error = std::strerror(errno);
            return {};
        }
        resolved = cwd;
        std::free(cwd);
    }
    int hops = 0;
    bool missing = false;  // below a missing name nothing is looked up
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string name = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        // Empty names from doubled slashes, and ".", change nothing.
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // ".." drops the last name of the already-resolved path, so it goes to the real parent
            // of a followed link; at the root it stays "/". For example, "/a/b" becomes "/a", and
            // "/a" becomes "/".
            const size_t up = resolved.rfind('/');
            resolved.resize(up == 0 ? 1 : up);
            continue;
        }
        std::string next = resolved;
        appendName(next, name);
        struct stat st {};
        // final is true when only slashes remain, so in "dir/link/" the link still counts as the
        // last name.
        const bool final = rest.find_first_not_of('/') == std::string::npos;
        // Once a name is missing, the names below it are appended unchecked, so a path still to be
        // made resolves to where it will be.
        if (!missing && lstat(next.c_str(), &st) != 0) missing = true;
        if (missing || !S_ISLNK(st.st_mode) || (final && last == TlinkPolicy::replace)) {
            resolved = std::move(next);
            continue;
        }
        struct stat folder {};
        if (stat(resolved.c_str(), &folder) != 0 || !mayFollow(st, folder)) {
            error = "the link " + next + " belongs to " + ownerName(st.st_uid) +
                    " and lies in a folder others may write; it is not followed";
            return {};
        }
        char buf[4096];
        const ssize_t n = readlink(next.c_str(), buf, sizeof buf);
        // A readlink that fills the buffer may be cut short, and more than 40 links in one path is
        // taken as a loop; both end with an error.
        if (n <= 0 || size_t(n) >= sizeof buf || ++hops > 40) {
            error = n < 0 ? std::strerror(errno) : std::strerror(ELOOP);
            return {};
        }
        const std::string target(buf, size_t(n));
        // An absolute target restarts from "/"; a relative one is read from the link's folder,
        // which resolved still holds. Example: link "b" -> "c/d" in "/a" with rest "e" makes rest
        // "c/d/e".
        if (target[0] == '/') resolved = "/";
        rest = rest.empty() ? target : target + "/" + rest;
    }
    return resolved;
}

std::string foreignFolderReason(const std::string& folder) {
    struct stat st {};
    // lstat is used, so a link standing in place of the folder is reported as not a folder.
    if (lstat(folder.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != geteuid()) return "it belongs to " + ownerName(st.st_uid);
    // Group write counts only when the group is not this process's effective group.
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != getegid()))
        return "others may write in it";
    // Whoever may rename entries of a folder above could put another folder in its place.
    for (std::string above = folderOf(folder); above != folder;) {
        if (lstat(above.c_str(), &st) != 0) return std::strerror(errno);
        if (st.st_uid != geteuid() && st.st_uid != 0) return "the folder " + above + " belongs to " + ownerName(st.st_uid);
        const bool shared = (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != getegid());
        // In a sticky shared folder, others may rename only their own entries, so it passes.
        if (shared && !(st.st_mode & S_ISVTX)) return "others may rename what lies in " + above;
        const std::string next = folderOf(above);
        // folderOf("/") is "/", which ends the walk after the root.
        if (next == above) break;
        above = next;
    }
    return {};
}

TAtomicFile::TAtomicFile(std::string path, int mode, TlinkPolicy links) : ftarget(std::move(path)) {
    // A followed link stays and the file it names is replaced (or made, for a dangling one).
    ftarget = resolveLinks(ftarget, links, ferror);
    // An empty ftarget means resolveLinks refused the path and set ferror; no temporary is made.
    if (ftarget.empty()) return;
    struct stat st {};
    bool exists = lstat(ftarget.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        ferror = std::strerror(EISDIR);
        return;
    }
    // With replace, the link itself is the entry the rename overwrites.
    if (exists && !S_ISREG(st.st_mode) && !(links == TlinkPolicy::replace && S_ISLNK(st.st_mode))) {
        ferror = "not a regular file (a device, FIFO or socket is never replaced)";
        return;
    }
    if (exists && !S_ISREG(st.st_mode)) exists = false;  // a replaced link lends no permissions
    // An explicit mode wins; otherwise an existing regular file keeps its bits, setuid, setgid and
    // sticky included, and a new file gets 0666 less the umask, e.g. 0644 under 022.
    mode_t perms = mode >= 0 ? mode_t(mode) : exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    // The temporary sits in the target's folder so the rename stays within one filesystem; the
    // leading dot hides it, and mkostemp replaces XXXXXX with a unique suffix.
    ftemporary = folderOf(ftarget) + "/." + ftarget.substr(ftarget.rfind('/') + 1) + ".XXXXXX";
    ffd = mkostemp(ftemporary.data(), O_CLOEXEC);
    if (ffd < 0) {
        fail("create");
        // Clearing the name keeps the destructor from unlinking a path that was never created.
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
    // Only the first failure's reason is kept, so later steps do not overwrite it.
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
    // After flush, ffd is -1, so any write that follows fails.
    if (!ok() || ffd < 0) return false;
    while (!bytes.empty()) {
        ssize_t n = ::write(ffd, bytes.data(), bytes.size());
        if (n < 0) {
            // Interrupted writes are retried, and a short write continues with the remainder.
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
    // ffd is cleared before close, so the destructor never closes this descriptor again, even when
    // close fails.
    ffd = -1;
    if (close(fd) != 0) return fail("close");
    fflushed = true;
    return true;
}

bool TAtomicFile::commit() {
    // A caller's earlier flush is remembered in fflushed; ok() still refuses a temporary that
    // recorded any error.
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
        // The folder sync's result is not checked: the rename has already happened and commit
        // reports success.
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
        // Swapping under the lock takes the pending folders and leaves an empty map, so folders
        // recorded during the syncs wait for the next call.
        folders.swap(deferredFolders);
    }
    for (const auto& [dev, folder] : folders) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && syncfs(fd) == 0;
        if (!synced) error = "cannot make the files written in " + folder + " durable: " + std::strerror(errno);
        if (fd >= 0) close(fd);
        // The first failure stops the walk; the remaining folders, already swapped out, are
        // neither synced now nor kept for a later call.
        if (!synced) return false;
    }
    return true;
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string& error, int mode) {
    TAtomicFile f(path, mode);
    // A failed write skips commit, and the destructor then removes the temporary.
    if (f.write(bytes) && f.commit()) return true;
    error = f.error();
    return false;
}
