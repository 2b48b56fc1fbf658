// Saving a document file: the backup ring and the stamp of the version on disk.
// File names are the system's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Which version of a file is on disk: equal stamps, same version.
struct TdiskStamp {
    std::string path;
    bool exists = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modifiedNs = 0, changedNs = 0;
    bool operator==(const TdiskStamp&) const = default;
};

// The stamp of the file path names (links followed).
TdiskStamp diskStampOf(const std::string& path);

// Backup `digit` of a document: its full name, "~", the digit.
std::string backupName(const std::string& file, int digit);
// The document a backup name belongs to (FILE for FILE~0 … FILE~3); name itself when it is
// no backup's: "notes~v2.html" is a document of its own.
std::string documentOfBackup(const std::string& name);

// Writes bytes as the new contents of file, with the ring of backups file~0 … file~3
// in which the slot after the newest is kept empty (at most three backups). The new
// contents are written and flushed first; then the version on disk is copied into its
// slot (with its owner, where allowed, and mode; whatever entry has the backup's name,
// a link too, is replaced and never followed) and the next slot is cleared; only then
// do the new contents take the file's name. Raises with the system's reason; a failure
// before the last step leaves every file as it was.
void saveWithBackups(const std::string& file, std::string_view bytes);
