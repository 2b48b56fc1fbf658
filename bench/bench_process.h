// Whole processes timed for the benchmarks that measure a peer program: wall time,
// CPU time and peak memory of one run, and the headless Chromium screenshot command.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <fstream>
#include <string>
#include <vector>
#include <fcntl.h>
#include <csignal>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_check.h"

extern char** environ;

namespace qwbench {

struct Tusage {
    long kib = 0;    // peak RSS of the largest process
    double cpu = 0;  // user + system seconds of the whole process tree
};

// One run of args, output dropped, measured over its whole process tree: a browser does not
// wait for all of its helper processes, so the bench adopts orphans (as a subreaper) and
// reaps them too; what is left 10 s after the program ended is killed. The wall seconds,
// or -1 when it failed; exitCode gets the program's status.
inline double runTimed(const std::vector<std::string>& args, const std::string& /*folder*/, Tusage& usage,
                       int* exitCode = nullptr) {
    static const bool adopting = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)adopting;
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t group;  // its own process group, so that leftovers can be killed together
    posix_spawnattr_init(&group);
    posix_spawnattr_setflags(&group, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&group, 0);
    rusage before{}, after{}, one{};
    getrusage(RUSAGE_CHILDREN, &before);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int status = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &quiet, &group, argv.data(), environ) == 0;
    const bool ok = spawned && wait4(pid, &status, 0, &one) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (exitCode) *exitCode = spawned && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usage.kib = one.ru_maxrss;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (bool killed = false;;) {
        int st;
        const pid_t r = spawned ? wait4(-pid, &st, WNOHANG, &one) : -1;
        if (r > 0) {
            usage.kib = std::max(usage.kib, one.ru_maxrss);
            continue;
        }
        if (r < 0) break;  // none of its group left
        if (!killed && spawned && std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            killed = true;
        }
        usleep(2000);
    }
    getrusage(RUSAGE_CHILDREN, &after);
    posix_spawnattr_destroy(&group);
    posix_spawn_file_actions_destroy(&quiet);
    auto cpuSeconds = [](const rusage& u) {
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    usage.cpu = cpuSeconds(after) - cpuSeconds(before);
    return ok ? seconds : -1;
}

// Headless Chromium painting the file's first screen of width x height into png, with a
// throwaway profile under folder.
inline std::vector<std::string> chromiumScreenshot(const std::string& file, const std::string& png,
                                                   const std::string& folder, int width, int height) {
    return {"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-extensions", "--hide-scrollbars", "--force-device-scale-factor=1",
            "--user-data-dir=" + folder + "/profile",
            "--window-size=" + std::to_string(width) + "," + std::to_string(height), "--screenshot=" + png,
            "file://" + file};
}

// One process run per iteration (manual time: its wall time), with its peak memory
// (maxRSS_MB, the largest of the runs) and mean CPU seconds (cpu_s) as counters.
inline void measureProcess(benchmark::State& state, const std::vector<std::string>& args, const std::string& folder) {
    long peak = 0;
    double cpu = 0;
    int runs = 0;
    for (auto _ : state) {
        Tusage u;
        const double s = runTimed(args, folder, u);
        if (s < 0) {
            fail(state, "the command failed (is it installed?)");
            break;
        }
        state.SetIterationTime(s);
        peak = std::max(peak, u.kib);
        cpu += u.cpu;
        ++runs;
    }
    state.counters["maxRSS_MB"] = double(peak) / 1024;
    state.counters["cpu_s"] = runs ? cpu / runs : 0;
}

// The console table, keeping each process benchmark's wall seconds, CPU seconds and
// peak memory by name for the comparison printed after it.
class TprocessReporter : public benchmark::ConsoleReporter {
public:
    TprocessReporter() : ConsoleReporter(OO_Tabular) {}
    struct Tfigures {
        double wall, cpu, mb;
    };
    std::map<std::string, Tfigures> figures;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto mb = r.counters.find("maxRSS_MB"), cpu = r.counters.find("cpu_s");
            if (!r.error_occurred && mb != r.counters.end() && cpu != r.counters.end())
                figures[r.run_name.function_name] = {r.GetAdjustedRealTime() / 1e3, cpu->second, mb->second};
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace qwbench
