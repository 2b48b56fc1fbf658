// folant --pdf against Chromium printing the same file: the text read back by
// pdftotext word for word and glyph box for glyph box, pictures kept lossless at
// no larger a file, and both pages rasterised by poppler agreeing in their ink.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "qwpoppler.h"

using namespace qwtest;
namespace fs = std::filesystem;

namespace {

const fs::path fixtures = PDF_FIXTURES;
const fs::path examples = EXAMPLES;

// The print settings a user picks in the browser's dialog: the document's paper,
// no margins; the page itself is the same file (its pictures found beside it).
fs::path printCopy(const fs::path& doc, const fs::path& dir) {
    std::string text = readFile(doc);
    const std::string setup = "<base href=\"file://" + doc.parent_path().string() +
                              "/\"><style>@page{size:8.267in 11.69in;margin:0} body{margin:0}</style>";
    text.insert(text.find("</head>"), setup);
    const fs::path copy = dir / ("print-" + doc.filename().string());
    std::ofstream(copy, std::ios::binary) << text;
    return copy;
}

fs::path chromiumPdf(const fs::path& doc, const fs::path& dir) {
    const fs::path pdf = dir / "chromium.pdf";
    runProgram(CHROMIUM, {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
                          "--no-pdf-header-footer", "--user-data-dir=" + (dir / "profile").string(),
                          "--print-to-pdf=" + pdf.string(), "file://" + printCopy(doc, dir).string()});
    return pdf;
}

// Chromium printing the file as it stands: paper and margins from its own style.
fs::path chromiumPdfAsItStands(const fs::path& doc, const fs::path& dir) {
    const fs::path pdf = dir / "chromium-as-is.pdf";
    runProgram(CHROMIUM, {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
                          "--no-pdf-header-footer", "--user-data-dir=" + (dir / "profile").string(),
                          "--print-to-pdf=" + pdf.string(), "file://" + doc.string()});
    return pdf;
}

// The document as folant saves it, into dir, with the overlay pictures it shows.
fs::path resavedCopy(const fs::path& doc, const fs::path& dir) {
    const fs::path overlays = doc.parent_path() / "FolantOverlays";
    if (fs::exists(overlays)) fs::copy(overlays, dir / "FolantOverlays", fs::copy_options::recursive);
    const fs::path copy = dir / doc.filename();
    const TRun r = runProgram(FOLANT, {"--resave", doc.string(), copy.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return copy;
}

fs::path folantPdf(const fs::path& doc, const fs::path& dir) {
    const fs::path pdf = dir / "folant.pdf";
    const TRun r = runProgram(FOLANT, {"--pdf", doc.string(), pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return pdf;
}

// A parcel label job made by tarvik: twelve labels a sheet, each with a tracking
// number, a 20-digit SSCC, a weight of "11.02" kg and a Code 128 picture (PNG).
fs::path labelJob(const fs::path& dir, int sheets) {
    const fs::path doc = dir / "labels.html";
    const TRun r = runProgram(TARVIK, {(fixtures / "labels.lua").string(), doc.string(), std::to_string(sheets)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return doc;
}

struct Tword {
    int page;
    std::string text;
    double box[4];  // xMin, yMin, xMax, yMax in points from the page's top left
};

// Chromium keeps soft hyphens in its PDF's text as invisible letters; folant leaves
// them out, so that a search finds the word. Words are compared without them.
std::string withoutSoftHyphens(std::string word) {
    for (size_t at; (at = word.find("\u00ad")) != std::string::npos;) word.erase(at, 2);
    return word;
}

// Every word pdftotext finds, with its box.
std::vector<Tword> pdfWords(const fs::path& pdf) {
    const std::string html = popplerTool("pdftotext", {"-bbox", pdf.string(), "-"}).out;
    static const std::regex word(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Tword> words;
    int page = 0;
    for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            ++page;
            continue;
        }
        words.push_back({page, withoutSoftHyphens(m[5].str()), {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])}});
    }
    return words;
}

double farthest(const Tword& a, const Tword& b) {
    double d = 0;
    for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(a.box[k] - b.box[k]));
    return d;
}

// Each of Chromium's words is ours too, on its page and within 0.1 pt on every edge of
// its box, and we have no other words.
void expectSameWords(const fs::path& ours, const fs::path& theirs) {
    const std::vector<Tword> a = pdfWords(ours), b = pdfWords(theirs);
    ASSERT_FALSE(b.empty()) << "Chromium's PDF has no text";
    EXPECT_EQ(a.size(), b.size());
    std::multimap<std::pair<int, std::string>, const Tword*> byText;
    for (const Tword& w : a) byText.emplace(std::make_pair(w.page, w.text), &w);
    double worst = 0;
    for (const Tword& w : b) {
        auto [from, to] = byText.equal_range({w.page, w.text});
        auto nearest = to;
        for (auto it = from; it != to; ++it)
            if (nearest == to || farthest(*it->second, w) < farthest(*nearest->second, w)) nearest = it;
        if (nearest == to) {
            ADD_FAILURE() << "page " << w.page << ": \"" << w.text << "\" missing";
            continue;
        }
        const double d = farthest(*nearest->second, w);
        EXPECT_LE(d, 0.1) << "page " << w.page << ": \"" << w.text << "\" " << d << " pt away";
        worst = std::max(worst, d);
        byText.erase(nearest);
    }
    std::printf("%zu words, farthest %.3f pt from Chromium's\n", b.size(), worst);
}

TEST(PdfText, InvoiceWordForWordAndGlyphForGlyph) {
    TScratch s;
    const fs::path doc = examples / "invoice.html";
    expectSameWords(folantPdf(doc, s.dir), chromiumPdf(doc, s.dir));
}

// Words broken at soft hyphens show a hyphen at the line's end, and only there; tabs
// are spaces: the same words as Chromium's, where Chromium puts them.
TEST(PdfText, SoftHyphensAndTabsAsChromiumPrintsThem) {
    TScratch s;
    const fs::path doc = fixtures / "softhyphens.html";
    const fs::path ours = folantPdf(doc, s.dir);
    expectSameWords(ours, chromiumPdf(doc, s.dir));
    const std::string text = pdfText(ours);
    EXPECT_NE(text.find("de\u2010\npartment's"), std::string::npos) << text;
    EXPECT_NE(text.find("incomprehensible"), std::string::npos) << text;
}

// Ten sheets, 120 labels: every number reads back whole, pictures stay PNG-sharp
// (no JPEG), and the file is no larger than Chromium's.
TEST(PdfText, LabelJobDigitsWholeLosslessNoLarger) {
    TScratch s;
    const fs::path doc = labelJob(s.dir, 10);
    const fs::path ours = folantPdf(doc, s.dir), theirs = chromiumPdf(doc, s.dir);
    expectSameWords(ours, theirs);
    int sscc = 0, weights = 0;
    for (const Tword& w : pdfWords(ours)) {
        sscc += std::regex_match(w.text, std::regex("0034[0-9]{16}"));
        weights += w.text == "11.02";
    }
    EXPECT_EQ(sscc, 120);
    EXPECT_EQ(weights, 120);
    const std::string images = popplerTool("pdfimages", {"-list", ours.string()}).out;
    EXPECT_EQ(images.find("jpeg"), std::string::npos) << images.substr(0, 600);
    EXPECT_NE(images.find(" image "), std::string::npos) << images.substr(0, 600);
    std::printf("PDF of 120 labels: %ju bytes, Chromium's %ju\n", std::uintmax_t(fs::file_size(ours)),
                std::uintmax_t(fs::file_size(theirs)));
    EXPECT_LE(fs::file_size(ours), fs::file_size(theirs));
}

// The raster moved right and down by n pixels, white coming in.
TRaster shifted(const TRaster& r, int n) {
    TRaster out = r;
    std::fill(out.rgb.begin(), out.rgb.end(), char(255));
    for (int y = 0; y + n < r.height; ++y)
        std::copy_n(r.rgb.begin() + (size_t(y) * r.width) * 3, size_t(r.width - n) * 3,
                    out.rgb.begin() + (size_t(y + n) * r.width + n) * 3);
    return out;
}

struct TbrowserCase {
    fs::path document;
    int page;
    // Share of the ink of either page that the other does not match within a pixel.
    double floorPercent;
    // Chromium prints the file as folant saves it: a saved file shows in a browser what
    // folant shows of the document.
    bool resaved = false;
};

// A readable and stable test name in place of the case's bytes.
void PrintTo(const TbrowserCase& c, std::ostream* os) {
    *os << c.document.filename().string() << " page " << c.page << (c.resaved ? " resaved" : "");
}

class PdfAgainstChromium : public ::testing::TestWithParam<TbrowserCase> {};

TEST_P(PdfAgainstChromium, InkAgrees) {
    const TbrowserCase& c = GetParam();
    TScratch s;
    const fs::path ours = folantPdf(c.document, s.dir);
    const fs::path theirs = chromiumPdf(c.resaved ? resavedCopy(c.document, s.dir) : c.document, s.dir);
    ASSERT_TRUE(fs::exists(theirs)) << "Chromium (" CHROMIUM ") printed nothing";
    EXPECT_EQ(pdfPages(ours), pdfPages(theirs));
    const TRaster a = pdfRaster(ours, c.page), b = pdfRaster(theirs, c.page);
    ASSERT_GT(a.width, 0);
    EXPECT_EQ(a.width, b.width);
    EXPECT_NEAR(a.height, b.height, 1);  // Chromium's page is whole CSS pixels high
    const double percent = 100 * inkDifferingShare(a, b);
    std::printf("%s page %d%s: %.2f%% of the ink differs\n", c.document.filename().c_str(), c.page,
                c.resaved ? " resaved" : "", percent);
    EXPECT_LE(percent, c.floorPercent);
    // The floor tells a page from a blank one and from one a few pixels off.
    TRaster blank = a;
    std::fill(blank.rgb.begin(), blank.rgb.end(), char(255));
    const double blankPercent = 100 * inkDifferingShare(blank, b), shiftedPercent = 100 * inkDifferingShare(shifted(a, 3), b);
    std::printf("blank page: %.2f%%, shifted by 3 pixels: %.2f%%\n", blankPercent, shiftedPercent);
    EXPECT_GT(blankPercent, c.floorPercent);
    EXPECT_GT(shiftedPercent, c.floorPercent);
}

// Floors at the goal: text lands within a fraction of a point of Chromium's, so what is
// left is anti-aliasing beyond a pixel's reach (measured 0.02 % and 0.00 %). A blank page
// differs in all its ink, one moved by 3 pixels in 44 % to 61 %. everything.html page 1 has
// its pictures at the column's width and its graphics on the page in both, and differs in
// the QR code alone (2.07 %): Skia writes the page's scale as .23999999, poppler floors the
// picture's edges at 287.99999 pixels to 287 and resamples it one pixel off (the same
// picture moved by 0.0001 pixel in our PDF differs in 0.17 %). Saved by folant, the page
// shows in Chromium as folant prints the original, its hidden graphics hidden too.
INSTANTIATE_TEST_SUITE_P(Documents, PdfAgainstChromium,
                         ::testing::Values(TbrowserCase{examples / "invoice.html", 1, 0.5},
                                           TbrowserCase{fixtures / "everything.html", 1, 2.5},
                                           TbrowserCase{fixtures / "everything.html", 1, 2.5, true},
                                           TbrowserCase{fixtures / "everything.html", 2, 0.5}),
                         [](const auto& info) {
                             return info.param.document.stem().string() + std::to_string(info.param.page) +
                                    (info.param.resaved ? "Resaved" : "");
                         });

// A file folant saves, and the hand-made template of docs/templates.md, print from a browser
// where folant and the viewer print them: the style itself sets the paper, no margin and no
// body margin (which would move the page 8 px right and down).
TEST(PdfAgainstChromium, SavedFilesPrintInPlaceAsTheyStand) {
    TScratch s;
    const std::string markdown = readFile(examples / "../docs/templates.md");
    const size_t open = markdown.find("```html\n") + 8, close = markdown.find("\n```\n", open);
    const fs::path cert = s.dir / "cert.html";
    // The barcode's placeholder stands outside any run: folant does not show it, a browser does.
    std::ofstream(cert, std::ios::binary) << std::regex_replace(markdown.substr(open, close + 1 - open), std::regex(">QR code<"), "><");
    // Floors: the invoice as in InkAgrees; the certificate's lines of mixed sizes sit a pixel
    // apart here and there (3.8 %). A page moved by the body margin differs far more.
    const std::pair<fs::path, double> docs[] = {{resavedCopy(examples / "invoice.html", s.dir), 0.5}, {cert, 5}};
    for (const auto& [doc, floor] : docs) {
        const TRaster ours = pdfRaster(folantPdf(doc, s.dir), 1), theirs = pdfRaster(chromiumPdfAsItStands(doc, s.dir), 1);
        ASSERT_GT(ours.width, 0) << doc;
        EXPECT_EQ(ours.width, theirs.width) << doc;
        const double percent = 100 * inkDifferingShare(ours, theirs), moved = 100 * inkDifferingShare(shifted(ours, 8), theirs);
        std::printf("%s as it stands: %.2f%% of the ink differs, moved by the body margin %.2f%%\n", doc.filename().c_str(),
                    percent, moved);
        EXPECT_LE(percent, floor) << doc;
        EXPECT_GT(moved, floor) << doc;
    }
}

// The page's overlay, a PNG picture, stays lossless, at no larger a file than Chromium's.
TEST(PdfPictures, OverlayLosslessNoLarger) {
    TScratch s;
    const fs::path doc = fixtures / "everything.html";
    const fs::path ours = folantPdf(doc, s.dir), theirs = chromiumPdf(doc, s.dir);
    const std::string images = popplerTool("pdfimages", {"-list", ours.string()}).out;
    EXPECT_EQ(images.find("jpeg"), std::string::npos) << images;
    EXPECT_TRUE(std::regex_search(images, std::regex(" image +794 +1123 "))) << images;
    EXPECT_LE(fs::file_size(ours), fs::file_size(theirs));
}

}  // namespace
