// Relayout (layout + justification) and rendering of a 5,000-letter column in
// three fonts and all fill modes, in both layout profiles, and the browser
// profile's relayout after one typed letter, beside HarfBuzz shaping the same
// text, run by run of one font: comparable per-letter work on the same letters.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "uhtml5metrics.h"
#include "utextlayout.h"

namespace {

// The column's letter count: each bench column is filled with this many letters,
// BM_RelayoutAfterTyping types at its middle (letter 2,500), and the summary prints it.
constexpr int letterCount = 5000;

// One document per layout profile, both living for the whole run; any profile other than gdi gets
// the browser document. The gdi document's profile is set again on every call, before either is
// returned.
TDocument& doc(TlayoutProfile profile = TlayoutProfile::browser) {
    static TDocument browser, gdi;
    gdi.view().layoutProfile = TlayoutProfile::gdi;
    return profile == TlayoutProfile::gdi ? gdi : browser;
}

// A face name, its features and a point size, handed to addLetter together for each letter.
struct Font {
    const char* face;
    TfontFeatures features;
    int size;
};

// Features with only ffBold included, for the column's second font, Times New Roman.
TfontFeatures bold() {
    TfontFeatures f;
    f.include(ffBold);
    return f;
}

// The text the column repeats: letter k is prose[k modulo its length], so the letters wrap around
// once the prose runs out.
const std::u16string prose =
    u"Now is the time for all good men to come to the aid of the party. The quick brown fox jumps over "
    u"the lazy dog, while sphinx of black quartz judges my vow; pack my box with five dozen liquor jugs. ";

// Fonts change every few words, paragraphs every ~400 letters, each with the next fill mode.
void fillColumn(int d, int count, TlayoutProfile profile = TlayoutProfile::browser) {
    // Three fonts used in turn; the font index also sets each letter's colour as font * 0x400000,
    // giving 0, 0x400000 and 0x800000.
    const Font fonts[] = {{"Arial", {}, 10}, {"Times New Roman", bold(), 12}, {"Courier New", {}, 11}};
    const tFillMode modes[] = {fmFill, fmLJ, fmRJ, fmCJ};
    TDocument& document = doc(profile);
    TDIV& div = document.divs[size_t(d)];
    // font indexes fonts, words counts spaces seen, paragraph counts paragraph breaks so each
    // break picks the next fill mode.
    int font = 0, words = 0, paragraph = 0;
    for (int k = 0; k < count; ++k) {
        char16_t ch = prose[size_t(k) % prose.size()];
        // Every 400th letter (k = 399, 799, ...) becomes a paragraph break; ++paragraph runs
        // first, so the first break picks modes[1], fmLJ, then fmRJ, fmCJ and back to fmFill.
        if (k % 400 == 399) {
            ch = u'\r';
            div.fillMode = modes[++paragraph % 4];
        }
        // Every third space moves to the next font before the space is added, so that space
        // already carries the new font: spaces 3, 6 and 9 switch Arial to Times New Roman to
        // Courier New and back to Arial.
        if (ch == u' ' && ++words % 3 == 0) font = (font + 1) % 3;
        const Font& f = fonts[font];
        addLetter(document, lmInsert, d, ch, f.face, f.features, f.size, TColor(font * 0x400000), 0);
        // The loop advances the insertion position itself after each letter, so the next letter
        // goes after it and the prose keeps its order.
        ++div.divCursor.insPos;
    }
}

// Appends an empty div, 6 inches wide, to the profile's document and returns its index, which is
// the last one in divs.
int newColumn(TlayoutProfile profile = TlayoutProfile::browser) {
    doc(profile).divs.emplace_back();
    doc(profile).divs.back().width = {6, ut_inch};
    return int(doc(profile).divs.size()) - 1;
}

// Each profile's column is built and filled once, on first request, by a function-local static
// initialiser; later calls from any benchmark return the same index. Benchmarks that change the
// column's width or letters restore them before returning.
int benchColumn(TlayoutProfile profile = TlayoutProfile::browser) {
    static const int browser = [] {
        int c = newColumn();
        fillColumn(c, letterCount);
        return c;
    }();
    static const int gdi = [] {
        int c = newColumn(TlayoutProfile::gdi);
        fillColumn(c, letterCount, TlayoutProfile::gdi);
        return c;
    }();
    return profile == TlayoutProfile::gdi ? gdi : browser;
}

// The column's letters already shaped: the relayout a width change or a scroll asks for.
void relayout(benchmark::State& state, TlayoutProfile profile) {
    const int d = benchColumn(profile);
    // One layout object reused across iterations, so the line and run counters after the loop read
    // its last result.
    TcolumnLayout layout;
    for (auto _ : state) {
        // Raising the revision marks the column as changed, so each iteration's layout call has
        // work to do.
        ++doc(profile).divs[size_t(d)].revision;
        // DoNotOptimize keeps the returned height from being dropped by the compiler.
        benchmark::DoNotOptimize(layout.layout(doc(profile), d));
        layout.justify();
    }
    state.counters["lines"] = layout.lineCount() + 1;
    state.counters["runs"] = layout.runCount();
}
void BM_Relayout(benchmark::State& state) { relayout(state, TlayoutProfile::browser); }
BENCHMARK(BM_Relayout)->Unit(benchmark::kMicrosecond);
void BM_RelayoutGdi(benchmark::State& state) { relayout(state, TlayoutProfile::gdi); }
BENCHMARK(BM_RelayoutGdi)->Unit(benchmark::kMicrosecond);

// The same letters in a column dragged between two widths, as the window does
// it: every relayout breaks other lines and writes the letters' lines and runs.
void BM_RelayoutNewWidth(benchmark::State& state) {
    const int d = benchColumn();
    TDIV& div = doc().divs[size_t(d)];
    // The starting width, put back after the loop so the shared column is the same for the
    // benchmarks that run later.
    const TDimension width = div.width;
    TcolumnLayout layout;
    bool narrow = false;
    for (auto _ : state) {
        // Iterations alternate between 80% and full width, 4.8 and 6 inches for this column, so
        // each layout breaks the lines differently from the one before.
        narrow = !narrow;
        div.width = {width.v * (narrow ? 0.8 : 1.0), width.u};
        ++div.revision;
        benchmark::DoNotOptimize(layout.layout(doc(), d));
        layout.justify();
    }
    // The width goes back and the revision is raised, so the next layout of this column sees the
    // change.
    div.width = width;
    ++div.revision;
}
BENCHMARK(BM_RelayoutNewWidth)->Unit(benchmark::kMicrosecond);

// One letter typed in the middle of a kerned word, or taken out again, and the
// column laid out and justified: only the stretch around it is shaped again.
void BM_RelayoutAfterTyping(benchmark::State& state) {
    const int d = benchColumn();
    TDIV& div = doc().divs[size_t(d)];
    TcolumnLayout layout;
    // A first layout outside the timing, so the loop measures relayouts after an edit rather than
    // the column's first layout.
    layout.layout(doc(), d);
    const int32_t at = letterCount / 2;
    bool typed = false;
    for (auto _ : state) {
        // Odd iterations insert a V at letter 2,500 with that letter's face, features, size and
        // colour; even ones erase it, so the column alternates between 5,001 and 5,000 letters.
        if (typed) {
            // Erasing goes straight to the content vector, so the revision is raised by hand here;
            // the insertion goes through addLetter.
            div.content.erase(div.content.begin() + at);
            ++div.revision;
        } else {
            div.divCursor.insPos = at;
            const Tletter& l = div.content[size_t(at)];
            addLetter(doc(), lmInsert, d, u'V', l.face, l.features, l.pointSize, l.fontcolor, 0);
        }
        typed = !typed;
        benchmark::DoNotOptimize(layout.layout(doc(), d));
        layout.justify();
    }
    // If the last iteration inserted, the V is taken out so the shared column is back to 5,000
    // letters.
    if (typed) {
        div.content.erase(div.content.begin() + at);
        ++div.revision;
    }
}
BENCHMARK(BM_RelayoutAfterTyping)->Unit(benchmark::kMicrosecond);

void BM_RenderColumn(benchmark::State& state) {
    const int d = benchColumn();
    TcolumnLayout layout;
    // Layout and justification run once, untimed; each iteration only renders with the height the
    // layout returned.
    const double h = layout.layout(doc(), d);
    layout.justify();
    for (auto _ : state) layout.render(h);
}
BENCHMARK(BM_RenderColumn)->Unit(benchmark::kMicrosecond);

// The same letters shaped by HarfBuzz, one hb_shape per stretch of one font.
class Shaper {
public:
    // L refers to the div's letters without copying them, so the div must outlive the Shaper; one
    // HarfBuzz buffer serves every run.
    explicit Shaper(const TDIV& div) : L(div.content) { buffer = hb_buffer_create(); }
    ~Shaper() {
        hb_buffer_destroy(buffer);
        for (auto& [metric, font] : fonts) hb_font_destroy(font);
    }
    // Walks k until the font changes or the end is reached and shapes [start, k): for fonts A A B
    // the runs are [0,2) and [2,3). Returns the total glyph count; an empty column gives 0.
    unsigned shapeAll() {
        unsigned glyphs = 0;
        size_t start = 0;
        for (size_t k = 1; k <= L.size(); ++k)
            if (k == L.size() || L[k].font != L[start].font) {
                glyphs += shape(start, k);
                start = k;
            }
        return glyphs;
    }

private:
    // Copies the run into UTF-16 code units, refills the reused buffer, lets HarfBuzz guess
    // script, direction and language, and shapes with no features; the result is the buffer's
    // glyph count.
    unsigned shape(size_t from, size_t to) {
        text.clear();
        for (size_t k = from; k < to; ++k) text.push_back(uint16_t(L[k].letter));
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, text.data(), int(text.size()), 0, int(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(fontOf(L[from]), buffer, nullptr, 0);
        return hb_buffer_get_length(buffer);
    }
    // Creates one hb_font_t per font handle on first use, from the metric's font file and face
    // index, and caches it. Scale is pointSize * 64, so a 12-point font gets 768 on both axes,
    // taken from the first letter seen with that handle. The face and blob are released at once;
    // the font holds its own references.
    hb_font_t* fontOf(const Tletter& l) {
        auto it = fonts.find(l.font);
        if (it != fonts.end()) return it->second;
        const THTMLmetric& m = *l.fontMetric;
        hb_blob_t* blob = hb_blob_create_from_file(m.fontFile().c_str());
        hb_face_t* face = hb_face_create(blob, unsigned(m.fontIndex()));
        hb_font_t* font = hb_font_create(face);
        hb_font_set_scale(font, l.pointSize * 64, l.pointSize * 64);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        return fonts[l.font] = font;
    }

    const std::vector<Tletter>& L;
    hb_buffer_t* buffer;
    // Cache keyed by the letters' font handle, destroyed with the Shaper.
    std::map<HFONT, hb_font_t*> fonts;
    std::vector<uint16_t> text;
};

void BM_HarfBuzzShape(benchmark::State& state) {
    // Font files are opened during the first timed iteration; later iterations find every font
    // cached.
    Shaper shaper(doc().divs[size_t(benchColumn())]);
    for (auto _ : state) benchmark::DoNotOptimize(shaper.shapeAll());
}
BENCHMARK(BM_HarfBuzzShape)->Unit(benchmark::kMicrosecond);

// Each iteration fills a new 5,000-letter column in the browser document; removing it is kept out
// of the time by pausing the timer.
void BM_AddLetter5000(benchmark::State& state) {
    for (auto _ : state) {
        const int d = newColumn();
        fillColumn(d, letterCount);
        state.PauseTiming();
        // pop_back removes the column just appended, leaving the shared bench column in place.
        doc().divs.pop_back();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddLetter5000)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration to print the comparison afterwards.
class Recorder : public benchmark::ConsoleReporter {
public:
    // Keyed by benchmark name; main reads it after every run has been reported.
    std::map<std::string, double> micros;
    void ReportRuns(const std::vector<Run>& report) override {
        ConsoleReporter::ReportRuns(report);
        for (const Run& r : report)
            micros[r.benchmark_name()] = r.GetAdjustedCPUTime();  // µs; CPU time, the machine is shared
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets QGuiApplication start without a display; overwrite 0 keeps a
    // value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Recorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);
    // A benchmark filtered out on the command line reads as 0 through map operator[]; the summary
    // prints only when both relayout and hb_shape ran.
    const double relayout = rec.micros["BM_Relayout"], render = rec.micros["BM_RenderColumn"];
    const double shape = rec.micros["BM_HarfBuzzShape"], add = rec.micros["BM_AddLetter5000"];
    const double gdi = rec.micros["BM_RelayoutGdi"], typed = rec.micros["BM_RelayoutAfterTyping"];
    const double widths = rec.micros["BM_RelayoutNewWidth"];
    if (relayout > 0 && shape > 0) {
        std::printf("\n%d letters, 3 fonts, 4 fill modes (CPU time per operation)\n", letterCount);
        // 50 µs here and 100 µs for typing are the thresholds printed as met or MISSED.
        std::printf("relayout (layout + justify), browser:    %9.1f us  (floor 50 us: %s)\n", relayout,
                    relayout < 50 ? "met" : "MISSED");
        std::printf("relayout (layout + justify), gdi:        %9.1f us\n", gdi);
        std::printf("relayout at another width, browser:      %9.1f us\n", widths);
        std::printf("one letter typed, reshaped, relaid out:  %9.1f us  (floor 100 us: %s)\n", typed,
                    typed < 100 ? "met" : "MISSED");
        std::printf("render:                                  %9.1f us\n", render);
        std::printf("hb_shape per run of one font:            %9.1f us\n", shape);
        std::printf("addLetter x %d:                        %9.1f us\n", letterCount, add);
        std::printf("ratio relayout / hb_shape: %.3f   typed / hb_shape: %.3f   render / hb_shape: %.3f\n",
                    relayout / shape, typed / shape, render / shape);
    }
    benchmark::Shutdown();
    return 0;
}
