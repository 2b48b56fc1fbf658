// QWbarCode and QWbcEncode through the real tarvik, its plug-in and font library.
#include <gtest/gtest.h>

#include <filesystem>

#include "barcode_read.h"
#include "tarvik_run.h"

namespace fs = std::filesystem;

namespace {

// The folder of the tarvik binary, from which the tests copy barcodes.zip and KVXBAR.D32.
const fs::path runnerDir = fs::path(TARVIK).parent_path();
const std::string script = BARCODE_SCRIPTS "/barcode.lua";

// Each test gets its own TempDir as working folder; run passes the script, the output img.html and
// then any extra arguments, and program lets a test run a copy of tarvik instead.
struct BarcodeRun : ::testing::Test {
    TempDir dir;
    // The script looks for the library in the current folder, so tests that need it copy it there
    // first.
    void withLibrary() const { fs::copy_file(runnerDir / "barcodes.zip", dir.file("barcodes.zip")); }
    TarvikRun run(const std::vector<std::string>& args, const std::string& program = TARVIK) const {
        std::vector<std::string> all{script, dir.file("img.html")};
        all.insert(all.end(), args.begin(), args.end());
        return runTarvik(all, dir.path(), {}, program);
    }
    // Reads img.html back through all three steps: data address, PNG, barcode text.
    std::string decoded() const { return readBarcode(readPng(pngOfElement(dir.read("img.html")))); }
};

TEST_F(BarcodeRun, defaultsAreQrFromBarcodesZipInTheCurrentFolder) {
    withLibrary();
    TarvikRun r = run({});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "120\n");  // 21 + 2 x 4 modules of 4 pixels, rounded up to 8
    EXPECT_EQ(decoded(), "Hello");
}

