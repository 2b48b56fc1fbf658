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
#include <random>
#include <string>

#include "UHTMLout.h"
#include "u4defs.h"
#include "ureader.h"
#include "utextlayout.h"

namespace {

constexpr int pageCount = 200, lettersPerColumn = 100;
const char* const documentName = "/tmp/quenwick-bench/format.html";

const std::u16string prose =
    u"Now is the time for all good men to come to the aid of the party. The quick brown fox jumps over "
    u"the lazy dog & sphinx of black quartz judges my vow < pack my box with five dozen liquor jugs > ";

// A noisy picture compresses badly, so that the data URLs carry most of the bytes.
std::string pictureData() {
    QImage img(48, 40, QImage::Format_RGB32);
    std::mt19937 rng(1);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, rng() & 0xFFFFFF);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png.toBase64().toStdString();
}

void textColumn(TDocument& doc, int page, int k, int& letter) {
    const int d = doc.newColumn(72, (page - 1) * doc.pageStride() + 96 * k - 10);
    TDIV& div = doc.divs[size_t(d)];
    div.width = {3.5, ut_inch};
    const tFillMode modes[] = {fmFill, fmLJ, fmRJ, fmCJ};
    div.fillMode = modes[(page + k) % 4];
    for (int i = 0; i < lettersPerColumn; ++i, ++letter) {
        const char16_t c = i == 60 ? u'\r' : prose[size_t(letter) % prose.size()];
        const bool bold = (letter / 17) % 3 == 0;
        TfontFeatures f;
        if (bold) f.include(ffBold);
        addLetter(doc, lmInsert, d, c, bold ? "Times New Roman" : "Arial", f, 10 + (letter / 40) % 3, bold ? 0x203040 : 0, 0);
        ++div.divCursor.insPos;
    }
    TcolumnLayout layout;
    layout.layout(doc, d);
    layout.place();
}

int pointAt(TDocument& doc, int page, int x, int y) { return doc.makePoint(x + 10, (page - 1) * doc.pageStride() + y); }

void graphics(TDocument& doc, int page) {
    const int a = pointAt(doc, page, 72, 700), b = pointAt(doc, page, 700, 700), c = pointAt(doc, page, 300, 900);
    TSVG line;
    line.page = page;
    line.fromPoint = a;
    line.toPoint = b;
    doc.addGraphic(line);
    TSVG rect = line;
    rect.element = TSOT_RECTANGLE;
    rect.topleft = a;
    rect.bottomRight = c;
    doc.addGraphic(rect);
    TSVG arrow = line;
    arrow.element = TSOT_ARROW;
    arrow.arrowfromPoint = c;
    arrow.arrowtoPoint = b;
    arrow.arrowWidth = {0.1, ut_inch};
    arrow.arrow.emplace(doc.screenDPI());
    doc.addGraphic(arrow);
    TSVG caption = line;
    caption.element = TSOT_TEXT;
    caption.textorigin = c;
    caption.rotation = 15;
    caption.labelText = "Page " + std::to_string(page);
    caption.textFontCSS = TCStyle::createfromString("font:bold 12pt 'Arial';");
    doc.addGraphic(caption);
}

const std::string& document() {
    static const std::string text = [] {
        TDocument doc;
        doc.newDocument();
        doc.filename = documentName;
        doc.documentTitle = "Benchmark";
        const std::string png = pictureData();
        int letter = 0;
        for (int p = 1; p <= pageCount; ++p) {
            if (p > 1) doc.overlays.emplace_back(p);
            textColumn(doc, p, 1, letter);
            textColumn(doc, p, 3, letter);
            const int d = doc.newColumn(400, (p - 1) * doc.pageStride() + 500);
            doc.divs[size_t(d)].url = "data:image/png;base64,Picture " + std::to_string(p);
            doc.divs[size_t(d)].mime = "data:image/png;base64," + png;
            doc.divs[size_t(d)].width = {2, ut_inch};
            graphics(doc, p);
        }
        return savetomemory(doc);
    }();
    return text;
}

void BM_readDocument(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        TDocument doc;
        doc.newDocument();
        doc.filename = documentName;
        if (readDocument(doc, documentName, &text) != pageCount + 1) state.SkipWithError("pages lost");
    }
}
BENCHMARK(BM_readDocument)->Unit(benchmark::kMillisecond);

void BM_savetomemory(benchmark::State& state) {
    const std::string& text = document();
    TDocument doc;
    doc.newDocument();
    doc.filename = documentName;
    readDocument(doc, documentName, &text);
    for (auto _ : state) {
        const std::string out = savetomemory(doc);
        if (out.size() != text.size()) state.SkipWithError("written document differs in size");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_savetomemory)->Unit(benchmark::kMillisecond);

void BM_pugixml_load(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        pugi::xml_document d;
        const pugi::xml_parse_result r = d.load_buffer(doc.data(), doc.size());
        if (!r) state.SkipWithError(r.description());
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
    d.load_buffer(doc.data(), doc.size());
    for (auto _ : state) {
        StringWriter w;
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
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && !median)) continue;
            ms[r.run_name.function_name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    readerNotice = [](const std::string&, const std::string&) {};
    benchmark::Initialize(&argc, argv);
    const std::string& text = document();
    TDocument doc;
    readDocument(doc, documentName, &text);
    size_t letters = 0;
    for (const TDIV& d : doc.divs) letters += d.content.size();
    std::printf("document: %d pages, %.2f MB, %zu letters, %zu graphics\n", pageCount, text.size() / 1e6, letters,
                doc.svgs.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* peer) {
        if (reporter.ms.count(ours) && reporter.ms.count(peer))
            std::printf("%-16s %8.2f ms   %-16s %8.2f ms   ratio %.1f\n", ours, reporter.ms[ours], peer, reporter.ms[peer],
                        reporter.ms[ours] / reporter.ms[peer]);
    };
    ratio("BM_readDocument", "BM_pugixml_load");
    ratio("BM_savetomemory", "BM_pugixml_save");
    benchmark::Shutdown();
    return 0;
}
