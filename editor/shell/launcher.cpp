// folant: the one command users type. The window and the headless commands are two
// programs beside this one (folant-window, folant-headless), so that a headless command
// loads neither Qt Widgets nor the libraries printing and networking bring along. This
// program links only the C library and becomes the one it starts (exec): the process id,
// standard streams, exit code and messages are the started program's own.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "uusage.h"

namespace {

bool startsWithDashes(const char* arg) { return arg[0] == '-' && arg[1] == '-'; }

int printed(int code) { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? code : 1; }

// Becomes `name` from the folder of this program (the real file, links followed).
int become(const char* name, char** argv) {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        std::fprintf(stderr, "folant: cannot find its own folder to start %s: %s\n", name, std::strerror(errno));
        return 127;
    }
    path[n] = 0;
    char* slash = std::strrchr(path, '/');
    if (!slash || size_t(slash + 1 - path) + std::strlen(name) >= sizeof path) {
        std::fprintf(stderr, "folant: cannot start %s beside %s\n", name, path);
        return 127;
    }
    std::strcpy(slash + 1, name);
    // argv[0] stays as the user typed it: the programs name themselves "folant".
    execv(path, argv);
    const int error = errno;
    std::fprintf(stderr, "folant: cannot start %s: %s\n", path, std::strerror(error));
    return error == ENOENT || error == ENOTDIR ? 127 : 126;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "--version"))) {
        std::fputs(argv[1][2] == 'h' ? folantUsage : "folant " FOLANT_VERSION "\n", stdout);
        return printed(0);
    }
    if (argc > 1 && startsWithDashes(argv[1])) return become("folant-headless", argv);
    if (argc > 2) {
        std::fputs(folantUsage, stderr);
        return 2;
    }
    return become("folant-window", argv);
}
