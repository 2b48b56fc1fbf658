// File, Merge in the editor window: a 100-page document open, another 100-page document
// merged into it (read, pages kept, IDs checked, shown), in milliseconds. Beside it the
// floor: reading both documents into fresh documents without a window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>

#include "UU4.h"
#include "bench_document.h"
#include "ureader.h"

namespace {

// Both generated documents have this many pages.
constexpr int pages = 100;

struct Tfiles {
    QTemporaryDir dir;
    std::string first, second;
    // Writes both documents into a temporary directory that is removed with the Tfiles.
    Tfiles() {
        first = (dir.path() + "/first.html").toStdString();
        second = (dir.path() + "/second.html").toStdString();
        for (const std::string& f : {first, second})
            std::ofstream(f, std::ios::binary) << benchdoc::makeDocument(f.c_str(), pages);
    }
};

// Built on first call and kept for the program's life, so both benchmarks use the same two files.
const Tfiles& files() {
    static const Tfiles f;
    return f;
}

double sinceMs(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_MergeTwo100PageDocuments(benchmark::State& state) {
    // Points XDG_CONFIG_HOME into the temporary directory, so the window reads and writes its
    // configuration there.
    qputenv("XDG_CONFIG_HOME", (files().dir.path() + "/config").toLocal8Bit());
    TForm1 form({});
    // The window's messages are printed to stderr.
    form.onMessage = [](const QString&, const QString& text) { fprintf(stderr, "%s\n", qPrintable(text)); };
    size_t columns = 0;
    for (auto _ : state) {
        // The document is opened before t0 is taken, so only the merge is timed; with
        // UseManualTime, SetIterationTime's seconds are the reported time.
        form.openAs(files().first, files().first);
        const auto t0 = std::chrono::steady_clock::now();
        // A refused merge marks the run with an error, and the iteration's time is still set.
        if (!form.mergeFrom(files().second, nullptr)) state.SkipWithError("merge refused");
        state.SetIterationTime(sinceMs(t0) / 1000);
        columns = form.doc.divs.size();
    }
    state.counters["columns"] = double(columns);
}
BENCHMARK(BM_MergeTwo100PageDocuments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadBoth100PageDocuments(benchmark::State& state) {
    size_t columns = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        columns = 0;
        // Each document is read into a fresh TDocument, and one iteration's time covers both
        // reads.
        for (const std::string& f : {files().first, files().second}) {
            TDocument doc;
            doc.newDocument();
            doc.filename = f;
            readDocument(doc, f);
            columns += doc.divs.size();
        }
        state.SetIterationTime(sinceMs(t0) / 1000);
    }
    state.counters["columns"] = double(columns);
}
BENCHMARK(BM_ReadBoth100PageDocuments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
