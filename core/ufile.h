// Files replaced whole or not at all: the bytes go to a temporary file in the
// target's folder, every write, flush and close is checked, and only then does
// the temporary take the target's name. On any failure the old file is
// untouched and no temporary is left behind.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// A symbolic link at the target: followed to the file it names (also when that file
// does not exist yet), or replaced as an entry of its own.
enum class TlinkPolicy { follow, replace };

class TAtomicFile {
public:
    // mode -1 keeps an existing file's permissions, else 0666 less the umask.
    // A target that exists and is not a regular file (a device, a FIFO, a socket, a
    // folder) is refused: writing there would replace it by a file.
    explicit TAtomicFile(std::string path, int mode = -1, TlinkPolicy links = TlinkPolicy::follow);
    ~TAtomicFile();  // removes the temporary unless committed
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    bool ok() const { return (ffd >= 0 || fflushed) && ferror.empty(); }
    int fd() const { return ffd; }
    // For writers that take a file name (the temporary's inode is the one committed).
    const std::string& temporaryPath() const { return ftemporary; }
    const std::string& error() const { return ferror; }

    bool write(std::string_view bytes);
    // The owner (where the system allows it) and then the permissions of another file.
    void takeOwnerAndMode(uid_t uid, gid_t gid, mode_t mode);
    // Flush to disk and close, the target not yet replaced. False (error() says why) on failure.
    bool flush();
    // Flush (when not yet done), rename over the target. False (error() says why) on failure.
    bool commit();

private:
    bool fail(const char* step);
    std::string ftarget;
    std::string ftemporary;
    std::string ferror;
    int ffd = -1;
    bool fcommitted = false;
    bool fflushed = false;
};

// When files replaced whole reach the disk: each as it is committed (the default: two
// syncs per file), or, for a job that writes many, all at once at its end.
enum class Tdurability { eachFile, atEnd };
void setDurability(Tdurability d);
// Makes every file committed since atEnd was set durable: one sync of each filesystem
// they were written to. False, with error naming the folder and the reason, when one fails.
bool syncDeferredFiles(std::string& error);

// The whole file through TAtomicFile; error gets the system's reason on failure.
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string& error, int mode = -1);

// path with its symbolic links resolved (absolute; names that do not exist yet are kept
// as written), following a link only where the kernel follows one with
// fs.protected_symlinks on, whatever the machine's setting: in a sticky folder that others
// may write (/tmp), a link is followed only when it belongs to this user or to the
// folder's owner. `last` says whether a link at the final name is followed. Empty, with
// error saying which link was refused and why, otherwise.
std::string resolveLinks(const std::string& path, TlinkPolicy last, std::string& error);

// Why another user could change what lands in folder (absolute, without links, existing):
// it is not a folder, belongs to another user or others may write in it, or a folder above
// it belongs to someone else than the user or root, or lets others rename its entries (not
// sticky). Empty when no one else can.
std::string foreignFolderReason(const std::string& folder);
