/*
 * Runs a program under test in a child process and hands back its exit code and output. TempDir
 * makes a unique folder with mkdtemp and removes it with everything in it when destroyed.
 * runTarvik writes standard input to a file in its own TempDir, builds a small environment, and
 * forks. The child gets its own process group, takes the capture files as standard input, output
 * and error, changes to cwd and execs. The parent polls until the child ends, killing the whole
 * group past runLimitSeconds, then reads the captured files before the capture folder is removed.
 */
#include "tarvik_run.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tarvik-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    fs::remove_all(dir, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    // Binary mode writes the bytes unchanged; the stream truncates an existing file, and nothing
    // is written when the folder is missing.
    std::ofstream(file(name), std::ios::binary) << bytes;
}

std::string TempDir::read(const std::string& name) const { return readFile(file(name)); }

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A run that hangs is killed with everything it started, and fails the test.
static int waitLimited(pid_t pid, bool& killed) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(runLimitSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end && !killed) {
            kill(-pid, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(killed ? 1 : 5));
    }
    return status;
}

std::string scriptPath(const std::string& name) { return std::string(RUNNER_TESTS) + "/scripts/" + name; }
std::string dataPath(const std::string& name) { return std::string(RUNNER_TESTS) + "/data/" + name; }

TarvikRun runTarvik(const std::vector<std::string>& args, const std::string& cwd, const std::vector<std::string>& env,
                    const std::string& program, const std::string& input) {
    TempDir capture;
    std::string outName = capture.file("out"), errName = capture.file("err"), inName = capture.file("in");
    capture.write("in", input);
    // Only PATH and LC_ALL, plus any sanitizer options set for the test, reach the program.
    std::vector<std::string> envText = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = getenv(keep)) envText.push_back(std::string(keep) + "=" + v);
    for (const std::string& e : env) {
        // The name keeps its '=', so a given "LC_ALL=C" replaces "LC_ALL=C.UTF-8" but would not
        // remove an entry whose name merely begins with LC_ALL.
        std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(envText, [&](const std::string& t) { return t.rfind(name, 0) == 0; });
        envText.push_back(e);
    }

    pid_t pid = fork();
    if (pid == 0) {
        // Both child and parent set the group, so the group exists whichever runs first and
        // kill(-pid) reaches it.
        setpgid(0, 0);
        int in = open(inName.c_str(), O_RDONLY);
        int out = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // 126 for a bad cwd and 127 for a failed exec keep the two apart in exitCode.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    setpgid(pid, pid);
    bool killed = false;
    int status = waitLimited(pid, killed);
    TarvikRun r;
    // A death by signal becomes 128 + signal: SIGKILL (9) gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readFile(outName);
    r.err = readFile(errName);
    if (killed) ADD_FAILURE() << program << " killed after " << runLimitSeconds << " s\n" << r.err;
    return r;
}
