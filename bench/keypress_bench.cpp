// Key press to the end of the repaint in a column of 5,000 letters: FormKeyPress, relayout
// (layout, justification, rendering of the column) and the paint of the drawing area into an
// image, over 1,000 keystrokes; median and worst. Beside it the same keystrokes into a
// QPlainTextEdit holding the same text, painted into an image of the same size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <vector>

#include "UU4.h"
#include "uheap.h"

namespace {

constexpr int letterCount = 5000;
constexpr int keystrokes = 1000;

const QString prose =
    "Now is the time for all good men to come to the aid of the party. The quick brown fox jumps over "
    "the lazy dog, while sphinx of black quartz judges my vow; pack my box with five dozen liquor jugs. ";

QString columnText() {
    QString s;
    while (s.size() < letterCount) s += prose;
    s.truncate(letterCount);
    return s;
}

struct Tfigures {
    double median = 0, worst = 0;        // wall clock
    double cpuMedian = 0, cpuWorst = 0;  // this thread's CPU time: without the other processes of a busy machine
    int worstAt = 0;
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Median and worst of the keystrokes, in milliseconds; the work runs between the clock reads.
template <class Press>
Tfigures timeKeystrokes(Press press) {
    std::vector<double> wall, cpu;
    wall.reserve(keystrokes);
    cpu.reserve(keystrokes);
    for (int k = 0; k < keystrokes; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = threadCpuMs();
        press(k);
        cpu.push_back(threadCpuMs() - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    Tfigures f;
    f.worstAt = int(std::max_element(wall.begin(), wall.end()) - wall.begin());
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    f.median = wall[wall.size() / 2];
    f.worst = wall.back();
    f.cpuMedian = cpu[cpu.size() / 2];
    f.cpuWorst = cpu.back();
    return f;
}

void report(benchmark::State& state, const Tfigures& f) {
    state.counters["median_ms"] = f.median;
    state.counters["worst_ms"] = f.worst;
    state.counters["cpu_median_ms"] = f.cpuMedian;
    state.counters["cpu_worst_ms"] = f.cpuWorst;
    state.counters["worst_at"] = f.worstAt;
}

void BM_folant_keypress(benchmark::State& state) {
    Tfigures f;
    for (auto _ : state) {
        state.PauseTiming();
        TForm1 form({});
        form.show();
        QApplication::processEvents();
        form.view.downX = 100;
        form.view.downY = 100;
        form.newDivClick();
        form.placeHolder->setFocus();
        const int d = form.doc.focusedDiv;
        for (QChar c : columnText())
            addLetter(form.doc, lmAppend, d, c.unicode(), "Arial", {}, 12, 0, 0);
        form.doc.divs[size_t(d)].divCursor.insPos = letterCount / 2;
        form.relayout(d);
        QImage image(form.area->size(), QImage::Format_ARGB32_Premultiplied);
        {
            // The column is on screen before anyone types into it.
            QPainter p(&image);
            form.FormPaint(p, form.area->rect());
        }
        // The window idles (its event loop runs) between the paint and the first keystroke.
        QApplication::processEvents();
        state.ResumeTiming();
        f = timeKeystrokes([&](int k) {
            form.FormKeyPress(char16_t(k % 7 == 6 ? ' ' : 'a' + k % 26));
            QPainter p(&image);
            form.FormPaint(p, form.area->rect());
        });
        benchmark::DoNotOptimize(image.constBits());
    }
    report(state, f);
}

void BM_QPlainTextEdit_keypress(benchmark::State& state) {
    Tfigures f;
    for (auto _ : state) {
        state.PauseTiming();
        QPlainTextEdit edit;
        edit.resize(900, 700);
        edit.setPlainText(columnText());
        edit.show();
        QApplication::processEvents();
        QTextCursor c = edit.textCursor();
        c.setPosition(letterCount / 2);
        edit.setTextCursor(c);
        QImage image(edit.size(), QImage::Format_ARGB32_Premultiplied);
        edit.render(&image);
        state.ResumeTiming();
        f = timeKeystrokes([&](int k) {
            const QChar ch(char16_t(k % 7 == 6 ? ' ' : 'a' + k % 26));
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&edit, &press);
            edit.render(&image);
        });
    }
    report(state, f);
}

BENCHMARK(BM_folant_keypress)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QPlainTextEdit_keypress)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    tuneHeapForDocuments();  // as folant's own start does
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
