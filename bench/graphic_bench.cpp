// Create in the vector graphic dialog of the editor window (offscreen): one circle added to a
// page that holds 500 graphics, through the dialog's Create (checks, the document's undo
// snapshot, the new graphic, repaint), in milliseconds. Beside it the floor: the same circle
// made from the same rows by the model alone, without window or undo step.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>

#include "UU4.h"
#include "Usvg.h"
#include "bench_check.h"

namespace {

constexpr int graphics = 500;

double sinceMs(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Four points and 500 graphics of every kind but the caption on page 1.
void fill(benchmark::State& state, TDocument& doc) {
    for (auto [x, y] : {std::pair{96, 96}, {288, 192}, {192, 288}, {96, 288}}) doc.makePoint(x, y);
    const TpointNames points = pointsOnPage(doc, 1);
    const TsvgDefaults defaults;
    std::string error;
    for (int i = 0; i < graphics; ++i) {
        const TSvgObjectType type = createKinds()[size_t(i % 7)].type;
        TsvgRows rows = createRows(type, points, defaults);
        setRowValue(rows, "Points", "0 1 2 3");
        if (createGraphic(doc, type, 1, rows, points, error) < 0) qwbench::fail(state, "graphic refused: " + error);
    }
}

void BM_DialogCreateIn500Graphics(benchmark::State& state) {
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit());
    TForm1 form({});
    form.onMessage = [&state](const QString&, const QString& text) { qwbench::fail(state, text.toStdString()); };
    fill(state, form.doc);
    form.afterDocumentEdit();
    Tsvg& dialog = *form.dialogs->svg;
    for (auto _ : state) {
        form.view.downY = form.view.clientTopMemo + 5;
        form.Draw1Click();
        const auto t0 = std::chrono::steady_clock::now();
        dialog.goButton->click();
        state.SetIterationTime(sinceMs(t0) / 1000);
    }
    if (form.doc.svgs.size() != size_t(graphics) + state.iterations()) qwbench::fail(state, "a circle was not made");
    state.counters["graphics"] = double(form.doc.svgs.size());
}
BENCHMARK(BM_DialogCreateIn500Graphics)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ModelCreateIn500Graphics(benchmark::State& state) {
    TDocument doc;
    doc.newDocument();
    fill(state, doc);
    const TpointNames points = pointsOnPage(doc, 1);
    const TsvgRows rows = createRows(TSOT_CIRCLE, points, TsvgDefaults{});
    std::string error;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (createGraphic(doc, TSOT_CIRCLE, 1, rows, points, error) < 0) qwbench::fail(state, error);
        state.SetIterationTime(sinceMs(t0) / 1000);
    }
}
BENCHMARK(BM_ModelCreateIn500Graphics)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return qwbench::exitCode();
}
