// The barcode maker with the real plug-in and font library, read back by zxing-cpp,
// and with a faulty plug-in that the maker must not trust.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "barcode_read.h"
#include "qwerror.h"
#include "ubc.h"

namespace fs = std::filesystem;

namespace {

const std::string zipPath = BARCODES_ZIP;

// Each path is loaded once and kept in a static map for the whole test program; a failed load
// leaves an empty entry and throws, so a later call tries again.
const TBarcodePlugin& plugin(const std::string& path) {
    static std::map<std::string, std::unique_ptr<TBarcodePlugin>> loaded;
    auto& p = loaded[path];
    if (!p) p = TBarcodePlugin::load(path);
    if (!p) throw std::runtime_error("cannot load " + path);
    return *p;
}
const TBarcodePlugin& realPlugin() { return plugin(KVXBAR_PLUGIN); }

tbc_options options(const std::vector<unsigned>& numbers) {
    tbc_options o{};
    // The numbers keep their order, which matters where two of them set the same thing, as in the
    // bar-height test.
    for (unsigned n : numbers) tbc_add(o, n);
    return o;
}

struct TemporaryFolder {
    fs::path path;
    TemporaryFolder() {
        char name[] = "/tmp/ubc_test_XXXXXX";
        // mkdtemp fills in the X's in place, so name must be a writable array; the destructor
        // removes the folder with its contents.
        path = mkdtemp(name);
    }
    ~TemporaryFolder() { fs::remove_all(path); }
    std::string operator/(const std::string& f) const { return (path / f).string(); }
};

void writeZip(const std::string& path, const std::string& member, const std::string& text) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // ASSERT in a void helper only returns from the helper, not from the test.
    ASSERT_NE(z, nullptr);
    // With freep 0 the source borrows text's bytes, which libzip reads at zip_close while text is
    // still alive.
    zip_file_add(z, member.c_str(), zip_source_buffer(z, text.data(), text.size(), 0), 0);
    ASSERT_EQ(zip_close(z), 0);
}

std::string thousandBytes() {
    std::string s;
    // Numbered lines are added until there are at least 1000 bytes, then cut to exactly 1000.
    for (int i = 0; s.size() < 1000; ++i) s += "Invoice line " + std::to_string(i) + "; ";
    return s.substr(0, 1000);
}

struct RoundTrip {
    const char* symbology;
    std::string text;
    std::vector<unsigned> opts;
};

// gtest prints a failing parameter with this; long texts are cut to 40 characters.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.symbology << " \"" << c.text.substr(0, 40) << "\""; }

std::string caseName(const ::testing::TestParamInfo<RoundTrip>& info) {
    // The index keeps names unique, for example QRCD_2 for the third case.
    return info.param.symbology + std::string("_") + std::to_string(info.index);
}

class RoundTrips : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTrips, zxingReadsTheText) {
    const auto& c = GetParam();
    TBarcode b(zipPath, c.symbology, &realPlugin());
    ASSERT_TRUE(b.encode(c.text, options(c.opts))) << b.error;
    TGrey g = readPng(pngOfElement(b.mime));
    // The PNG's own size must match what the maker reports, and zxing must read back exactly the
    // input text.
    EXPECT_EQ(g.width, b.width);
    EXPECT_EQ(g.height, b.height);
    EXPECT_EQ(readBarcode(g), c.text);
}

// Module size is option minus 32, as the quiet-zone test computes, so 35 gives size 3 and 34 size
// 2.
INSTANTIATE_TEST_SUITE_P(
    Symbologies, RoundTrips,
    ::testing::Values(RoundTrip{"QRCD", "Invoice 2024-0815, total 1.234,56 EUR", {}},
                      RoundTrip{"QRCD", "Grüße aus Köln – 12 € ✓", {}},
                      RoundTrip{"QRCD", thousandBytes(), {34}},
                      RoundTrip{"QRCD", "Level H, size 3", {4, 35}},
                      RoundTrip{"DATAMATRIX", "Invoice 2024-0815, total 1.234,56 EUR", {}},
                      RoundTrip{"DATAMATRIX", "Grüße aus Köln – 12 € ✓", {}},
                      RoundTrip{"AZTEC", "Invoice 2024-0815, total 1.234,56 EUR", {}},
                      RoundTrip{"AZTEC", "Grüße aus Köln – 12 € ✓", {}},
                      RoundTrip{"PDF417", "Invoice 2024-0815, total 1.234,56 EUR", {}},
                      RoundTrip{"PDF417", "Grüße aus Köln – 12 € ✓", {}},
                      RoundTrip{"CODE128", "INV-2024-0815/total 1234.56", {}},
                      RoundTrip{"CODE128", "Grüße aus Köln", {}},
                      RoundTrip{"EAN13", "4006381333931", {}},
                      RoundTrip{"EAN13", "5901234123457", {0, 33}}),
    caseName);

