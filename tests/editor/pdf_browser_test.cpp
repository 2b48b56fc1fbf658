// folant --pdf against Chromium printing the same file, both rasterised by
// poppler: the share of pixels that differ stays below what was measured.
#include <gtest/gtest.h>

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
    const fs::path copy = dir / doc.filename();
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

struct TbrowserCase {
    fs::path document;
    int page;
    // Measured when the test was written, plus a little. Most of what differs on the
    // first page of everything.html is its graphics, which Chromium clips to the SVG
    // element's default 300 x 150 box, and its pictures, drawn at the column's width
    // here and at their own size by Chromium; text lands within a pixel.
    double floorPercent;
};

// A readable and stable test name in place of the case's bytes.
void PrintTo(const TbrowserCase& c, std::ostream* os) { *os << c.document.filename().string() << " page " << c.page; }

class PdfAgainstChromium : public ::testing::TestWithParam<TbrowserCase> {};

TEST_P(PdfAgainstChromium, FewPixelsDiffer) {
    const TbrowserCase& c = GetParam();
    TScratch s;
    const fs::path ours = s.dir / "folant.pdf";
    ASSERT_EQ(runProgram(FOLANT, {"--pdf", c.document.string(), ours.string()}).exitCode, 0);
    const fs::path theirs = chromiumPdf(c.document, s.dir);
    ASSERT_TRUE(fs::exists(theirs)) << "Chromium (" CHROMIUM ") printed nothing";
    EXPECT_EQ(pdfPages(ours), pdfPages(theirs));
    const TRaster a = pdfRaster(ours, c.page), b = pdfRaster(theirs, c.page);
    ASSERT_GT(a.width, 0);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    const double percent = 100 * differingShare(a, b);
    std::printf("%s page %d: %.3f%% of the pixels differ\n", c.document.filename().c_str(), c.page, percent);
    EXPECT_LE(percent, c.floorPercent);
}

INSTANTIATE_TEST_SUITE_P(Documents, PdfAgainstChromium,
                         ::testing::Values(TbrowserCase{examples / "invoice.html", 1, 1.3},
                                           TbrowserCase{fixtures / "everything.html", 1, 5.2},
                                           TbrowserCase{fixtures / "everything.html", 2, 0.1}),
                         [](const auto& info) {
                             return info.param.document.stem().string() + std::to_string(info.param.page);
                         });

}  // namespace
