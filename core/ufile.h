// Files replaced whole or not at all: the bytes go to a temporary file in the
// target's folder, every write, flush and close is checked, and only then does
// the temporary take the target's name. On any failure the old file is
// untouched and no temporary is left behind.
#pragma once

#include <string>
#include <string_view>

class TAtomicFile {
public:
    // mode -1 keeps an existing file's permissions, else 0666 less the umask.
    explicit TAtomicFile(std::string path, int mode = -1);
    ~TAtomicFile();  // removes the temporary unless committed
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    bool ok() const { return ffd >= 0 && ferror.empty(); }
    int fd() const { return ffd; }
    // For writers that take a file name (the temporary's inode is the one committed).
    const std::string& temporaryPath() const { return ftemporary; }
    const std::string& error() const { return ferror; }

    bool write(std::string_view bytes);
    // Flush to disk, close, rename over the target. False (error() says why) on failure.
    bool commit();

private:
    bool fail(const char* step);
    std::string ftarget;
    std::string ftemporary;
    std::string ferror;
    int ffd = -1;
    bool fcommitted = false;
};

// The whole file through TAtomicFile; error gets the system's reason on failure.
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string& error, int mode = -1);
