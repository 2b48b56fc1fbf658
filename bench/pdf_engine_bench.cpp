// The PDF engine folant prints through (Qt's QPdfWriter) beside cairo's PDF surface, on the
// same 200 pages: lines of positioned glyphs in two faces (embedded as subsets, the text
// selectable), a lossless picture and a few rules a page, written to memory. What `folant
// --pdf` spends outside the engine (start-up, reading, layout) is the same whichever
// engine draws, so this tells how much another PDF library could win.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <QBuffer>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_check.h"

namespace {

// Each engine draws 200 pages of 50 glyph runs, which makes 10,000 runs per call. Every page
// repeats the same 50 lines, so only the page machinery and the per-run cost grow with the page
// count.
constexpr int pageCount = 200, linesPerPage = 50;
constexpr double pagePx[2] = {793.7, 1122.5}, fontPx = 13.333;  // A4; 10 pt
// The sentence is 88 ASCII letters long, and each letter maps to one byte and one glyph. The
// constructor doubles it so that a 90-letter window still fits.
const char* const prose = "Invoice 2026-0117 for the quick brown fox, who jumps over 23 lazy dogs: 11.02 EUR each. ";

// The file is the one fontconfig matched. The FreeType face is opened from that file and is owned
// by Tcontent, which frees it in its destructor.
struct Tface {
    std::string file;
    FT_Face ft = nullptr;
};

// A line of glyphs: ids and left edges in CSS pixels, and the letters they show.
struct Tline {
    // This indexes Tcontent::faces: 0 is the sans face and 1 is the bold serif.
    int face = 0;
    // These are FreeType glyph indices, passed unchanged to both engines.
    std::vector<unsigned> glyphs;
    // Each left edge is the sum of the unhinted advances of the glyphs before it.
    std::vector<double> xs;
    // There is one letter per glyph. Cairo receives these letters with one-byte, one-glyph
    // clusters, which keeps the text selectable in its output.
    std::string text;
};

// Matches the pattern after fontconfig's usual substitutions and returns the file of the best
// match, or an empty string if there is no match. The path is copied into a std::string before the
// match is destroyed, because the pointer points into that pattern.
std::string fontFile(const char* pattern) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    FcChar8* file = nullptr;
    std::string out;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) out = reinterpret_cast<char*>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(p);
    return out;
}

struct Tcontent {
    FT_Library library = nullptr;
    Tface faces[2];
    std::vector<Tline> lines;  // one page's; every page shows them
    QImage picture;            // a barcode-like picture of two colours

    Tcontent() {
        FT_Init_FreeType(&library);
        faces[0].file = fontFile("Liberation Sans");
        faces[1].file = fontFile("Liberation Serif:bold");
        for (Tface& f : faces) {
            FT_New_Face(library, f.file.c_str(), 0, &f.ft);
            // The size is in 26.6 fixed point: 13.333 × 64 truncates to 853. At 72 dpi one point
            // is one pixel, so the face is about 13.33 px.
            FT_Set_Char_Size(f.ft, 0, FT_F26Dot6(fontPx * 64), 72, 72);
        }
        // The text is doubled so that a line starting at offset 39 can still take 90 letters: it
        // ends at index 128, within the 176 available.
        const std::string text = std::string(prose) + prose;
        for (int l = 0; l < linesPerPage; ++l) {
            Tline line;
            line.face = l % 5 == 0;
            FT_Face ft = faces[line.face].ft;
            double x = 48;
            for (size_t k = size_t(l) % 40; k < size_t(l) % 40 + 90; ++k) {
                const unsigned g = FT_Get_Char_Index(ft, FT_ULong(text[k]));
                // With no hinting, linearHoriAdvance is the scaled design advance and is not
                // fitted to the pixel grid.
                FT_Load_Glyph(ft, g, FT_LOAD_NO_HINTING);
                line.glyphs.push_back(g);
                line.xs.push_back(x);
                line.text += text[k];
                // linearHoriAdvance is 16.16 fixed point, so dividing by 65536 gives pixels.
                x += double(ft->glyph->linearHoriAdvance) / 65536.0;
            }
            lines.push_back(std::move(line));
        }
        picture = QImage(240, 60, QImage::Format_RGB32);
        for (int x = 0; x < picture.width(); ++x)
            for (int y = 0; y < picture.height(); ++y) picture.setPixel(x, y, (x / 3 + x / 7) % 2 ? 0xFF000000 : 0xFFFFFFFF);
    }
    ~Tcontent() {
        // The faces must be released before the library that created them.
        for (Tface& f : faces) FT_Done_Face(f.ft);
        FT_Done_FreeType(library);
    }
    double top(int l) const { return 60 + l * 20.0; }
};