TEST(Barcode, elementIsAnInlinePngWithLinesOf76) {
    TBarcode b(zipPath, "QRCD", &realPlugin());
    ASSERT_TRUE(b.encode("A <b>\"quoted\"</b> & more", {}));
    const std::string head = "<img src=\"data:image/png;base64,";
    ASSERT_EQ(b.mime.rfind(head, 0), 0u);
    EXPECT_NE(b.mime.find("\" style=\"width:100%;height:auto;\" class=\"IMAGE\" alt=\""
                          "A &lt;b&gt;&quot;quoted&quot;&lt;/b&gt; &amp; more\"/>"),
              std::string::npos);
    // The base64 data runs from the head to the next double quote.
    std::string data = b.mime.substr(head.size(), b.mime.find('"', head.size()) - head.size());
    size_t pos = 0;
    // Each line between CR LF pairs holds at most 76 characters.
    for (size_t eol; (eol = data.find("\r\n", pos)) != std::string::npos; pos = eol + 2)
        EXPECT_LE(eol - pos, 76u);
    EXPECT_EQ(pos, data.size()) << "every line, the last one too, ends with CR LF";
    // The first line is exactly 76 characters long, so lines are filled up to the limit.
    EXPECT_EQ(data.find("\r\n"), 76u);
    // alt keeps the text as given while the element carries it escaped.
    EXPECT_EQ(b.alt, "A <b>\"quoted\"</b> & more");
}

TEST(Barcode, sizesFollowModulesQuietZonesAndModuleSize) {
    TBarcode b(zipPath, "EAN13", &realPlugin());
    // 95 modules at one pixel, no quiet zone: 96 pixels wide, 50 rows of bars.
    ASSERT_TRUE(b.encode("4006381333931", options({0, 33})));
    EXPECT_EQ(b.width, 96);
    EXPECT_EQ(b.height, 50);
    ASSERT_TRUE(b.encode("4006381333931", options({33})));
    EXPECT_EQ(b.width, 120);  // 11 + 95 + 7 modules, rounded up to 8
    TBarcode q(zipPath, "QRCD", &realPlugin());
    ASSERT_TRUE(q.encode("HELLO", options({0, 38})));  // version 1: 21 modules of 6 pixels
    EXPECT_EQ(q.width, 128);   // 21 x 6 = 126 pixels, rounded up to 8
    EXPECT_EQ(q.height, 132);  // 21 rows made whole glyphs: a light row above and below
    ASSERT_TRUE(q.encode("HELLO", {}));  // default module size 4, quiet zone of 4
    EXPECT_EQ(q.width, 120);
    EXPECT_EQ(q.height, 30 * 4);  // 29 rows in glyphs of three rows
}

TEST(Barcode, refusedDataKeepsThePreviousImageAndSaysWhy) {
    TBarcode b(zipPath, "EAN13", &realPlugin());
    ASSERT_TRUE(b.encode("4006381333931", {}));
    std::string before = b.mime;
    // A refused encode returns false, keeps the earlier picture in mime and sets error.
    EXPECT_FALSE(b.encode("ABC", {}));
    EXPECT_EQ(b.mime, before);
    EXPECT_EQ(b.error, "EAN13 takes 12 digits (13 with the check digit), not \"ABC\"");
    // Thirteen digits with a wrong last digit are refused over the check digit.
    EXPECT_FALSE(b.encode("4006381333932", {}));
    EXPECT_NE(b.error.find("check digit"), std::string::npos) << b.error;
}

