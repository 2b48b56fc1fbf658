// A real lumetra process serving a unique pipe and reading a unique ring into a
// scratch inbox; told to exit (or killed) when the test ends.
#pragma once

#include <unistd.h>

#include "qwtestproc.h"
#include "ummio.h"
#include "uipcnames.h"
#include "upipe.h"
#include "uprocess.h"

namespace qwtest {

// Where one of a ring's objects appears in the file system.
inline std::string ringFile(const std::string& ring, const char* suffix = "Quenwick") {
    return "/dev/shm" + ringObjectName(ring, suffix);
}

struct TViewer {
    TScratch scratch;
    std::string pipe = uniqueName("pipe");
    std::string ring = uniqueName("ring");
    pid_t pid = 0;
    uint32_t idle = waitFailed;

    explicit TViewer(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"/PIPE", pipe, "--no-default-ring", "--ring", ring, "--inbox", inbox()};
        args.insert(args.end(), extra.begin(), extra.end());
        pid = startProcess(LUMETRA_PATH, args);
        idle = viewerInputIdle(pid, pipe, 10000);
    }
    ~TViewer() {
        if (pid > 0 && !exited) {
            try {
                TPipeClient c;
                c.Create("", pipe);
                for (int i = 0; i < 20 && c.SendString("EXIT") == "BUSY"; ++i) {}
            } catch (...) {
            }
            if (waitExit(pid, 5000) < 0) ::unlink(pipeSocketPath(pipe).c_str());
        }
        Tmmio::unlinkRing(ring);
    }
    std::string inbox() const { return (scratch.dir / "inbox").string(); }
    std::filesystem::path inboxFile(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "%06d.html", n);
        return std::filesystem::path(inbox()) / name;
    }
    bool exited = false;
};

}  // namespace qwtest