// The content is built on the first call and then shared by both engines for every later
// iteration.
const Tcontent& content() {
    static const Tcontent c;
    return c;
}

QByteArray qtPdf() {
    const Tcontent& c = content();
    // As folant takes them: through a QFont of the family, so that the engine embeds them.
    QRawFont raw[2];
    for (int f = 0; f < 2; ++f) {
        QFont font(f == 0 ? "Liberation Sans" : "Liberation Serif");
        font.setBold(f == 1);
        font.setPixelSize(13);
        // Without font merging, the raw font comes from this one font alone, so the glyph ids are
        // not drawn from fallback fonts.
        font.setStyleStrategy(QFont::NoFontMerging);
        raw[f] = QRawFont::fromFont(font);
        // QFont takes only a whole pixel size, so the raw font is set to the fractional size that
        // cairo uses.
        raw[f].setPixelSize(fontPx);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 96 dpi one painter unit is one CSS pixel, matching the Tline positions and pagePx.
        writer.setResolution(96);
        QPainter p(&writer);
        // This keeps the picture lossless in the PDF.
        p.setRenderHint(QPainter::LosslessImageRendering, true);
        for (int page = 0; page < pageCount; ++page) {
            // New pages are started only between pages, so the file has exactly 200.
            if (page > 0) writer.newPage();
            for (int l = 0; l < linesPerPage; ++l) {
                const Tline& line = c.lines[size_t(l)];
                QGlyphRun run;
                run.setRawFont(raw[line.face]);
                QList<quint32> glyphs(line.glyphs.begin(), line.glyphs.end());
                QList<QPointF> at;
                // Every glyph gets its absolute position, so the run is drawn at the origin.
                for (double x : line.xs) at << QPointF(x, c.top(l));
                run.setGlyphIndexes(glyphs);
                run.setPositions(at);
                p.drawGlyphRun(QPointF(0, 0), run);
            }
            p.drawImage(QRectF(48, 1080 - 60, 240, 60), c.picture);
            // Ten rules run from x 48 to 740, at y 40, 140 and so on up to 940.
            for (int k = 0; k < 10; ++k) p.drawLine(QPointF(48, 40 + k * 100), QPointF(740, 40 + k * 100));
        }
    }
    return buffer.data();
}