// What the plug-in refuses instead of guessing: a short EAN (zint would pad it with zeros and
// it would scan as another product), option numbers it has no meaning for, a bar height
// for a matrix symbol.
TEST(Barcode, refusesWhatItWouldOtherwiseGuess) {
    struct Case {
        const char* symbology;
        const char* text;
        std::vector<unsigned> opts;
        const char* error;  // "" when accepted
    } cases[] = {
        {"EAN13", "40063813339", {}, "EAN13 takes 12 digits (13 with the check digit), not \"40063813339\""},
        {"EAN13", "400638133393", {}, ""},
        {"EAN13", "40063813339310", {}, "EAN13 takes 12 digits (13 with the check digit), not \"40063813339310\""},
        {"QRCD", "x", {22}, "Option 22 is not known (see the options of KVXBAR.D32)"},
        {"QRCD", "x", {32}, "Option 32 is not known (see the options of KVXBAR.D32)"},
        {"QRCD", "x", {45}, "Option 45 is not known (see the options of KVXBAR.D32)"},
        {"QRCD", "x", {100}, "Option 100 is not known (see the options of KVXBAR.D32)"},
        {"QRCD", "x", {0, 21, 33, 44}, ""},
        {"QRCD", "x", {120}, "A bar height (options 101 to 255) is for CODE128 and EAN13"},
        {"CODE128", "x", {255}, ""},
    };
    for (const Case& c : cases) {
        TBarcode b(zipPath, c.symbology, &realPlugin());
        // An empty expected error means encode must succeed and leave error empty.
        EXPECT_EQ(b.encode(c.text, options(c.opts)), *c.error == 0) << c.symbology << " " << c.text;
        EXPECT_EQ(b.error, c.error) << c.symbology << " " << c.text;
    }
}

TEST(Barcode, code128BarHeightIsOptionHundredPlusModules) {
    TBarcode b(zipPath, "CODE128", &realPlugin());
    // For {34, 110}, module size 2 and a bar height of 110 - 100 = 10 modules give 20 rows; in
    // {33, 101, 180} the later 180 wins and gives 80 rows.
    for (auto [opts, rows] : std::vector<std::pair<std::vector<unsigned>, int>>{
             {{33}, 50}, {{33, 120}, 20}, {{34, 110}, 20}, {{33, 101, 180}, 80}}) {
        ASSERT_TRUE(b.encode("INV-2024", options(opts))) << b.error;
        EXPECT_EQ(b.height, rows) << opts.back();
        TGrey g = readPng(pngOfElement(b.mime));
        // Every height must still scan back to the text.
        EXPECT_EQ(readBarcode(g), "INV-2024");
    }
}

// Light pixels around the dark ones of a QR picture: equal on both sides, within one
// module where whole glyphs allow no better (sizes 2 and 3 across rows).
TEST(Barcode, qrQuietZonesAreEqualOnBothSides) {
    struct Case {
        unsigned option;
        int across, down;  // largest difference allowed, pixels
    } cases[] = {{34, 0, 2}, {35, 1, 3}, {36, 0, 0}, {38, 0, 0}, {44, 0, 0}};
    TBarcode q(zipPath, "QRCD", &realPlugin());
    for (const Case& c : cases)
        for (const char* text : {"hello", "Invoice 2024-0815, total 1.234,56 EUR"}) {
            ASSERT_TRUE(q.encode(text, options({c.option}))) << q.error;
            TGrey g = readPng(pngOfElement(q.mime));
            // Margins start at the full size, and each dark pixel lowers the distance to each
            // edge, leaving the narrowest light margin on every side.
            int left = g.width, right = g.width, top = g.height, bottom = g.height;
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x)
                    if (g.pixels[size_t(y * g.width + x)] < 128) {
                        left = std::min(left, x), right = std::min(right, g.width - 1 - x);
                        top = std::min(top, y), bottom = std::min(bottom, g.height - 1 - y);
                    }
            // Option 34 gives module 2 and 44 gives module 12.
            const int module = int(c.option) - 32;
            // At least four modules of light are needed on the left and at the top.
            EXPECT_GE(std::min(left, top), 4 * module) << c.option;
            EXPECT_LE(std::abs(left - right), c.across) << c.option << " " << left << " " << right;
            EXPECT_LE(std::abs(top - bottom), c.down) << c.option << " " << top << " " << bottom;
            EXPECT_EQ(readBarcode(g), text);
        }
}

TEST(Barcode, aNewMakerHasNoImage) {
    TBarcode b(zipPath, "QRCD", &realPlugin());
    EXPECT_EQ(b.mime, "");
    EXPECT_EQ(b.width, 0);
    // box comes from the QRCD font before any encode.
    EXPECT_EQ(b.box, 12);
    EXPECT_EQ(b.error, "");
}

