#include "usave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qwerror.h"
#include "ufile.h"

namespace {

// An entry of that name, whatever it is (a dangling link counts).
bool present(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

[[noreturn]] void failWith(const std::string& what, int e) { throw Exception(what + ": " + std::strerror(e)); }

// The whole contents of the file path names, with its status.
std::string readWhole(const std::string& path, struct stat& st) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) failWith("Could not read " + path, errno);
    std::string bytes;
    char buf[65536];
    ssize_t n = 0;
    while ((n = read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            close(fd);
            failWith("Could not read " + path, e);
        }
        bytes.append(buf, size_t(n));
    }
    const bool statted = fstat(fd, &st) == 0;
    close(fd);
    if (!statted) failWith("Could not read " + path, errno);
    return bytes;
}

// The version on disk into backup slot `to`, as a file of its own with the original's owner and mode.
void copyToBackup(const std::string& file, const std::string& to) {
    struct stat st {};
    const std::string bytes = readWhole(file, st);
    TAtomicFile backup(to, -1, TlinkPolicy::replace);
    backup.takeOwnerAndMode(st.st_uid, st.st_gid, st.st_mode);
    if (!backup.write(bytes) || !backup.commit())
        throw Exception("Could not copy " + file + " to " + to + ": " + backup.error());
}

// The slot the version on disk goes to, and the slot to clear after it.
std::pair<int, int> ringSlots(const std::string& file) {
    int i = 0;
    while (i < 4 && present(backupName(file, i))) ++i;
    if (i == 4) i = 0;
    return {i, (i + 1) % 4};
}

}  // namespace

TdiskStamp diskStampOf(const std::string& path) {
    TdiskStamp s;
    s.path = path;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

std::string backupName(const std::string& file, int digit) { return file + "~" + char('0' + digit); }

std::string documentOfBackup(const std::string& name) {
    const size_t n = name.size();
    const bool backup = n > 2 && name[n - 2] == '~' && name[n - 1] >= '0' && name[n - 1] <= '3' && name[n - 3] != '/';
    return backup ? name.substr(0, n - 2) : name;
}

void saveWithBackups(const std::string& file, std::string_view bytes) {
    TAtomicFile next(file);
    if (!next.write(bytes) || !next.flush()) throw Exception("Could not write " + file + ": " + next.error());
    if (diskStampOf(file).exists) {  // through a link: a dangling one has no version to keep
        const auto [slot, clear] = ringSlots(file);
        copyToBackup(file, backupName(file, slot));
        const std::string cleared = backupName(file, clear);
        if (unlink(cleared.c_str()) != 0 && errno != ENOENT) failWith("Could not delete " + cleared, errno);
    }
    if (!next.commit()) throw Exception("Could not write " + file + ": " + next.error());
}
