#include "ufile.h"

#include <cerrno>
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

}  // namespace

TAtomicFile::TAtomicFile(std::string path, int mode) : ftarget(std::move(path)) {
    // A link is followed, so that the file it names is replaced and the link stays.
    struct stat st {};
    if (lstat(ftarget.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(ftarget.c_str(), nullptr)) {
            ftarget = real;
            std::free(real);
        }
    }
    bool exists = stat(ftarget.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        ferror = std::strerror(EISDIR);
        return;
    }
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

bool TAtomicFile::write(std::string_view bytes) {
    if (!ok()) return false;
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

bool TAtomicFile::commit() {
    if (!ok()) return false;
    if (fsync(ffd) != 0) return fail("fsync");
    int fd = ffd;
    ffd = -1;
    if (close(fd) != 0) return fail("close");
    if (rename(ftemporary.c_str(), ftarget.c_str()) != 0) return fail("rename");
    fcommitted = true;
    // The new name itself reaches the disk with the folder.
    int dir = open(folderOf(ftarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string& error, int mode) {
    TAtomicFile f(path, mode);
    if (f.write(bytes) && f.commit()) return true;
    error = f.error();
    return false;
}
