// Key press to the end of the repaint in a column of 5,000 letters: the key event through the
// window's key path (command table, edit scope, relayout: layout, justification, rendering of
// the column) and the paint of the drawing area into an image, over 1,000 keystrokes; median
// and worst. The same keystrokes into a column on page 150 of the generated 200-page
// document. Beside them the same keystrokes into a QPlainTextEdit holding the same text,
// painted into an image of the same size. Last, Find from page 1 to a word on page 200.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <vector>

#include "UU4.h"
#include "bench_document.h"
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

// One keystroke as the keyboard delivers it to the window: a key event to the focus widget.
void pressKey(TForm1& form, int k) {
    const QChar ch(char16_t(k % 7 == 6 ? ' ' : 'a' + k % 26));
    QKeyEvent press(QEvent::KeyPress, ch == ' ' ? Qt::Key_Space : Qt::Key_A + (ch.unicode() - 'a'), Qt::NoModifier,
                    QString(ch));
    QApplication::sendEvent(form.placeHolder, &press);
}

// Types 1,000 keys into the focused column, each followed by the paint of the drawing area.
Tfigures typeInto(TForm1& form) {
    QImage image(form.area->size(), QImage::Format_ARGB32_Premultiplied);
    {
        // The column is on screen before anyone types into it.
        QPainter p(&image);
        form.FormPaint(p, form.area->rect());
    }
    // The window idles (its event loop runs) between the paint and the first keystroke.
    QApplication::processEvents();
    const Tfigures f = timeKeystrokes([&](int k) {
        pressKey(form, k);
        QPainter p(&image);
        form.FormPaint(p, form.area->rect());
    });
    benchmark::DoNotOptimize(image.constBits());
    return f;
}

// The window with the 200-page document read as folant reads a file.
void openLongDocument(TForm1& form) {
    form.show();
    QApplication::processEvents();
    const std::string& text = generatedDocument("bench.html");
    form.doc.filename = "bench.html";
    form.loadFile(form.doc.filename, &text);
}

// The first text column whose home is page `page`.
int columnOnPage(TForm1& form, int page) {
    for (size_t i = 0; i < form.doc.divs.size(); ++i) {
        const TDIV& d = form.doc.divs[i];
        if (d.gripAbsoluteY / form.doc.pageStride() + 1 == page && d.url.empty() && !isPoint(d) && !d.content.empty())
            return int(i);
    }
    return -1;
}

void BM_folant_keypress_page150(benchmark::State& state) {
    Tfigures f;
    for (auto _ : state) {
        state.PauseTiming();
        TForm1 form({});
        openLongDocument(form);
        const int d = columnOnPage(form, 150);
        if (d < 0) return state.SkipWithError("no column on page 150");
        form.Vscroll->setValue(form.doc.divs[size_t(d)].gripAbsoluteY - 100);
        form.doc.focusedDiv = d;
        form.placeHolder->setFocus();
        form.doc.divs[size_t(d)].divCursor.insPos = 50;
        form.relayout(d);
        state.ResumeTiming();
        f = typeInto(form);
    }
    report(state, f);
}

// Find from the first column of page 1 to a word on page 200 only, in milliseconds.
void BM_folant_find_to_page200(benchmark::State& state) {
    TForm1 form({});
    openLongDocument(form);
    const int last = columnOnPage(form, 200), first = columnOnPage(form, 1);
    if (last < 0 || first < 0) return state.SkipWithError("no columns on pages 1 and 200");
    form.doc.focusedDiv = last;
    form.doc.divs[size_t(last)].divCursor.insPos = 10;
    form.typeText("Zanzibar");
    for (auto _ : state) {
        const auto hit = form.findFrom("zanzibar", true, first, 0);
        if (hit.first != last) state.SkipWithError("the word was not found on page 200");
        benchmark::DoNotOptimize(hit);
    }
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
        state.ResumeTiming();
        f = typeInto(form);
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
BENCHMARK(BM_folant_keypress_page150)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_folant_find_to_page200)->Unit(benchmark::kMillisecond);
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
