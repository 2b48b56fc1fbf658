// folant --pdf read back with poppler: pages, paper, fonts and every line's text.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <QJsonDocument>
#include <QJsonObject>

#include "qwpoppler.h"

using namespace qwtest;
namespace fs = std::filesystem;

namespace {

// Roots of the input documents, each from a string-literal macro the build defines; the tests join
// file names onto them.
const fs::path fixtures = PDF_FIXTURES;
const fs::path examples = EXAMPLES;
const fs::path graphics = GRAPHICS_FIXTURES;

// Runs the FOLANT program through runProgram with these arguments, an omitted path going on as an
// empty string; the tests read exitCode, out and err from the returned run.
TRun folant(const std::vector<std::string>& args, const fs::path& out = {}) {
    return runProgram(FOLANT, args, out.string());
}

// Spaces of every kind as one blank, none at the ends.
std::string squeeze(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A blank is a space, tab or form feed, or the two-byte UTF-8 no-break space C2 A0; the i
        // + 1 test keeps a lone C2 at the very end from reading past the string, and such a byte
        // is copied as a letter.
        const bool blank = s[i] == ' ' || s[i] == '\t' || s[i] == '\f' ||
                           (uint8_t(s[i]) == 0xC2 && i + 1 < s.size() && uint8_t(s[i + 1]) == 0xA0);
        // Steps over the A0 byte so it is not copied once the blank has been handled.
        if (blank && uint8_t(s[i]) == 0xC2) ++i;
        if (blank) {
            // A run of blanks becomes one space, and none is added while out is empty, so leading
            // blanks vanish. Example: tab, space, "a", two no-break spaces, "b", space gives "a b
            // " here and "a b" once the trailing space is dropped.
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += s[i];
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Each column's lines as --dump-layout lays them out, marks and breaks left out.
std::vector<std::vector<std::string>> layoutLines(const fs::path& doc) {
    TScratch s;
    const TRun r = folant({"--dump-layout", doc.string()}, s.dir / "layout.json");
    // The layout is parsed from the run's out text; if that is not JSON the document is null, the
    // lookup gives an undefined value and toArray an empty array, so no columns are returned.
    const QJsonArray columns = QJsonDocument::fromJson(QByteArray::fromStdString(r.out))["columns"].toArray();
    std::vector<std::vector<std::string>> result;
    for (const QJsonValue& c : columns) {
        std::vector<QString> lines;
        for (const QJsonValue& l : c["letters"].toArray()) {
            // Letters carry the index of their line; the vector grows to the highest index seen,
            // so an index with no letters leaves an empty QString that is dropped below.
            const int line = l["line"].toInt();
            const QString ch = l["char"].toString();
            if (size_t(line) >= lines.size()) lines.resize(size_t(line) + 1);
            // Only the first UTF-16 unit decides: an empty char counts as 0 and is dropped like
            // any control below 0x20, and U+200B and U+0090 are dropped too, so none of these
            // reaches the compared text.
            const char16_t u = ch.isEmpty() ? 0 : ch[0].unicode();
            if (u >= 0x20 && u != 0x200B && u != 0x90) lines[size_t(line)] += ch;
        }
        std::vector<std::string> texts;
        for (const QString& l : lines)
            if (std::string t = squeeze(l.toStdString()); !t.empty()) texts.push_back(t);
        // Columns left without text are not returned, which lets the test read column[0] of every
        // returned column.
        if (!texts.empty()) result.push_back(texts);
    }
    return result;
}

// Splits on newlines and squeezes each line, keeping only lines with text; a form feed counts as a
// blank, so a line holding only one disappears.
std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (std::string t = squeeze(line); !t.empty()) lines.push_back(t);
    return lines;
}

// One document to print: its expected page count, its page width and height in points, compared to
// within 1, and lines that must appear in the text beyond those the layout dump gives.
struct TpdfCase {
    fs::path document;
    int pages;
    double widthPt, heightPt;
    std::vector<std::string> captions;  // graphics' text, beside the columns'
};

class PdfOutput : public ::testing::TestWithParam<TpdfCase> {
protected:
    // A fresh scratch directory for each test; pdf is declared after it because members initialise
    // in declaration order and pdf reads scratch.dir.
    TScratch scratch;
    fs::path pdf = scratch.dir / "out.pdf";
};

TEST_P(PdfOutput, PagesPaperFontsAndEveryLineInOrder) {
    const TpdfCase& c = GetParam();
    const TRun r = folant({"--pdf", c.document.string(), pdf.string()});
    // Stops here on failure, since every later check reads the PDF; the error output is shown.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A successful run must also write nothing to standard error.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(pdfPages(pdf), c.pages);
    const auto [w, h] = pdfPageSize(pdf);
    EXPECT_NEAR(w, c.widthPt, 1);
    EXPECT_NEAR(h, c.heightPt, 1);
    // At least one font must be reported, and each one must be embedded.
    const auto fonts = pdfFonts(pdf);
    EXPECT_FALSE(fonts.empty());
    for (const auto& [name, embedded] : fonts) EXPECT_TRUE(embedded) << name;
    // Every column's lines appear as whole lines, one after the other; nothing else is text.
    std::vector<std::string> found = textLines(pdfText(pdf));
    // used[i] marks a found line claimed by a column or caption, so the same start line cannot
    // serve two columns and leftovers can be reported.
    std::vector<bool> used(found.size(), false);
    for (const std::vector<std::string>& column : layoutLines(c.document)) {
        bool matched = false;
        for (size_t i = 0; !matched && i + column.size() <= found.size(); ++i) {
            matched = !used[i] && std::equal(column.begin(), column.end(), found.begin() + long(i));
            if (matched) std::fill_n(used.begin() + long(i), column.size(), true);
        }
        EXPECT_TRUE(matched) << "column starting \"" << column[0] << "\" not found in:\n" << pdfText(pdf);
    }
    // Captions are single whole lines; the first equal line is taken, whether or not a column
    // already claimed it.
    for (const std::string& caption : c.captions) {
        const auto at = std::find(found.begin(), found.end(), caption);
        EXPECT_NE(at, found.end()) << caption;
        if (at != found.end()) used[size_t(at - found.begin())] = true;
    }
    // Any line claimed by no column or caption fails the test, so the PDF may hold no text beyond
    // them.
    for (size_t i = 0; i < found.size(); ++i) EXPECT_TRUE(used[i]) << "text of no column: " << found[i];
}

// Each case is named after its document's stem, giving test names that end in invoice and
// everything.
INSTANTIATE_TEST_SUITE_P(Documents, PdfOutput,
                         ::testing::Values(TpdfCase{examples / "invoice.html", 1, 595.2, 841.7},
                                           TpdfCase{fixtures / "everything.html", 2, 595.2, 841.7, {"Caption"}}),
                         [](const auto& info) { return info.param.document.stem().string(); });

// The page background (pale yellow, a light blue band at the top, as drawn into the
// fixture's picture) fills the page behind the text.
TEST(PdfBackground, OverlayFillsThePageBehindTheContent) {
    TScratch s;
    const fs::path pdf = s.dir / "everything.pdf";
    ASSERT_EQ(folant({"--pdf", (fixtures / "everything.html").string(), pdf.string()}).exitCode, 0);
    // Page 1 of the everything fixture as pixels; the rest of the test reads fixed positions from
    // it.
    const TRaster r = pdfRaster(pdf, 1);
    // The fixed pixel positions below only make sense at this raster width, so a different width
    // stops the test.
    ASSERT_EQ(r.width, 794);
    // True when each of the three channels lies within 3 of the wanted value.
    auto near = [&](int x, int y, int red, int green, int blue) {
        return std::abs(r.at(x, y, 0) - red) <= 3 && std::abs(r.at(x, y, 1) - green) <= 3 && std::abs(r.at(x, y, 2) - blue) <= 3;
    };
    // The pale fill is checked in the middle of the page and near the bottom-left corner, and the
    // band near the top.
    EXPECT_TRUE(near(400, 1050, 255, 250, 220));
    EXPECT_TRUE(near(5, 1118, 255, 250, 220));
    EXPECT_TRUE(near(400, 50, 200, 220, 255));
    // The first column's letters are drawn over it.
    int dark = 0;
    // Counts pixels whose red and green are both below 100 in a strip of the first column; more
    // than 50 shows letters drawn over the fill rather than hidden under it.
    for (int x = 77; x < 300; ++x)
        for (int y = 115; y < 135; ++y) dark += r.at(x, y, 0) < 100 && r.at(x, y, 1) < 100;
    EXPECT_GT(dark, 50);
    // The second page has none.
    EXPECT_TRUE([&] {
        const TRaster second = pdfRaster(pdf, 2);
        return second.at(400, 1050, 0) == 255 && second.at(400, 1050, 2) == 255;
    }());
}

// A picture shown on several pages is one image object in the file.
TEST(PdfPictures, APictureOnSeveralPagesIsWrittenOnce) {
    TScratch s;
    // The overlays folder is copied beside the edited copy so the document's relative picture
    // paths resolve from the scratch directory.
    fs::copy(fixtures / "FolantOverlays", s.dir / "FolantOverlays", fs::copy_options::recursive);
    std::string html = readFile(fixtures / "everything.html");
    // from is the start of the 1-inch-wide div and to the first closing div after it; if from is
    // npos, searching from npos also gives npos and the assert stops the test.
    const size_t from = html.find("<div style=\"width: 1.000in;"), to = html.find("</div>", from);
    ASSERT_NE(to, std::string::npos);
    // Adding 6 keeps the whole "</div>" tag in the copy.
    std::string squares = html.substr(from, to + 6 - from);
    // The copy gets COLUMN9 in place of COLUMN6, 7 being the length of that name, so the same name
    // does not appear twice.
    squares.replace(squares.find("COLUMN6"), 7, "COLUMN9");
    // Inserted just before the marker closing page 2, so the same squares stand on both pages.
    html.insert(html.find("  </div><!-- PAGE2 -->"), squares + "\n");
    { std::ofstream(s.dir / "twice.html") << html; }
    const fs::path pdf = s.dir / "twice.pdf";
    ASSERT_EQ(folant({"--pdf", (s.dir / "twice.html").string(), pdf.string()}).exitCode, 0);
    // page num type width height color comp bpc enc interp object ID ...
    std::map<std::string, std::set<std::string>> objectsBySize, pagesBySize;
    // Rows with fewer than 12 words or a type other than image, such as the header, are skipped;
    // the maps are keyed by width and height joined with an x.
    std::istringstream list(popplerTool("pdfimages", {"-list", pdf.string()}).out);
    for (std::string line; std::getline(list, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() < 12 || w[2] != "image") continue;
        objectsBySize[w[3] + "x" + w[4]].insert(w[10]);
        pagesBySize[w[3] + "x" + w[4]].insert(w[0]);
    }
    // The 16x16 picture appears on pages 1 and 2 yet as a single object, and the 120x120 picture
    // is one object apart from it.
    EXPECT_EQ(pagesBySize["16x16"], (std::set<std::string>{"1", "2"}));
    EXPECT_EQ(objectsBySize["16x16"].size(), 1u);
    EXPECT_EQ(objectsBySize["120x120"].size(), 1u);
    EXPECT_NE(*objectsBySize["16x16"].begin(), *objectsBySize["120x120"].begin());
}

TEST(PdfRange, PagesChosenOrRefusedBeforeAnythingIsWritten) {
    TScratch s;
    const fs::path pdf = s.dir / "two.pdf";
    // Printing only page 2 of the two-page fixture gives a one-page file holding just that page's
    // line.
    ASSERT_EQ(folant({"--pdf", (fixtures / "everything.html").string(), pdf.string(), "--pages", "2-2"}).exitCode, 0);
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_EQ(textLines(pdfText(pdf)), std::vector<std::string>{"The second page."});
    // Each range must be refused: past the last page, starting at 0, reversed, not a number, and
    // missing its end.
    for (const char* bad : {"2-3", "0-1", "2-1", "x", "1-"}) {
        // The same name serves every bad range, which works because none of them may create it.
        const fs::path none = s.dir / "none.pdf";
        const TRun r = folant({"--pdf", (fixtures / "everything.html").string(), none.string(), "--pages", bad});
        EXPECT_EQ(r.exitCode, 1) << bad;
        // The message names the input document, states the allowed range 1-2 and echoes the range
        // as given.
        EXPECT_EQ(r.err, "folant: " + (fixtures / "everything.html").string() + ": Page range is not A-B within 1-2: " + bad + "\n");
        EXPECT_FALSE(fs::exists(none));
    }
}

TEST(PdfRefused, ReadersMessageExitOneAndNoFileLeft) {
    TScratch s;
    const fs::path broken = examples / "invoice-broken.html", pdf = s.dir / "broken.pdf";
    // --check first proves the example is refused and captures the reader's message to compare
    // with.
    const TRun check = folant({"--check", broken.string()});
    ASSERT_EQ(check.exitCode, 1);
    const TRun r = folant({"--pdf", broken.string(), pdf.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, check.err);  // the reader's message, as --check gives it
    // Nothing at all may be left in the scratch directory, not even a partly written PDF.
    EXPECT_TRUE(fs::is_empty(s.dir));
    // An old file of that name stays as it was.
    { std::ofstream(pdf) << "old"; }
    EXPECT_EQ(folant({"--pdf", broken.string(), pdf.string()}).exitCode, 1);
    EXPECT_EQ(readFile(pdf), "old");
    // Without an output path the exit code is 2, set apart from the 1 of a refused document.
    EXPECT_EQ(folant({"--pdf", broken.string()}).exitCode, 2);
}

}  // namespace

// The PDF draws the graphics through the page painter: the fills of the hand-written
// fixture where it put them, and its captions as text.
TEST(PdfGraphics, EveryKindIsDrawnAndCaptionsAreText) {
    TScratch s;
    const fs::path pdf = s.dir / "all-kinds.pdf";
    ASSERT_EQ(folant({"--pdf", (graphics / "all-kinds.html").string(), pdf.string()}).exitCode, 0);
    const TRaster r = pdfRaster(pdf, 1);
    // The fill positions below are pixel positions at this raster width.
    ASSERT_EQ(r.width, 794);
    // A label for failure messages, a pixel position and the colour expected there.
    struct Tfill {
        const char* what;
        int x, y, red, green, blue;
    } fills[] = {{"circle", 144, 240, 255, 255, 0},     {"rectangle", 384, 228, 192, 255, 192},
                 {"round rectangle", 624, 228, 255, 255, 255}, {"shape", 400, 560, 128, 128, 255},
                 {"curve", 480, 330, 255, 165, 0},      {"arrow", 660, 528, 255, 0, 0},
                 {"wide arrow", 192, 672, 0, 255, 0},   {"solid line", 200, 47, 0, 0, 0}};
    // Each channel may differ by at most 8 from the expected colour.
    for (const Tfill& f : fills) {
        EXPECT_NEAR(r.at(f.x, f.y, 0), f.red, 8) << f.what;
        EXPECT_NEAR(r.at(f.x, f.y, 1), f.green, 8) << f.what;
        EXPECT_NEAR(r.at(f.x, f.y, 2), f.blue, 8) << f.what;
    }
    // Captions are looked for in the extracted text, which finds them only if they were drawn as
    // text.
    const std::string text = pdfText(pdf);
    for (const char* caption : {"Start anchor", "Middle anchor", "End anchor", "Upwards"})
        EXPECT_NE(text.find(caption), std::string::npos) << caption << " in " << text;
}

// Each page paints what stands on it and nothing of the pages before or after, also when
// the range starts past page 1: a page-2 graphic found on page 1 and moved must land there.
TEST(PdfGraphics, EachPageShowsItsOwnGraphicAndText) {
    TScratch s;
    const fs::path doc = fixtures / "graphics-pages.html";
    // The x of each page's square on row 552 and its colour; square q belongs to page q + 1.
    struct Tsquare {
        int x, red, green, blue;  // at y 552, the squares' middle row
    } squares[] = {{168, 255, 0, 0}, {408, 0, 192, 0}, {648, 0, 0, 255}};
    // The same document is printed from page 1, from page 2 and as page 3 alone; first is the
    // first page printed, and a single number is accepted as a range.
    for (const auto& [range, first] : {std::pair<std::string, int>{"1-3", 1}, {"2-3", 2}, {"3", 3}}) {
        const fs::path pdf = s.dir / ("pages" + range + ".pdf");
        ASSERT_EQ(folant({"--pdf", doc.string(), pdf.string(), "--pages", range}).exitCode, 0) << range;
        std::vector<std::string> expected;
        // Only the printed pages' lines are expected, in page order: for "2-3" that is "Text of
        // page 2" then "Text of page 3".
        for (int k = first; k <= 3; ++k) expected.push_back("Text of page " + std::to_string(k));
        EXPECT_EQ(textLines(pdfText(pdf)), expected) << range;
        for (int k = first; k <= 3; ++k) {
            // Page k of the document is page k - first + 1 of the PDF; for range "2-3", page 3 is
            // the second PDF page.
            const TRaster r = pdfRaster(pdf, k - first + 1);
            for (int q = 0; q < 3; ++q) {
                // Only page k's own square is coloured there; the other two spots must be white,
                // so a graphic painted on the wrong page shows.
                const bool own = q == k - 1;
                const Tsquare& sq = squares[q];
                EXPECT_NEAR(r.at(sq.x, 552, 0), own ? sq.red : 255, 8) << range << " page " << k << " square " << q + 1;
                EXPECT_NEAR(r.at(sq.x, 552, 1), own ? sq.green : 255, 8) << range << " page " << k << " square " << q + 1;
                EXPECT_NEAR(r.at(sq.x, 552, 2), own ? sq.blue : 255, 8) << range << " page " << k << " square " << q + 1;
            }
        }
    }
}
