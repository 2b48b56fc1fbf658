// html() documents per second for a 50 KB template, with the template cache and
// without it (every call loads, tokenizes, parses and indexes the file again).
// A reader process takes the documents from the ring as a viewer would.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "bench_check.h"
#include "QWLua.h"
#include "ummio.h"

namespace {

constexpr int fieldCount = 30;
// Filled by TRateReporter, keyed by the full benchmark name.
std::map<std::string, double> perSecond;

// Three pages of columns with styled runs and 30 field markers, about 50 KB.
std::string makeTemplate() {
    std::string t = "<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html><head><title>t</title></head><body>\r\n";
    int field = 0;
    for (int page = 1; page <= 3; ++page) {
        t += "<div class=\"PAGE\" id=\"PAGE" + std::to_string(page) + "\">\r\n";
        // The test is on the whole template, so page 1 ends past 16,800 bytes, page 2 past 33,600
        // and page 3 past 50,400: about 50 KB.
        for (int col = 1; t.size() < page * 16800u; ++col) {
            t += "  <div style=\"width: 3.000in; position:absolute; top: " + std::to_string(col) +
                 ".00in; left: 1.00in;\" class=\"COLUMN\" id=\"P" + std::to_string(page) + "C" + std::to_string(col) +
                 "\"><div class=\"PARAGRAPH\" style=\"line-height:8px;\">";
            t += "<span style=\"font: normal normal 10pt 'Arial';color:black;\" class=\"TEXT\">Filler text of a column</span>";
            // A marker goes in every third column; the count carries across pages and stops at 30.
            if (field < fieldCount && col % 3 == 0)
                t += "<a data-lmfield=\"f" + std::to_string(++field) + "\">f</a>";
            t += "</div></div>\r\n";
        }
        t += "</div>\r\n";
    }
    return t + "</body></html>\r\n";
}

// Takes documents until the one that ends the series.
int drain(const std::string& ring) {
    Tmmio reader(ring);
    for (;;) {
        uint8_t kind = 0;
        std::string_view payload;
        // A failed read ends the child with status 1; the document of kind mk_lastDocument ends it
        // with 0.
        if (!mmGetMessage(reader.mmWaitforRead(), kind, payload)) return 1;
        if (kind == mk_lastDocument) return 0;
    }
}

void runHtml(benchmark::State& state, bool cache) {
    std::string dir = std::filesystem::temp_directory_path() / ("html-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/t.html", std::ios::binary) << makeTemplate();
    std::string ring = "htmlbench-" + std::to_string(getpid());
    // Any ring left under this name is removed, then the ring is created in its own block before
    // the fork, so the reader child opens an existing ring.
    Tmmio::unlinkRing(ring);
    { Tmmio create(ring); }
    pid_t reader = fork();
    // _exit keeps the child from running the rest of the benchmark or the parent's exit handlers.
    if (reader == 0) _exit(drain(ring));
    TQWLua host;
    host.cacheTemplates = cache;
    // Lua globals: file and ring, fields f1 to f30 with values such as "value 1 & more", and
    // send(), which returns html()'s result for the loop to test.
    std::string setup = "file, ring = '" + dir + "/t.html', '" + ring + "'\nfields = {}\nfor i = 1, " +
                        std::to_string(fieldCount) + " do fields['f' .. i] = 'value ' .. i .. ' & more' end\n" +
                        "function send() return html(file, fields, ring) end";
    if (host.doString(setup) != LUA_OK) qwbench::fail(state, "setup failed");
    for (auto _ : state) {
        lua_getglobal(host.state(), "send");
        // The one result is popped each iteration so the Lua stack does not grow.
        if (lua_pcall(host.state(), 0, 1, 0) != LUA_OK || !lua_toboolean(host.state(), -1)) qwbench::fail(state, "html failed");
        lua_pop(host.state(), 1);
    }
    // nil fields ask for the document that ends the series, so the reader returns and waitpid can
    // finish.
    host.doString("html(file, nil, ring)");
    int status = 0;
    waitpid(reader, &status, 0);
    // One document per iteration, so the report shows documents per second.
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir + "/t.html"));
    Tmmio::unlinkRing(ring);
    std::filesystem::remove_all(dir);
}

void BM_HtmlCached(benchmark::State& state) { runHtml(state, true); }
void BM_HtmlUncached(benchmark::State& state) { runHtml(state, false); }

// Keeps each benchmark's documents per CPU second for the ratio.
class TRateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.iterations > 0 && r.GetAdjustedCPUTime() > 0)
                perSecond[r.benchmark_name()] = 1e6 / r.GetAdjustedCPUTime();  // µs per document
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_HtmlCached)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_HtmlUncached)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // MinTime adds "/min_time:2.000" to the names; a key that differs reads 0, and the ratio is
    // not printed.
    double cached = perSecond["BM_HtmlCached/min_time:2.000"], uncached = perSecond["BM_HtmlUncached/min_time:2.000"];
    if (cached > 0 && uncached > 0)
        std::printf("html() documents/s (CPU time): cached %.0f, uncached %.0f, ratio cached / uncached %.2f\n", cached,
                    uncached, cached / uncached);
    return qwbench::exitCode();
}
