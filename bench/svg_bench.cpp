// A page of 500 graphics of every kind: painted by the page painter in the process
// (renderPage), and as whole processes folant --render beside headless Chromium's
// screenshot of the same saved file. The arrow shaper per arrow, beside Qt turning the
// same seven points with a QTransform.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTransform>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "UHTMLout.h"
#include "bench_check.h"
#include "bench_process.h"
#include "u4defs.h"
#include "upaint.h"
#include "ureader.h"

namespace {

// The process id keeps parallel runs in separate folders.
const std::string folder = "/tmp/qw-svg-bench-" + std::to_string(getpid());
const std::string page = folder + "/graphics.html";
constexpr int graphics = 500;

// The eight kinds in turn, on points scattered over an A4 page by a fixed sequence.
std::string makeDocument() {
    TDocument doc;
    doc.view().screenDPI = 96;
    doc.newDocument();
    uint32_t seed = 12345;
    // This is a linear congruential step with 32-bit unsigned wrap; the shift drops the weakest
    // low bits. The result is below 2^24, so it stays non-negative before the modulo. The fixed
    // seed draws the same page every run.
    auto next = [&](int range) { return int((seed = seed * 1103515245u + 12345u) >> 8) % range; };
    // x ranges over 50 to 749 and y over 40 to 1069 px.
    auto point = [&] { return doc.makePoint(next(700) + 40 + 10, next(1030) + 40); };
    for (int k = 0; k < graphics; ++k) {
        TSVG g;
        // k % 8 cycles through the kinds, so each appears 62 or 63 times among the 500.
        g.element = TSvgObjectType(k % 8);
        g.stroke = TColor(next(0xFFFFFF));
        g.stroke_width = {double(1 + next(4)), ut_px};
        // Every third graphic, from k = 0, has no fill.
        g.fill = k % 3 ? TColor(next(0xFFFFFF)) : clNone;
        // All start points share one value, so whichever field a kind reads, it gets a point.
        g.fromPoint = g.center = g.topleft = g.rrtopleft = g.arrowfromPoint = g.textorigin = point();
        g.toPoint = g.bottomRight = g.rrbottomRight = g.arrowtoPoint = point();
        g.dashStyle = k % 3;
        g.radius = {double(5 + next(40)), ut_px};
        g.rrcorner = {double(2 + next(10)), ut_px};
        // Polylines get seven points and the other kinds five.
        for (int n = 0; n < (g.element == TSOT_POLYLINE ? 7 : 5); ++n) g.polydrawlist.push_back(point());
        g.arrowWidth = {double(4 + next(16)), ut_px};
        // Only arrows get a shaper, at 96 dpi.
        if (g.element == TSOT_ARROW) g.arrow.emplace(96);
        g.rotation = next(360);
        g.Anchor = TAnchorType(k % 3);
        g.labelText = "Caption " + std::to_string(k);
        g.textFontCSS = TCStyle::createfromString(k % 2 ? "font:bold 12pt 'Arial';" : "font:italic 10pt 'Arial';");
        doc.addGraphic(std::move(g));
    }
    return savetomemory(doc);
}

// The saved page as folant opens it.
TDocument& opened() {
    static TDocument doc;
    // The document is read on the first call only; the empty svgs list marks it as unread.
    if (doc.svgs.empty()) {
        doc.view().screenDPI = 96;
        doc.newDocument();
        doc.filename = page;
        // The page count is at least 1 whatever readDocument returns.
        doc.pages = std::max(1, readDocument(doc, page) - 1);
    }
    return doc;
}

void BM_paint500_page_painter(benchmark::State& state) {
    TDocument& doc = opened();
    // Checks that reading kept all 500 graphics before anything is timed.
    if (doc.svgs.size() != size_t(graphics)) qwbench::fail(state, "graphics lost on reading");
    for (auto _ : state) {
        const QImage image = renderPage(doc, 1);
        if (image.isNull()) qwbench::fail(state, "nothing painted");
        // Keeping the pixels alive stops the render from being optimised away.
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_paint500_page_painter)->Unit(benchmark::kMillisecond);

void BM_paint500_folant_render(benchmark::State& state) {
    // The whole process is timed, start-up included, and it reads the same file as the in-process
    // painter.
    qwbench::measureProcess(state, {FOLANT, "--render", page, "--page", "1", "--out", folder + "/folant.png"}, folder);
}
BENCHMARK(BM_paint500_folant_render)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_paint500_chromium_screenshot(benchmark::State& state) {
    // The 794 × 1122 viewport is A4 at 96 dpi, rounded.
    qwbench::measureProcess(state, qwbench::chromiumScreenshot(page, folder + "/chromium.png", folder, 794, 1122),
                            folder);
}
BENCHMARK(BM_paint500_chromium_screenshot)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arrows of 1,024 different ends, so that no call is answered from the shaper's cache.
TPoint arrowEnd(int k) { return {100 + (k * 37) % 600, 100 + (k * 91) % 900}; }

void BM_arrow_shaper(benchmark::State& state) {
    Tarrow shaper(96);
    int k = 0;
    for (auto _ : state) {
        ++k;
        benchmark::DoNotOptimize(shaper.transformPath({400, 500}, arrowEnd(k & 1023), 12, 96));
        // Reading svgPath makes building the path text part of each timed call.
        benchmark::DoNotOptimize(shaper.svgPath().data());
    }
}
BENCHMARK(BM_arrow_shaper);

// The peer: the same outline (seven points about the tip) turned by Qt's QTransform.
void BM_arrow_qtransform(benchmark::State& state) {
    int k = 0;
    for (auto _ : state) {
        ++k;
        const TPoint to = arrowEnd(k & 1023);
        // The outline has its tip at the origin, a head 4s = 24 px wide and 3s = 18 px long, and a
        // shaft 2s = 12 px wide reaching back by the arrow's length.
        const double dx = to.x - 400, dy = to.y - 500, length = std::hypot(dx, dy), s = 6;
        const QPolygonF outline({{0, 0}, {2 * s, -3 * s}, {s, -3 * s}, {s, -length}, {-s, -length}, {-s, -3 * s},
                                 {-2 * s, -3 * s}});
        QTransform t;
        // Translation is set before rotation, so each point is rotated about the tip and then
        // moved to the arrow's end.
        t.translate(to.x, to.y);
        t.rotate(-arrowAngle(dx, dy));
        benchmark::DoNotOptimize(t.map(outline).toPolygon());
    }
}
BENCHMARK(BM_arrow_qtransform);

}  // namespace

int main(int argc, char** argv) {
    // The last argument is 0, so a platform already set in the environment is kept.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    mkdir(folder.c_str(), 0700);
    // The page is written once, before any benchmark, so all three paint benchmarks read the same
    // file.
    std::ofstream(page, std::ios::binary) << makeDocument();
    qwbench::TprocessReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.figures.find("BM_paint500_folant_render");
    const auto peer = reporter.figures.find("BM_paint500_chromium_screenshot");
    // The summary needs both whole-process runs. For example, Chromium at 1.5 s and folant at 0.3
    // s prints 5.0 x faster.
    if (ours != reporter.figures.end() && peer != reporter.figures.end()) {
        const auto &a = ours->second, &b = peer->second;
        std::printf("A page of %d graphics, whole processes: wall folant %.3f s, Chromium %.3f s, %.1f x faster; "
                    "CPU folant %.3f s, Chromium %.3f s, %.1f x less\n",
                    graphics, a.wall, b.wall, b.wall / a.wall, a.cpu, b.cpu, b.cpu / a.cpu);
    }
    for (const char* f : {"graphics.html", "folant.png", "chromium.png"}) unlink((folder + "/" + f).c_str());
    // Chromium's profile is a directory tree, so it is removed recursively. The rmdir after it
    // succeeds only once the folder is empty.
    std::system(("rm -rf " + folder + "/profile").c_str());
    rmdir(folder.c_str());
    benchmark::Shutdown();
    return qwbench::exitCode();
}
