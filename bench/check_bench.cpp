// folant --check of a 3 MB template holding 100,000 different field markers, beside the
// same template with 100,000 equal markers and beside --resave of the same file; each run
// is a process of its own, as a CI job runs it.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench_check.h"
#include "bench_process.h"

namespace {

// The process id in the name keeps simultaneous runs out of each other's files.
const std::string folder = "/tmp/qw-check-bench-" + std::to_string(getpid());
constexpr int markers = 100000;

// Columns of 100 markers each, stacked down 10 pages; names differ or are all "name".
std::string templateText(bool different) {
    std::string body;
    // 3 << 20 reserves 3 MiB, about the size of the finished template.
    body.reserve(3u << 20);
    // 100,000 / 100 / 10 = 100 columns a page, so 10 pages × 100 columns × 100 markers = 100,000
    // markers.
    const int perColumn = 100, columnsPerPage = markers / perColumn / 10;
    for (int page = 1, m = 0; page <= 10; ++page) {
        body += "<div class=\"PAGE\" id=\"PAGE" + std::to_string(page) + "\">\r\n";
        for (int c = 0; c < columnsPerPage; ++c) {
            body += "<div class=\"COLUMN\" style=\"top: 0.5in; left: 0.5in; width: 7in\">"
                    "<div class=\"PARAGRAPH\" style=\"text-align: left\"><span class=\"TEXT\" style=\"font: 8pt 'Arial'\">";
            for (int k = 0; k < perColumn; ++k, ++m) {
                // m counts over all pages, so names run f0 to f99999; otherwise all 100,000 share
                // "name".
                const std::string name = different ? "f" + std::to_string(m) : "name";
                body += "<a data-lmfield=\"" + name + "\">x</a> ";
            }
            body += "</span></div></div>\r\n";
        }
        body += "</div>\r\n";
    }
    return "<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html><head><title>T</title><style>"
           "@page { size: 210mm 297mm; margin: 0 }\r\n@media screen,print { .PAGE { width:210mm; height:297mm; } }"
           "</style></head><body>\r\n" + body + "</body></html>\r\n";
}

std::string writeTemplate(bool different) {
    const std::string path = folder + (different ? "/different.html" : "/equal.html");
    // Written before measureProcess starts, so the file write is not part of any timed run.
    std::ofstream(path, std::ios::binary) << templateText(different);
    return path;
}

void check(benchmark::State& state, bool different) {
    // The template is written once per call of the benchmark function, and all three timed runs
    // check the same file.
    qwbench::measureProcess(state, {FOLANT, "--check", writeTemplate(different)}, folder);
}

void resave(benchmark::State& state) {
    const std::string in = writeTemplate(true);
    qwbench::measureProcess(state, {FOLANT, "--resave", in, folder + "/out.html"}, folder);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The folder must exist before any benchmark writes its template into it.
    mkdir(folder.c_str(), 0700);
    // With UseManualTime, each of the three iterations reports the process's wall seconds from
    // runTimed, not the time of this process.
    benchmark::RegisterBenchmark("BM_check_100000_different_markers", check, true)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_check_100000_equal_markers", check, false)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_resave_100000_different_markers", resave)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removed only after every benchmark has finished with its files.
    std::remove((folder + "/different.html").c_str());
    std::remove((folder + "/equal.html").c_str());
    std::remove((folder + "/out.html").c_str());
    rmdir(folder.c_str());
    return qwbench::exitCode();
}