TEST(Barcode, missingLibraryRaisesAndMissingFontIsTheMakersError) {
    try {
        TBarcode b("no/such/barcodes.zip", "QRCD", &realPlugin());
        FAIL();
    } catch (const Exception& e) {
        // A missing library throws at construction with this text.
        EXPECT_STREQ(e.what(), "?Barcode library no/such/barcodes.zip not found");
    }
    TBarcode b(zipPath, "UPCA", &realPlugin());
    // A font the library lacks is not thrown but kept in error, and encode then fails.
    EXPECT_EQ(b.error, "? UPCA.UFF not found in " + zipPath);
    EXPECT_FALSE(b.encode("1", {}));
    TemporaryFolder dir;
    std::ofstream(dir / "broken.zip") << "not a zip";
    // A file that is no zip reads like a library without the font.
    EXPECT_EQ(TBarcode(dir / "broken.zip", "QRCD", &realPlugin()).error, "? QRCD.UFF not found in " + dir / "broken.zip");
}

TEST(BarcodePlugin, foundInTheFolderThenInPlugins) {
    TemporaryFolder dir;
    // The folder is given with a trailing slash; when nothing is found the result is an empty
    // string.
    EXPECT_EQ(findBarcodePlugin(dir.path.string() + "/"), "");
    fs::create_directory(dir.path / "plugins");
    fs::copy_file(KVXBAR_PLUGIN, dir / "plugins/KVXBAR.D32");
    EXPECT_EQ(findBarcodePlugin(dir.path.string() + "/"), dir / "plugins/KVXBAR.D32");
    fs::copy_file(KVXBAR_PLUGIN, dir / "KVXBAR.D32");
    // A plug-in in the folder itself wins over the one in plugins/.
    EXPECT_EQ(findBarcodePlugin(dir.path.string() + "/"), dir / "KVXBAR.D32");
}

TEST(BarcodePlugin, onlyAbsolutePathsOfRealPluginsLoad) {
    TemporaryFolder dir;
    std::ofstream(dir / "KVXBAR.D32") << "not a shared object";
    // A file that is not a shared object, a bare file name and an empty path all give nullptr.
    EXPECT_EQ(TBarcodePlugin::load(dir / "KVXBAR.D32"), nullptr);
    EXPECT_EQ(TBarcodePlugin::load("KVXBAR.D32"), nullptr);
    EXPECT_EQ(TBarcodePlugin::load(""), nullptr);
}

TEST(BarcodePlugin, olderEntryIsAdapted) {
    const TBarcodePlugin& legacy = plugin(LEGACY_PLUGIN);
    TBarcode b(zipPath, "QRCD", &legacy);
    ASSERT_TRUE(b.encode("Short text", {})) << b.error;
    EXPECT_EQ(readBarcode(readPng(pngOfElement(b.mime))), "Short text");
    // With the older entry, 256 characters are refused with this message.
    EXPECT_FALSE(b.encode(std::string(256, 'x'), {}));
    EXPECT_EQ(b.error, "Too much data for barcode");
    tbc_composition bc{};
    std::string error;
    // With room for only 2 slices, the plug-in's own error text is passed back unchanged.
    EXPECT_FALSE(legacy.encode("x", "QRCD", {}, bc, 2, error));
    EXPECT_EQ(error, "KVXBAR.DLL calling error: insufficent slices");
}

TEST(BarcodePlugin, tooManyRowsForTheSlicesIsRefusedWithAHint) {
    TBarcode b(zipPath, "QRCD", &realPlugin());
    EXPECT_FALSE(b.encode(thousandBytes(), options({44})));  // 12 pixels: one module row a slice
    // The refusal tells the caller to choose a smaller module size.
    EXPECT_NE(b.error.find("choose a smaller module size"), std::string::npos) << b.error;
}

// A font of four characters for the faulty plug-in: A, B, C are 7 modules wide, W 100.
class RoguePlugin : public ::testing::Test {
protected:
    TemporaryFolder dir;
    std::string zip = dir / "rogue.zip";
    // Glyph rows start with I; C's first row is empty, B has only one row, and BOX 2 makes each
    // slice two pixels high.
    void SetUp() override {
        std::string font = "BOX: 2\r\nCHAR 41 (A) WIDTH 7\r\nI#.....#\r\nI.#####\r\n"
                           "CHAR 42 (B) WIDTH 7\r\nI#######\r\nCHAR 43 (C) WIDTH 7\r\nI\r\nI#\r\n"
                           "CHAR 57 (W) WIDTH 100\r\nI#\r\n";
        writeZip(zip, "TEST.UFF", font);
    }
    TBarcode maker() { return TBarcode(zip, "TEST", &plugin(ROGUE_PLUGIN)); }
    // Dark means below mid-grey, the same threshold the QR quiet-zone test uses.
    bool pixelDark(const TGrey& g, int x, int y) { return g.pixels[size_t(y * g.width + x)] < 128; }
};

