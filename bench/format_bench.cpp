// Reading and writing a generated 200-page document (about 2 MB: 40,000
// letters, an inline picture and graphics on every page) with readDocument and
// savetomemory, beside pugixml loading the same bytes into its DOM and saving it.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <pugixml.hpp>
#include <string>

#include "bench_check.h"
#include "bench_document.h"
#include "bench_format.h"
#include "u4defs.h"
#include "ureader.h"
#include "utextlayout.h"

namespace {

// Every benchmark here passes this same name, so the document generated once under it is the one
// all of them use.
const char* const documentName = "/tmp/quenwick-bench/format.html";

const std::string& document() { return generatedDocument(documentName); }

void BM_readDocument(benchmark::State& state) { benchdoc::readGenerated(state, documentName); }
BENCHMARK(BM_readDocument)->Unit(benchmark::kMillisecond);

void BM_savetomemory(benchmark::State& state) { benchdoc::writeGenerated(state, documentName); }
BENCHMARK(BM_savetomemory)->Unit(benchmark::kMillisecond);

void BM_pugixml_load(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        pugi::xml_document d;
        // The HTML is parsed as XML; a parse error makes the benchmark, and with it the program,
        // fail.
        const pugi::xml_parse_result r = d.load_buffer(doc.data(), doc.size());
        if (!r) qwbench::fail(state, r.description());
        benchmark::DoNotOptimize(d.first_child());
    }
}
BENCHMARK(BM_pugixml_load)->Unit(benchmark::kMillisecond);

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

void BM_pugixml_save(benchmark::State& state) {
    const std::string& doc = document();
    pugi::xml_document d;
    // Parsed once outside the loop, so only saving is timed.
    d.load_buffer(doc.data(), doc.size());
    for (auto _ : state) {
        StringWriter w;
        // Reserving 1.25 × the input (about 2.5 MB for 2 MB) lets the writer append without
        // reallocating on each iteration.
        w.out.reserve(doc.size() + doc.size() / 4);
        d.save(w);
        benchmark::DoNotOptimize(w.out.data());
    }
}
BENCHMARK(BM_pugixml_save)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's CPU time in milliseconds (the median when repeated) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Plain runs are kept, and of the aggregates only the median, which comes after the
            // repetitions and so overwrites the last single run; mean and stddev are skipped.
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && !median)) continue;
            // In the benchmarks' unit, milliseconds here.
            ms[r.run_name.function_name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Set before the application is made, so it starts without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Made before document() runs, because generating the document draws and encodes its picture
    // with QImage.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Generating the document here keeps that cost out of the first timed benchmark.
    const std::string& text = document();
    TDocument doc;
    readDocument(doc, documentName, &text, benchdoc::quiet);
    size_t letters = 0;
    for (const TDIV& d : doc.divs) letters += d.content.size();
    std::printf("document: %d pages, %.2f MB, %zu letters, %zu graphics\n", pageCount, text.size() / 1e6, letters,
                doc.svgs.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints a line only when both benchmarks ran without error.
    auto ratio = [&](const char* ours, const char* peer) {
        if (reporter.ms.count(ours) && reporter.ms.count(peer))
            std::printf("%-16s %8.2f ms   %-16s %8.2f ms   ratio %.1f\n", ours, reporter.ms[ours], peer, reporter.ms[peer],
                        reporter.ms[ours] / reporter.ms[peer]);
    };
    ratio("BM_readDocument", "BM_pugixml_load");
    ratio("BM_savetomemory", "BM_pugixml_save");
    benchmark::Shutdown();
    return qwbench::exitCode();
}
