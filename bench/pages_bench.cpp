// The pages dialog on the generated 200-page document, through its command as a person uses
// it: open the dialog, move page 1 to the end (199 times Move down), OK; the window takes the
// new document over as one undo step. Beside it the floor every page edit of this kind pays:
// reading the same document (readDocument) and writing it (savetomemory).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "UHTMLout.h"
#include "UU4.h"
#include "Ubulk_form.h"
#include "bench_check.h"
#include "bench_document.h"
#include "bench_format.h"
#include "ureader.h"
#include "uheap.h"

namespace {

const std::string folder = QDir::tempPath().toStdString() + "/quenwick-bench";
const std::string documentName = folder + "/pages.html";

const std::string& document() { return generatedDocument(documentName.c_str()); }

const Tcommand& pagesCommand() {
    for (const Tcommand& c : commandTable())
        if (c.caption && std::string(c.caption) == "Pa&ges ...") return c;
    std::abort();
}

// The first page's first letter: it ends up on the last page after the move.
char16_t firstLetter(const TDocument& doc, int page) {
    for (const TDIV& d : doc.divs)
        if (d.xhomePage == page && !d.content.empty()) return d.content[0].letter;
    return 0;
}

// A reference point of each kind of graphic the generated document has.
int32_t anchorPoint(const TSVG& g) {
    switch (g.element) {
    case TSOT_RECTANGLE: return g.topleft;
    case TSOT_ARROW: return g.arrowfromPoint;
    case TSOT_TEXT: return g.textorigin;
    default: return g.fromPoint;
    }
}

void BM_pagesDialogMoveFirstToEnd(benchmark::State& state) {
    QDir().mkpath(QString::fromStdString(folder));
    std::ofstream(documentName, std::ios::binary) << document();
    TForm1 form({QString::fromStdString(documentName)});
    form.onMessage = [&state](const QString&, const QString& text) { qwbench::fail(state, text.toStdString()); };
    form.show();
    while (form.doc.pages != pageCount) QApplication::processEvents();
    for (auto _ : state) {
        form.doc.changed = false;  // no save question
        QTimer::singleShot(0, &form, [&form] {
            TForm4& d = *form.dialogs->pages;
            for (int row = 0; row + 1 < d.rows->count(); ++row) d.moveRow(row, +1);
            d.okButton->click();
        });
        form.runCommand(pagesCommand());
        if (form.doc.pages != pageCount) qwbench::fail(state, "pages lost");
    }
    if (firstLetter(form.doc, pageCount) == 0) qwbench::fail(state, "the moved page is empty");
    if (form.doc.svgs.size() != size_t(4 * pageCount)) qwbench::fail(state, "graphics lost");
    for (const TSVG& g : form.doc.svgs)
        if (form.doc.divAt(anchorPoint(g)).xhomePage != g.page) return qwbench::fail(state, "a graphic left its points' page");
}
BENCHMARK(BM_pagesDialogMoveFirstToEnd)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_readDocument(benchmark::State& state) { benchdoc::readGenerated(state, documentName.c_str()); }
BENCHMARK(BM_readDocument)->Unit(benchmark::kMillisecond);

void BM_savetomemory(benchmark::State& state) { benchdoc::writeGenerated(state, documentName.c_str()); }
BENCHMARK(BM_savetomemory)->Unit(benchmark::kMillisecond);

// Each benchmark's wall time in milliseconds (the median when repeated), for the ratio.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!r.error_occurred && (median || r.run_type == Run::RT_Iteration))
                ms[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    tuneHeapForDocuments();  // as folant's own start does
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* dialog = "BM_pagesDialogMoveFirstToEnd";
    if (reporter.ms.count(dialog) && reporter.ms.count("BM_readDocument") && reporter.ms.count("BM_savetomemory")) {
        const double floor = reporter.ms["BM_readDocument"] + reporter.ms["BM_savetomemory"];
        std::printf("pages dialog %8.1f ms   read + write (floor) %8.1f ms   ratio %.2f\n", reporter.ms[dialog], floor,
                    reporter.ms[dialog] / floor);
    }
    benchmark::Shutdown();
    return qwbench::exitCode();
}