TEST_F(BarcodeRun, optionsAndSymbologiesComeFromTheScript) {
    withLibrary();
    TarvikRun r = run({"EAN13", "4006381333931", "0", "33"});
    // Options 0 and 33 give the 95 EAN13 modules at one pixel with no quiet zone, rounded up to
    // 96, as in the maker's own size test.
    EXPECT_EQ(r.out, "96\n") << r.err;
    EXPECT_EQ(decoded(), "4006381333931");
    r = run({"DATAMATRIX", "Grüße – 5 €"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(decoded(), "Grüße – 5 €");
}

TEST_F(BarcodeRun, refusedTextGivesAnEmptyImageForANewMaker) {
    withLibrary();
    TarvikRun r = run({"EAN13", "not digits"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A refused text prints width 0 and writes img.html empty instead of reusing any picture.
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(dir.read("img.html"), "");
}

TEST_F(BarcodeRun, missingPartsEndTheRunWithOneLine) {
    struct Case {
        bool library;
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {false, {}, "Exception: ?Barcode library barcodes.zip not found\n"},
    };
    for (const auto& c : cases) {
        // The library is copied only once, for the first case that needs it.
        if (c.library && !fs::exists(dir.file("barcodes.zip"))) withLibrary();
        TarvikRun r = run(c.args);
        // The whole output is the single exception line, the run exits with 1 and no img.html is
        // written.
        EXPECT_EQ(r.out, c.line);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(fs::exists(dir.file("img.html")));
    }
}

// A misspelt name is the script's mistake: a Lua error it can catch, naming what exists.
TEST_F(BarcodeRun, unknownNamesRaiseAnErrorListingTheKnownOnes) {
    withLibrary();
    dir.write("names.lua", "for _, n in ipairs{'QRCODE', 'qrcd', 'UPCA'} do print(pcall(QWbarCode, {barCode = n})) end\n"
                           "QWbarCode{barCode = 'Code128'}\n");
    // Runs names.lua alone, without an output file; pcall turns each of the first three errors
    // into a printed false and its message.
    TarvikRun r = runTarvik({"names.lua"}, dir.path());
    const std::string known = "\"; barcodes.zip holds AZTEC, CODE128, DATAMATRIX, EAN13, PDF417, QRCD\n";
    // QRCODE, lower-case qrcd and Code128 are all refused, so names must match the listed ones
    // exactly.
    EXPECT_EQ(r.out, "false\tQWbarCode: unknown barcode \"QRCODE" + known +
                         "false\tQWbarCode: unknown barcode \"qrcd" + known +
                         "false\tQWbarCode: unknown barcode \"UPCA" + known);
    EXPECT_NE(r.err.find("names.lua:2: QWbarCode: unknown barcode \"Code128" + known.substr(0, known.size() - 1)),
              std::string::npos) << r.err;
    EXPECT_EQ(r.exitCode, 1);
}

// One maker for many records: a refused record gets no picture, never the previous one.
TEST_F(BarcodeRun, refusedTextAfterAGoodOneGivesNoImageAndTheReason) {
    withLibrary();
    dir.write("refuse.lua", "local m = QWbarCode{barCode = 'EAN13'}\n"
                            "local img, w = QWbcEncode(m, '4006381333931', {})\n"
                            "print(#img > 0, w > 0)\n"
                            "local img2, w2, why = QWbcEncode(m, 'not digits', {})\n"
                            "print(img2 == '', w2, why ~= nil and #why > 0)\n"
                            "print(select('#', QWbcEncode(m, '4006381333931', {})))\n");
    TarvikRun r = runTarvik({"refuse.lua"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A refused text returns three values, an empty image, width 0 and a reason, while a good text
    // returns just two, as select('#') shows.
    EXPECT_EQ(r.out, "true\ttrue\ntrue\t0\ttrue\n2\n");
}

// A copy of tarvik without the plug-in beside it, then with it in plugins/.
TEST_F(BarcodeRun, pluginIsLookedForBesideTarvikThenInPlugins) {
    withLibrary();
    TempDir bin;
    fs::copy_file(TARVIK, bin.file("tarvik"), fs::copy_options::overwrite_existing);
    // The copied file needs execute permission to run.
    fs::permissions(bin.file("tarvik"), fs::perms::owner_all);
    TarvikRun r = run({}, bin.file("tarvik"));
    // With no plug-in beside the copy and no plugins/ folder, the run ends with this line and exit
    // code 1.
    EXPECT_EQ(r.out, "Exception: ?KVXBAR.D32 not found - barcodes not available\n");
    EXPECT_EQ(r.exitCode, 1);
    fs::create_directory(bin.file("plugins"));
    fs::copy_file(runnerDir / "KVXBAR.D32", bin.file("plugins/KVXBAR.D32"));
    r = run({}, bin.file("tarvik"));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(decoded(), "Hello");
}

TEST(InvoiceDemo, everyInvoiceCarriesAReadableQrCodeOfItsData) {
    TempDir dir;
    // The expected invoice texts are checked with this locale set for the run.
    TarvikRun r = runTarvik({QW_SOURCE_DIR "/examples/invoice.lua", dir.path()}, dir.path(), {"LC_ALL=en_US.UTF-8"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    struct Case {
        const char* file;
        const char* data;
    } cases[] = {
        {"invoice-2026-0101.html", "Invoice 2026-0101\nJürgen Müller\nDate 2026-12-01\nTotal EUR 58.91"},
        {"invoice-2026-0102.html", "Invoice 2026-0102\nCafé \"Zur Post\" GmbH\nDate 2026-12-02\nTotal EUR 213.01"},
        {"invoice-2026-0103.html", "Invoice 2026-0103\nZoë Ångström\nDate 2026-12-03\nTotal EUR 1,486.31"},
    };
    for (const auto& c : cases) {
        std::string page = dir.read(c.file);
        EXPECT_EQ(readBarcode(readPng(pngOfElement(page))), c.data) << c.file;
        // The image must also carry the IMAGE class.
        EXPECT_NE(page.find("class=\"IMAGE\""), std::string::npos);
    }
}

// Every picture of a page, read back.
std::vector<std::string> decodedCodes(const std::string& page) {
    std::vector<std::string> codes;
    // Each search starts one past the last hit, and pngOfElement takes the first data address
    // after that point, so every picture is read once, in page order.
    for (size_t at = page.find("<img "); at != std::string::npos; at = page.find("<img ", at + 1))
        codes.push_back(readBarcode(readPng(pngOfElement(page.substr(at)))));
    return codes;
}

TEST(BadgeExample, everyPersonGetsABadgeWithAReadableQrCode) {
    TempDir dir;
    TarvikRun r = runTarvik({QW_SOURCE_DIR "/examples/badges.lua", dir.path()}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("20 badges on 3 sheets written to "), std::string::npos) << r.out;
    const char* names[] = {"Jürgen Müller", "Zoë Ångström", "Tony Stark", "Siobhán O'Brien", "Łukasz Żółkiewski",
                           "José Núñez", "Amara Okafor", "Chen Wei", "Marie Dubois", "Hiroshi Tanaka",
                           "Ingrid Solberg", "Priya Raman", "Mateo Rossi", "Fatima Zahra", "Olga Petrova",
                           "Lars Jensen", "Ana Souza", "Emily Clarke", "Kwame Mensah", "Sofia Lindgren"};
    std::vector<std::string> codes;
    std::string pages;
    for (const char* sheet : {"badges-01.html", "badges-02.html", "badges-03.html"}) {
        std::string page = dir.read(sheet);
        // No data-lmfield attribute may remain in a written sheet.
        EXPECT_EQ(page.find("data-lmfield"), std::string::npos) << sheet;
        // Every sheet must end with these CR LF line endings.
        EXPECT_NE(page.find("</body>\r\n</html>\r\n"), std::string::npos) << sheet;
        auto more = decodedCodes(page);
        codes.insert(codes.end(), more.begin(), more.end());
        pages += page;
    }
    ASSERT_EQ(codes.size(), 20u);
    for (size_t i = 0; i < codes.size(); ++i) {
        // The first line of each code is the name, in the same order as the list across the three
        // sheets.
        EXPECT_EQ(codes[i].substr(0, codes[i].find('\n')), names[i]);
        EXPECT_NE(pages.find(std::string(">") + names[i] + "</span>"), std::string::npos) << names[i];
    }
    // Inside the QR code &, <, > and double quotes stay as they are, while the page text below
    // carries them escaped.
    EXPECT_EQ(codes[2], "Tony Stark\nStark & Sons <R&D>\ntony@example.com");
    EXPECT_EQ(codes[5], "José Núñez\nCafé \"Zur Post\"\njose@example.es");
    EXPECT_NE(pages.find(">Stark &amp; Sons &lt;R&amp;D&gt;</span>"), std::string::npos);
    EXPECT_NE(pages.find(">Café &quot;Zur Post&quot;</span>"), std::string::npos);
    // The third sheet gets its own numbered title.
    EXPECT_NE(pages.find("<title>Name badges, sheet 3</title>"), std::string::npos);
}

}  // namespace

