// Real processes for the tests: programs started with captured standard error,
// viewers served on unique pipe and ring names, and a private scratch folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qwtest {

// A name no other test, run or developer on this machine uses at the same time.
inline std::string uniqueName(const std::string& stem) {
    static std::atomic<int> counter{0};
    return stem + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder of its own for one test, removed afterwards.
struct TScratch {
    std::filesystem::path dir;
    explicit TScratch(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        dir = base / uniqueName("qwtest");
        std::filesystem::create_directories(dir);
    }
    ~TScratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// In a forked child: becomes `program` with `args`, or ends with 127.
[[noreturn]] inline void execProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

struct TRun {
    int exitCode = -1;
    std::string err;
    std::string out;  // only when an output file was given
};

// Waits for child `pid`, the leader of its own process group, at most `seconds`; a run
// that takes longer is killed with everything it started. Its status, or -1 then.
inline int waitGroup(pid_t pid, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// Runs a program to its end, at most `seconds` (then it fails with exit code -1 and a
// line on `err`). Standard error is captured, standard output goes to `outFile` (read
// back into `out`) or nowhere. Both go through files: a viewer that the program starts
// keeps them open after the program has ended.
inline TRun runProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::string& outFile = "", int seconds = 90) {
    char errName[] = "/tmp/qwtest-err-XXXXXX";
    int err = mkstemp(errName);
    if (err < 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(err, 2);
        int out = outFile.empty() ? open("/dev/null", O_WRONLY) : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        execProgram(program, args);
    }
    close(err);
    setpgid(pid, pid);  // also from here: a kill must not come before the child's own call
    int status = waitGroup(pid, seconds);
    TRun r;
    r.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readFile(errName);
    if (status == -1) r.err += program + ": killed after " + std::to_string(seconds) + " s\n";
    unlink(errName);
    if (!outFile.empty()) r.out = readFile(outFile);
    return r;
}

// A program running beside the test, its standard output and error in files.
struct TProc {
    pid_t pid = 0;
    std::string outFile, errFile;

    TProc(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& logs,
          const std::string& tag) {
        outFile = (logs / (tag + ".out")).string();
        errFile = (logs / (tag + ".err")).string();
        pid = fork();
        if (pid == 0) {
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            execProgram(program, args);
        }
    }
    std::string out() const { return readFile(outFile); }
    std::string err() const { return readFile(errFile); }
};

// Waits for child `pid` to end within `ms`; its exit code, or -1 (then it is killed).
inline int waitExit(pid_t pid, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit code of child `pid` once it has ended (128 + the signal when one ended it),
// -1 while it runs.
inline int exitCodeIfEnded(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Polls `done` until it holds or `ms` have passed.
template <class F>
bool eventually(F done, int ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace qwtest