TEST_F(RoguePlugin, fontIsReadAsItsLinesSay) {
    TBarcode b = maker();
    EXPECT_EQ(b.box, 2);
    EXPECT_EQ(b.uffindex['A'].line, 1);
    EXPECT_EQ(b.uffindex['A'].rows, 2);
    EXPECT_EQ(b.uffindex['C'].rows, 2);
    EXPECT_EQ(b.uffindex['W'].width, 100);
    EXPECT_EQ(b.uffindex['Z'].line, -1);
}

TEST_F(RoguePlugin, slicesAreDrawnBandByBand) {
    TBarcode b = maker();
    ASSERT_TRUE(b.encode("bands", {})) << b.error;
    // Three bands of ABC are 3 x 7 = 21 modules wide, padded to 24; together with the lone A band
    // that gives 3 x 2 + 2 = 8 rows.
    EXPECT_EQ(b.width, 24);  // 21 modules
    EXPECT_EQ(b.height, 3 * 2 + 2);
    TGrey g = readPng(pngOfElement(b.mime));
    const int x = 1;  // the three pixels of rounding to 24: one before, two after
    for (int band = 0; band < 3; ++band) {
        int y = band * 2;
        EXPECT_FALSE(pixelDark(g, 0, y));
        // A's first row is dark at module 0 and light at 1, and its second row is dark from module
        // 1 on.
        EXPECT_TRUE(pixelDark(g, x + 0, y));
        EXPECT_FALSE(pixelDark(g, x + 1, y));
        EXPECT_TRUE(pixelDark(g, x + 1, y + 1));
        EXPECT_TRUE(pixelDark(g, x + 13, y));      // B, row 0
        EXPECT_FALSE(pixelDark(g, x + 13, y + 1)); // B has one row: the second is light
        EXPECT_FALSE(pixelDark(g, x + 14, y));     // C, row 0 is empty
        EXPECT_TRUE(pixelDark(g, x + 14, y + 1));
        EXPECT_FALSE(pixelDark(g, x + 21, y));     // padding to 24
        EXPECT_FALSE(pixelDark(g, x + 22, y));
    }
    // The last band, the lone A, starts at row 6 and is light past A's seven modules.
    EXPECT_TRUE(pixelDark(g, x + 0, 6));
    EXPECT_FALSE(pixelDark(g, x + 7, 6));
}

TEST_F(RoguePlugin, whatThePluginReturnsIsNotTrusted) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"slices 101", "Barcode plug-in returned 101 slices, at most 100 allowed"},
        {"slices -1", "Barcode plug-in returned -1 slices, at most 100 allowed"},
        {"slices 0", "Barcode picture of 0 x 0 pixels refused (empty or larger than 20000)"},
        {"missing", "Barcode character $01 is not in TEST.UFF"},
        {"tall 10001", "Barcode picture of 8 x 20002 pixels refused (empty or larger than 20000)"},
        {"wide", "Barcode picture of 25504 x 2 pixels refused (empty or larger than 20000)"},
        {"negative", "Barcode plug-in returned a negative repeat count"},
        {"fail", "no!!"},
    };
    TBarcode b = maker();
    // tall 10001 makes 10001 bands of 2 pixels, 20002 rows; wide is 255 x 100 = 25500 pixels,
    // padded to 25504; both exceed 20000.
    for (const auto& c : cases) {
        EXPECT_FALSE(b.encode(c.text, {})) << c.text;
        EXPECT_EQ(b.error, c.error);
        // mime stays empty because this maker never drew a picture.
        EXPECT_EQ(b.mime, "");
    }
    // Exactly 20000 rows are still accepted.
    EXPECT_TRUE(b.encode("tall 10000", {}));
    EXPECT_EQ(b.height, 20000);
}

TEST_F(RoguePlugin, aFontWithoutBoxDrawsNothing) {
    writeZip(zip, "TEST.UFF", "BOX: twelve\r\nCHAR 41 (A) WIDTH 7\r\nI#\r\n");
    TBarcode b = maker();
    // A BOX value that is not a number leaves box at -1, and encode refuses.
    EXPECT_EQ(b.box, -1);
    EXPECT_FALSE(b.encode("bands", {}));
    EXPECT_EQ(b.error, "TEST.UFF gives no BOX height");
}

}  // namespace
