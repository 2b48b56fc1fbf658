// Opening a generated 200-page document until its first page is painted, as
// whole processes: `folant --render` beside headless Chromium taking a
// screenshot of the same file. Wall time per run and peak memory (max RSS,
// from /usr/bin/time) of each; prints both side by side with the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "bench_check.h"
#include "bench_process.h"

namespace {

// A folder per process id; the document, both screenshots and the browser profile go in it and are
// removed at the end.
const std::string folder = "/tmp/qw-open-bench-" + std::to_string(getpid());
const std::string big = folder + "/big.html";
constexpr int pages = 200;

// The example invoice with its page repeated, each copy with ids of its own.
bool makeDocument() {
    // QW_SOURCE_DIR is joined to the path at compile time by string literal concatenation.
    std::ifstream in(QW_SOURCE_DIR "/examples/invoice.html", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string one = ss.str();
    const std::string end = "</div><!-- PAGE1 -->";
    const size_t from = one.find("  <div class=\"PAGE\" id=\"PAGE1\""), to = one.find(end);
    // Without the first page's opening div or its end marker there is nothing to repeat; main then
    // reports it and exits with 1.
    if (from == std::string::npos || to == std::string::npos) return false;
    const std::string page = one.substr(from, to + end.size() - from);
    std::string doc = one.substr(0, from);
    for (int k = 1; k <= pages; ++k) {
        std::string copy = page;
        const std::string id = "PAGE" + std::to_string(k);
        // Every PAGE1 in the copy becomes PAGEk, and the search resumes after the replacement, so
        // for k = 1 it moves on instead of finding the same PAGE1 forever.
        for (size_t at = copy.find("PAGE1"); at != std::string::npos; at = copy.find("PAGE1", at + id.size()))
            copy.replace(at, 5, id);
        doc += copy + "\r\n";
    }
    // The tail after the first page's end marker is appended once, after all the copies.
    doc += one.substr(to + end.size());
    std::ofstream(big, std::ios::binary) << doc;
    return true;
}

std::vector<std::string> folant() {
    return {FOLANT, "--render", big, "--page", "1", "--out", folder + "/folant.png"};
}

std::vector<std::string> chromium() {
    return qwbench::chromiumScreenshot(big, folder + "/chromium.png", folder, 794, 1122);
}

// Takes a function pointer, so each registered benchmark builds its own command when it runs.
void measure(benchmark::State& state, std::vector<std::string> (*command)()) {
    qwbench::measureProcess(state, command(), folder);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    mkdir(folder.c_str(), 0700);
    if (!makeDocument()) {
        std::fprintf(stderr, "open_bench: examples/invoice.html has no PAGE1\n");
        return 1;
    }
    // Five folant runs and three Chromium runs, with the manually set time as the reported one.
    benchmark::RegisterBenchmark("BM_open200_folant_render", measure, folant)
        ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_open200_chromium_screenshot", measure, chromium)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    qwbench::TprocessReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.figures.find("BM_open200_folant_render");
    const auto peer = reporter.figures.find("BM_open200_chromium_screenshot");
    if (ours != reporter.figures.end() && peer != reporter.figures.end()) {
        // Wall and CPU ratios are Chromium over folant, so above 1 means folant took less; memory
        // is folant over Chromium.
        const auto &a = ours->second, &b = peer->second;
        std::printf("%d-page document to its first page: wall folant %.3f s, Chromium %.3f s, %.1f x faster; "
                    "CPU folant %.3f s, Chromium %.3f s, %.1f x less; max RSS folant %.1f MB, Chromium %.1f MB "
                    "(its largest process), ratio %.2f\n",
                    pages, a.wall, b.wall, b.wall / a.wall, a.cpu, b.cpu, b.cpu / a.cpu, a.mb, b.mb, a.mb / b.mb);
    }
    for (const char* f : {"big.html", "folant.png", "chromium.png"}) unlink((folder + "/" + f).c_str());
    // The browser profile directory may hold files below it, so it is removed with rm -rf before
    // the folder itself.
    std::system(("rm -rf " + folder + "/profile").c_str());
    rmdir(folder.c_str());
    benchmark::Shutdown();
    return qwbench::exitCode();
}
