// A folder on its own small file system, for tests of what a writer does when
// the disk runs out: set up files, then fill() it. Needs root (mount);
// otherwise `unusable` says why and the test skips.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "qwtestproc.h"

namespace qwtest {

struct TFullFolder {
    std::filesystem::path dir;
    std::string unusable;  // empty when the folder is usable

    TFullFolder() {
        dir = std::filesystem::temp_directory_path() / uniqueName("qwfull");
        std::filesystem::create_directories(dir);
        if (geteuid() != 0) {
            unusable = "mounting a small file system needs root";
        } else if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=512k,mode=0755") != 0) {
            unusable = std::string("cannot mount a small file system: ") + std::strerror(errno);
        } else {
            mounted = true;
        }
    }
    // Takes all free space but `keep` bytes.
    void fill(size_t keep = 0) {
        std::ofstream f(dir / ".fill", std::ios::binary | std::ios::app);
        const std::string block(4096, 'x');
        for (;;) {
            auto avail = std::filesystem::space(dir).available;
            if (avail <= keep) break;
            size_t n = std::min<size_t>(block.size(), avail - keep);
            if (!f.write(block.data(), std::streamsize(n)).flush()) break;
        }
    }
    ~TFullFolder() {
        if (mounted) umount2(dir.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TFullFolder(const TFullFolder&) = delete;
    TFullFolder& operator=(const TFullFolder&) = delete;

private:
    bool mounted = false;
};

}  // namespace qwtest
