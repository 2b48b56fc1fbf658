/*
 * Starts the viewer and watches it from the runner. findProgram picks the binary from the own
 * folder or from PATH, and startProcess spawns it with only descriptors 0 to 2. viewerInputIdle
 * then polls every 5 ms until the viewer's socket accepts a connection or the process ends.
 * Readiness and the serving pid both come from a trial connect to the pipe socket. Children passed
 * to reapWhenEnded are recorded in a sixteen-slot table that the SIGCHLD handler and the callers
 * share through atomics, so a registered child's wait status is kept for childExitCode.
 */
#include "uprocess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "uipcnames.h"

extern char** environ;

namespace {

bool executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

}  // namespace

namespace {

// A connection to the pipe's socket, -1 when nobody serves it.
int connectToPipe(const std::string& pipeName) {
    sockaddr_un a{};
    try {
        a = socketAddress(pipeSocketPath(pipeName));
    } catch (const Exception&) {
        return -1;  // no usable pipe folder: never ready
    }
    // SOCK_CLOEXEC keeps this probe descriptor out of any process spawned while it is open.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    close(fd);
    return -1;
}

}  // namespace

bool pipeServed(const std::string& pipeName) {
    int fd = connectToPipe(pipeName);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

pid_t pipeServerPid(const std::string& pipeName) {
    int fd = connectToPipe(pipeName);
    if (fd < 0) return 0;
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED on the connected socket gives the credentials of the process listening on the
    // pipe, which is where the returned pid comes from.
    bool ok = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    close(fd);
    return ok ? peer.pid : 0;
}

namespace {

// Children reaped by the SIGCHLD handler, with their wait status once they ended;
// other children are left to their waiters.
struct TChildSlot {
    std::atomic<pid_t> pid{0};
    std::atomic<int> status{0};
    std::atomic<bool> ended{false};
};
TChildSlot reapedChildren[16];

void reapSlot(TChildSlot& slot) {
    pid_t pid = slot.pid.load();
    int status = 0;
    // Once a slot is marked ended it is not waited for again, so its stored status stays and a pid
    // number reused by another child is not reaped through it.
    if (pid > 0 && !slot.ended.load() && waitpid(pid, &status, WNOHANG) == pid) {
        slot.status = status;
        slot.ended = true;
    }
}

void reapRegistered(int) {
    // errno is saved because the handler can interrupt code between a failing call and its errno
    // check.
    int saved = errno;
    for (auto& slot : reapedChildren) reapSlot(slot);
    errno = saved;
}

TChildSlot* slotOf(pid_t pid) {
    for (auto& slot : reapedChildren)
        if (slot.pid.load() == pid) return &slot;
    return nullptr;
}

// Our own child is reaped when it ended; another process is only probed.
bool processEnded(pid_t pid) {
    if (TChildSlot* slot = slotOf(pid)) {
        reapSlot(*slot);
        return slot->ended;
    }
    int status = 0;
    // For a pid that is not our child, waitpid fails and kill(pid, 0) probes it instead: ESRCH
    // means it is gone, while EPERM means it runs under another user and counts as running.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r == 0) return false;
    return kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

void reapWhenEnded(pid_t pid) {
    // The handler is installed once, on the first call. SA_NOCLDSTOP keeps stopped children from
    // raising SIGCHLD, and SA_RESTART resumes the calls it interrupts.
    static const bool installed = [] {
        struct sigaction sa {};
        sa.sa_handler = reapRegistered;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        return sigaction(SIGCHLD, &sa, nullptr) == 0;
    }();
    if (!installed || pid <= 0) return;
    for (auto& slot : reapedChildren) {
        // A slot whose child ended and was asked about is taken again.
        pid_t old = slot.pid.load();
        if (old != 0 && !slot.ended.load()) continue;
        slot.ended = false;
        // compare_exchange fails when another caller took this slot first, and the search goes on;
        // when all sixteen slots hold running children, pid is not registered and childExitCode
        // gives -1 for it.
        if (slot.pid.compare_exchange_strong(old, pid)) break;
    }
    reapRegistered(0);  // it may have ended already
}

int childExitCode(pid_t pid) {
    TChildSlot* slot = pid > 0 ? slotOf(pid) : nullptr;
    if (!slot) return -1;
    reapSlot(*slot);
    if (!slot->ended) return -1;
    int status = slot->status;
    // Example: exit(3) gives 3, and death by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ownProgramFolder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
    // When the link cannot be read, n is -1, rfind gives npos, npos + 1 wraps to 0, and the result
    // is empty.
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string findProgram(const std::string& name, const std::string& ownFolder) {
    if (name.find('/') != std::string::npos) return executable(name) ? name : "";
    // A folder given as "/opt/lm" gets its "/" added, giving "/opt/lm/name".
    std::string own = ownFolder.empty() ? "" : ownFolder + (ownFolder.back() == '/' ? "" : "/") + name;
    if (executable(own)) return own;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty PATH entry, as between the colons of "/usr/bin::/bin", means the current
        // folder.
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (executable(candidate)) return candidate;
        if (colon == std::string::npos) return "";
        start = colon + 1;
    }
}

pid_t startProcess(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // "/usr/bin/viewer" gives argv[0] "viewer"; a program without '/' keeps its whole name, since
    // npos + 1 wraps to 0.
    std::string argv0 = program.substr(program.rfind('/') + 1);
    argv.push_back(argv0.data());
    // args is copied because argv needs writable char pointers.
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 3 and up, such as sockets and lock files, are closed in the child before it
    // runs.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number rather than setting errno; any failure gives 0.
    return rc == 0 ? pid : 0;
}

uint32_t viewerInputIdle(pid_t pid, const std::string& pipeName, int timeoutMs) {
    if (pid <= 0) return waitFailed;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The end of the process is checked before the pipe, so a dead viewer reports waitFailed
        // rather than waitTimedOut. A timeoutMs of 0 still makes one full check.
        if (processEnded(pid)) return waitFailed;
        if (pipeServed(pipeName)) return 0;
        if (std::chrono::steady_clock::now() >= end) return waitTimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