// Cairo's write callback appends each chunk of PDF to the std::string passed as the closure.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string cairoPdf() {
    const Tcontent& c = content();
    std::string out;
    // Points: a CSS pixel is three quarters of one.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &out, pagePx[0] * 0.75, pagePx[1] * 0.75);
    cairo_t* cr = cairo_create(surface);
    // From here on, drawing is in CSS pixels, as in Qt. For example, x 740 px lands at 555 pt.
    cairo_scale(cr, 0.75, 0.75);
    cairo_font_face_t* faces[2];
    // The cairo face wraps the FreeType face; that face belongs to the static content and outlives
    // these calls.
    for (int f = 0; f < 2; ++f) faces[f] = cairo_ft_font_face_create_for_ft_face(c.faces[f].ft, 0);
    const QImage rgb = c.picture.convertToFormat(QImage::Format_RGB32);
    // The surface reads rgb's pixels in place, so rgb must outlive it; the surface is destroyed
    // before rgb leaves scope. Qt's RGB32 has the same 32-bit xRGB layout as CAIRO_FORMAT_RGB24.
    cairo_surface_t* picture = cairo_image_surface_create_for_data(const_cast<uchar*>(rgb.constBits()), CAIRO_FORMAT_RGB24,
                                                                   rgb.width(), rgb.height(), int(rgb.bytesPerLine()));
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    for (int page = 0; page < pageCount; ++page) {
        for (int l = 0; l < linesPerPage; ++l) {
            const Tline& line = c.lines[size_t(l)];
            cairo_set_font_face(cr, faces[line.face]);
            // The size is in user units, so after the 0.75 scale it matches Qt's 13.333 px.
            cairo_set_font_size(cr, fontPx);
            glyphs.clear();
            for (size_t k = 0; k < line.glyphs.size(); ++k) glyphs.push_back({line.glyphs[k], line.xs[k], c.top(l)});
            // Each cluster is one byte and one glyph, which holds because the text is ASCII.
            clusters.assign(line.glyphs.size(), cairo_text_cluster_t{1, 1});
            cairo_show_text_glyphs(cr, line.text.data(), int(line.text.size()), glyphs.data(), int(glyphs.size()),
                                   clusters.data(), int(clusters.size()), cairo_text_cluster_flags_t(0));
        }
        // Save and restore confine the translation and the source pattern to the picture, so the
        // text and rules that follow are unaffected.
        cairo_save(cr);
        cairo_translate(cr, 48, 1080 - 60);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_set_line_width(cr, 1);
        for (int k = 0; k < 10; ++k) {
            cairo_move_to(cr, 48, 40 + k * 100);
            cairo_line_to(cr, 740, 40 + k * 100);
        }
        // One stroke draws all ten segments in the current path.
        cairo_stroke(cr);
        cairo_show_page(cr);
    }
    cairo_surface_destroy(picture);
    for (cairo_font_face_t* f : faces) cairo_font_face_destroy(f);
    cairo_destroy(cr);
    // Finishing flushes the remaining PDF bytes into out through append, so out is complete before
    // it is returned.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return out;
}

// Holds each engine's PDF size in bytes; main prints these by name.
std::map<std::string, size_t> sizes;

// Writes the last PDF of a benchmark to disk for inspection and records its size.
void keep(const std::string& name, const char* data, size_t size) {
    const std::filesystem::path dir = "/tmp/quenwick-bench/pdf-engine";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (name + ".pdf"), std::ios::binary).write(data, std::streamsize(size));
    sizes[name] = size;
}

void BM_QPdfWriter_200_pages(benchmark::State& state) {
    QByteArray pdf;
    for (auto _ : state) pdf = qtPdf();
    // The checking and saving happen after the timed loop, on the last iteration's output.
    if (pdf.isEmpty()) qwbench::fail(state, "QPdfWriter wrote nothing");
    keep("qpdfwriter", pdf.constData(), size_t(pdf.size()));
    // The rate counter is 200 × iterations divided by the benchmark's CPU time. For example, 5
    // iterations in 2 CPU seconds give 500.
    state.counters["pages/cpu_s"] = benchmark::Counter(double(pageCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QPdfWriter_200_pages)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_cairo_200_pages(benchmark::State& state) {
    std::string pdf;
    for (auto _ : state) pdf = cairoPdf();
    if (pdf.empty()) qwbench::fail(state, "cairo wrote nothing");
    keep("cairo", pdf.data(), pdf.size());
    state.counters["pages/cpu_s"] = benchmark::Counter(double(pageCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_cairo_200_pages)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets QGuiApplication start without a display. The QFont and
    // QPdfWriter calls above need that application.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The map keeps names sorted, so cairo prints before qpdfwriter.
    for (const auto& [name, size] : sizes) std::printf("%-12s %zu bytes\n", name.c_str(), size);
    benchmark::Shutdown();
    return qwbench::exitCode();
}
