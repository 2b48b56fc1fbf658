// Opening a generated 200-page document until its first page is painted, as
// whole processes: `folant --render` beside headless Chromium taking a
// screenshot of the same file. Wall time per run and peak memory (max RSS,
// from /usr/bin/time) of each; prints both side by side with the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_check.h"

extern char** environ;

namespace {

const std::string folder = "/tmp/qw-open-bench-" + std::to_string(getpid());
const std::string big = folder + "/big.html";
constexpr int pages = 200;

// The example invoice with its page repeated, each copy with ids of its own.
bool makeDocument() {
    std::ifstream in(QW_SOURCE_DIR "/examples/invoice.html", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string one = ss.str();
    const std::string end = "</div><!-- PAGE1 -->";
    const size_t from = one.find("  <div class=\"PAGE\" id=\"PAGE1\""), to = one.find(end);
    if (from == std::string::npos || to == std::string::npos) return false;
    const std::string page = one.substr(from, to + end.size() - from);
    std::string doc = one.substr(0, from);
    for (int k = 1; k <= pages; ++k) {
        std::string copy = page;
        const std::string id = "PAGE" + std::to_string(k);
        for (size_t at = copy.find("PAGE1"); at != std::string::npos; at = copy.find("PAGE1", at + id.size()))
            copy.replace(at, 5, id);
        doc += copy + "\r\n";
    }
    doc += one.substr(to + end.size());
    std::ofstream(big, std::ios::binary) << doc;
    return true;
}

struct Tusage {
    long kib = 0;       // peak RSS of the largest process
    double cpu = 0;     // user + system seconds of the process and the children it waited for
};

// Runs args under /usr/bin/time; the wall seconds, or -1 when it failed.
double run(const std::vector<std::string>& args, Tusage& usage) {
    const std::string rss = folder + "/rss.txt";
    std::vector<std::string> all = {"/usr/bin/time", "-f", "%M %U %S", "-o", rss};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int status = 0;
    const bool ok = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0 &&
                    waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&quiet);
    double user = 0, sys = 0;
    std::ifstream(rss) >> usage.kib >> user >> sys;
    usage.cpu = user + sys;
    return ok ? seconds : -1;
}

std::vector<std::string> folant() {
    return {FOLANT, "--render", big, "--page", "1", "--out", folder + "/folant.png"};
}

std::vector<std::string> chromium() {
    return {"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-extensions", "--hide-scrollbars", "--force-device-scale-factor=1",
            "--user-data-dir=" + folder + "/profile", "--window-size=794,1122",
            "--screenshot=" + folder + "/chromium.png", "file://" + big};
}

void measure(benchmark::State& state, std::vector<std::string> (*command)()) {
    long peak = 0;
    double cpu = 0;
    int runs = 0;
    for (auto _ : state) {
        Tusage u;
        const double s = run(command(), u);
        if (s < 0) {
            qwbench::fail(state, "the command failed (is it installed?)");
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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    mkdir(folder.c_str(), 0700);
    if (!makeDocument()) {
        std::fprintf(stderr, "open_bench: examples/invoice.html has no PAGE1\n");
        return 1;
    }
    benchmark::RegisterBenchmark("BM_open200_folant_render", measure, folant)
        ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_open200_chromium_screenshot", measure, chromium)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.figures.find("BM_open200_folant_render");
    const auto peer = reporter.figures.find("BM_open200_chromium_screenshot");
    if (ours != reporter.figures.end() && peer != reporter.figures.end()) {
        const auto &a = ours->second, &b = peer->second;
        std::printf("%d-page document to its first page: wall folant %.3f s, Chromium %.3f s, %.1f x faster; "
                    "CPU folant %.3f s, Chromium %.3f s, %.1f x less; max RSS folant %.1f MB, Chromium %.1f MB "
                    "(its largest process), ratio %.2f\n",
                    pages, a.wall, b.wall, b.wall / a.wall, a.cpu, b.cpu, b.cpu / a.cpu, a.mb, b.mb, a.mb / b.mb);
    }
    for (const char* f : {"big.html", "rss.txt", "folant.png", "chromium.png"}) unlink((folder + "/" + f).c_str());
    std::system(("rm -rf " + folder + "/profile").c_str());
    rmdir(folder.c_str());
    benchmark::Shutdown();
    return qwbench::exitCode();
}
