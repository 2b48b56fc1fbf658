// What a person made comes back from a save and a reopen unchanged: characters of every
// plane, inline pictures whole, reference points on their own, values in their case.
#include <filesystem>
#include <fstream>

#include "format_fixture.h"
#include "uurl.h"
#include "usvgpoints.h"
#include "uutf.h"

namespace {

using Fidelity = FormatTest;

// Joins the letters in column order, so a test sees the text exactly as the reader stored it.
std::u16string textOf(const TDIV& d) {
    std::u16string s;
    for (const Tletter& l : d.content) s += l.letter;
    return s;
}

// Character references above U+FFFF in hex and in decimal, including U+10000, the first value past
// the basic plane. U+1F600 appears in both forms and must read as the same character each time.
TEST_F(Fidelity, CharacterReferencesAboveTheBasicPlaneAreReadWhole) {
    const std::string source = document(page(column(run("&#x1F600;&#x1D11E;&#x10000;&#128512;"))));
    ASSERT_EQ(message(source), "");
    ASSERT_FALSE(doc.divs.empty());
    EXPECT_EQ(textOf(doc.divs[0]), u"\U0001F600\U0001D11E\U00010000\U0001F600");
    const std::string saved = savetomemory(doc);
    // The save writes these characters as raw four-byte UTF-8 in the same order, not as
    // references.
    EXPECT_NE(saved.find("\xF0\x9F\x98\x80\xF0\x9D\x84\x9E\xF0\x90\x80\x80\xF0\x9F\x98\x80"), std::string::npos);
}

// Two sources, an SVG data URL full of percent escapes and commas and a base64 PNG, must each save
// their src byte for byte with the alt text whole, read again without a refusal, and save
// identically.
TEST_F(Fidelity, InlinePictureSourceIsKeptWhole) {
    // An SVG data URL: its path data and its alt text hold commas.
    const std::string src =
        "data:image/svg+xml,%3Csvg xmlns=%27http://www.w3.org/2000/svg%27 width=%2710%27 height=%2710%27%3E"
        "%3Cpath d=%27M0,0 L10,10 L0,10z%27/%3E%3C/svg%3E";
    // pngOf builds the bytes of a 2 × 2 red PNG, which are then base64-encoded into a data URL.
    const std::string png = "data:image/png;base64," + pngOf(2, 2, Qt::red).toBase64().toStdString();
    for (const std::string& s : {src, png}) {
        SCOPED_TRACE(s);
        const std::string source = document(page(
            "    <div class=\"COLUMN\" style=\"top: 1in; left: 1in; width: 1in\"><img src=\"" + s +
            "\" class=\"IMAGE\" alt=\"Logo, blue, 2x\"/></div>\r\n"));
        ASSERT_EQ(message(source), "");
        const std::string saved = savetomemory(doc);
        // Matching through the closing quote and the space after it proves the src was not cut at
        // a comma.
        EXPECT_NE(saved.find("<img src=\"" + s + "\" "), std::string::npos) << saved;
        EXPECT_NE(saved.find("alt=\"Logo, blue, 2x\""), std::string::npos);
        ASSERT_EQ(message(saved), "");
        // message(saved) read the saved file back into doc, so an identical second save shows the
        // round trip is stable.
        EXPECT_EQ(savetomemory(doc), saved);
    }
}

// Sorting the grip positions makes the comparison independent of the order the reader rebuilds the
// point divs in.
std::vector<std::pair<int32_t, int32_t>> pointsOf(const TDocument& doc) {
    std::vector<std::pair<int32_t, int32_t>> points;
    for (const TDIV& d : doc.divs)
        if (isPoint(d)) points.emplace_back(d.gripAbsoluteX, d.gripAbsoluteY);
    std::sort(points.begin(), points.end());
    return points;
}

// Three reference points, one used by nothing and two used as the ends of a line. All three must
// come back at the same positions after a save and a reread, with still only one graphic.
TEST_F(Fidelity, LoneReferencePointIsSaved) {
    doc.documentTitle = "T";
    doc.makePoint(10 + 96, 96 * 2);  // no graphic uses it
    const int32_t from = doc.makePoint(10 + 192, 96 * 3), to = doc.makePoint(10 + 288, 96 * 3);
    TSVG line;
    line.element = TSOT_LINE;
    line.page = 1;
    line.fromPoint = from;
    line.toPoint = to;
    doc.addGraphic(line);
    const auto made = pointsOf(doc);
    ASSERT_EQ(made.size(), 3u);
    const std::string saved = savetomemory(doc);
    ASSERT_EQ(message(saved), "");
    // doc now holds the reread document, so this compares the points after the round trip with the
    // points made before it.
    EXPECT_EQ(pointsOf(doc), made);
    EXPECT_EQ(doc.svgs.size(), 1u);
    EXPECT_EQ(savetomemory(doc), saved);
}

}  // namespace

namespace {

// The window's reading: a page size of zero or below becomes A4, and the person is told.
TEST_F(Fidelity, ThePageSizeBelowZeroOpensAsA4WhereAsked) {
    std::string source = document(page(column(run("x"))));
    const size_t at = source.find("width:8.267in;");
    ASSERT_NE(at, std::string::npos);
    // A page width of -5in in the frame's style is refused by default, with a message that gives
    // the size and a place.
    source.replace(at, std::string("width:8.267in;").size(), "width:-5in;");
    EXPECT_NE(message(source).find("Page size -5.000in 11.690in is not above zero at Line: "), std::string::npos);
    options.pageSizeBelowZero = TpageSizeBelowZero::useA4;
    // Width is set to 1in first, so the 8.267in checked below must come from the reader and not
    // from what the previous read left behind.
    doc.paper.width = {1, ut_inch};
    ASSERT_EQ(message(source), "");
    EXPECT_EQ(dimensionToText(doc.paper.width), "8.267in");
    EXPECT_EQ(dimensionToText(doc.paper.height), "11.690in");
    // The option turns the refusal into exactly one notice, which gives the reason and says the
    // document was opened with A4.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("is not above zero at Line: "), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("opened with A4"), std::string::npos) << notices[0];
}

}  // namespace

namespace {

// Values keep their case; ids are stored in lower case as the properties editor writes them.
TEST_F(Fidelity, AttributeValuesKeepTheirCase) {
    // Mixed-case values throughout: the page background, field attributes, "Column" and "Image"
    // classes, the colour "Red", and IDs on a column and on a text graphic.
    const std::string png = "data:image/png;base64," + pngOf(2, 2, Qt::red).toBase64().toStdString();
    const std::string source = document(
        "  <div class=\"PAGE\" id=\"PAGE1\" style=\"background-image: url('Scans/Invoice-ABC.pdf_001.png');\" "
        "data-background-source=\"Scans/Invoice-ABC.pdf\" data-background-page=\"1\" >\r\n" +
        column(run("<a data-lmfield=\"CustomerName\" data-Format=\"UPPER\" >Name</a>"),
               "width: 3.000in; position:absolute; top: 1.00in; left: 1.00in;") +
        "    <div class=\"Column\" style=\"top: 3in; left: 1in; width: 1in\" id=\"_Logo\"><img src=\"" + png +
        "\" class=\"Image\" alt=\"Squares\"/></div>\r\n"
        "    <svg><text x=\"1in\" y=\"1in\" transform=\"rotate(-30,96,96)\" style=\"fill:Red;font:14pt 'Arial'\" "
        "id=\"Caption_A\">Hi</text></svg>\r\n  </div>\r\n");
    ASSERT_EQ(message(source), "");
    // The background source and URL keep their case as they are read.
    ASSERT_EQ(doc.overlays.size(), 1u);
    EXPECT_EQ(doc.overlays[0].od_backgroundSource, "Scans/Invoice-ABC.pdf");
    EXPECT_EQ(doc.overlays[0].od_url, "Scans/Invoice-ABC.pdf_001.png");
    const std::string saved = savetomemory(doc);
    // The attribute name data-Format is written in lower case while its value UPPER is kept. The
    // column ID "_Logo" is saved as "_logo", but the text graphic keeps "Caption_A".
    for (const char* kept : {"alt=\"Squares\"", "data-background-source=\"Scans/Invoice-ABC.pdf\"",
                             "url('Scans/Invoice-ABC.pdf_001.png')", "data-lmfield=\"CustomerName\" data-format=\"UPPER\"",
                             "id=\"Caption_A\"", "id=\"_logo\""})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
    ASSERT_EQ(message(saved), "");
    EXPECT_EQ(savetomemory(doc), saved);
}

// A PNG from the folder and from outside it, and a PDF's page picture whose name holds ";":
// the writer writes URLs a browser resolves and the reader resolves them as a browser does.
TEST_F(Fidelity, PageBackgroundsAreFoundAgain) {
    const std::string outside = testFolder() + "/elsewhere";
    QDir().mkpath(QString::fromStdString(outside));
    QDir().mkpath(QString::fromStdString(testFolder() + "/FolantOverlays"));
    // Three pictures: one with a space in the document's folder, one with "#" in a folder outside
    // it, and a page picture whose name holds ";".
    const std::string pictures[] = {testFolder() + "/bg pic.png", outside + "/far #1.png",
                                    testFolder() + "/FolantOverlays/Q1;rev 2.pdf_001.png"};
    // Each file is a 4 × 4 image so the reader has a real picture to load.
    for (const std::string& p : pictures) ASSERT_TRUE(QImage(QImage(4, 4, QImage::Format_RGB32)).save(QString::fromStdString(p)));
    for (size_t i = 0; i < std::size(pictures); ++i) {
        SCOPED_TRACE(pictures[i]);
        doc.newDocument();
        doc.filename = testFolder() + "/doc.html";
        ToverlayDef& o = doc.overlays[0];
        o.od_status = od_hasOverlay;
        o.od_backgroundPage = 1;
        o.od_backgroundSource = pictures[i];
        // The first two URLs are made relative to the document. The third is percent-encoded by
        // hand inside the overlay folder.
        o.od_url = i < 2 ? FilePathTorelativeURL(pictures[i], doc.filename)
                         : "FolantOverlays/" + percentEncodePath("Q1;rev 2.pdf_001.png");
        const std::string url = o.od_url;
        const std::string saved = savetomemory(doc);
        ASSERT_EQ(message(saved), "");
        // After the reread, the URL is the one that was written, the picture has loaded, and
        // resolving the URL against the folder gives back the original path.
        EXPECT_EQ(doc.overlays[0].od_url, url);
        EXPECT_FALSE(doc.overlays[0].od_BMP.isNull()) << url;
        EXPECT_EQ(resolveAgainstFolder(testFolder() + "/", url), pictures[i]);
    }
    // A name written raw inside quotes, as older saves did, is read whole.
    const std::string raw = document(
        "  <div class=\"PAGE\" id=\"PAGE1\" style=\"background-image: url('FolantOverlays/Q1;rev 2.pdf_001.png');\" "
        "data-background-source=\"Q1;rev 2.pdf\" data-background-page=\"1\" >\r\n  </div>\r\n");
    ASSERT_EQ(message(raw), "");
    EXPECT_EQ(doc.overlays[0].od_url, "FolantOverlays/Q1;rev 2.pdf_001.png");
    EXPECT_FALSE(doc.overlays[0].od_BMP.isNull());
}

// A folder whose name is not UTF-8: its pictures and backgrounds are found by their bytes.
TEST_F(Fidelity, PicturesInAFolderNamedInAnotherEncodingAreFound) {
    const std::string folder = testFolder() + "/caf\xE9";
    // create_directories returns false when the folder already exists, so is_directory lets a
    // leftover folder pass.
    ASSERT_EQ(std::filesystem::create_directories(folder) || std::filesystem::is_directory(folder), true);
    // Qt's temporary folder cannot remove a name that is not UTF-8: removed here, by its bytes.
    struct Tremove {
        std::string path;
        ~Tremove() { std::filesystem::remove_all(path); }
    } remove{folder};
    const QByteArray red = pngOf(3, 3, Qt::red);
    // The same 3 × 3 red PNG is written under both names.
    for (const char* name : {"/pic.png", "/bg.png"}) {
        std::ofstream out(folder + name, std::ios::binary);
        out.write(red.constData(), red.size());
    }
    doc.filename = folder + "/doc.html";
    // The background and the first image are relative URLs. The second image is a file URL made
    // from the folder's bytes.
    const std::string source = document(
        "  <div class=\"PAGE\" id=\"PAGE1\" style=\"background-image: url('bg.png');\" data-background-source=\"bg.png\" >\r\n"
        "    <div class=\"COLUMN\" style=\"top: 1in; left: 1in; width: 1in\"><img src=\"pic.png\" class=\"IMAGE\"/></div>\r\n"
        "    <div class=\"COLUMN\" style=\"top: 3in; left: 1in; width: 1in\"><img src=\"" + pathToFileURL(folder + "/pic.png") +
        "\" class=\"IMAGE\"/></div>\r\n  </div>\r\n");
    ASSERT_EQ(message(source), "");
    // No notice means no picture or background failed to load.
    EXPECT_TRUE(notices.empty()) << notices.front();
    EXPECT_FALSE(doc.overlays[0].od_BMP.isNull());
    int pictures = 0;
    for (const TDIV& d : doc.divs) {
        if (!isImage(d)) continue;
        ++pictures;
        // The relative URL and the file URL both resolve to the same byte path.
        EXPECT_EQ(d.url, folder + "/pic.png");
        // A red pixel shows the image was decoded, not only found.
        EXPECT_EQ(d.xbmp.pixel(1, 1), QColor(Qt::red).rgb());
    }
    EXPECT_EQ(pictures, 2);
    const std::string saved = savetomemory(doc);
    // A relative src stays relative when saved.
    EXPECT_NE(saved.find("<img src=\"pic.png\""), std::string::npos);
}

}  // namespace

namespace {

// Wraps the shapes in an svg element with the file's indentation and CRLF line ends.
std::string svg(const std::string& inner) { return "    <svg>\r\n" + inner + "    </svg>\r\n"; }

// Shapes wherever a browser draws them, and captions in every form of rotate().
TEST_F(Fidelity, GraphicsABrowserDrawsAreRead) {
    // Styles reach the lines through nested and empty g elements. The rectangle and circle take
    // fill and stroke as attributes. Four texts write rotate() with commas, with spaces, with
    // decimals, and with no centre.
    const std::string source = document(page(svg(
        "      <g style=\"stroke:red; stroke-width:2px;\"><g><line x1=\"1in\" y1=\"1in\" x2=\"2in\" y2=\"1in\"/></g>"
        "<g style=\"stroke:blue\"><line x1=\"1in\" y1=\"2in\" x2=\"2in\" y2=\"2in\"/></g></g>\r\n"
        "      <g><rect x=\"10\" y=\"20\" width=\"30\" height=\"40\" fill=\"green\"/></g>\r\n"
        "      <circle cx=\"3in\" cy=\"3in\" r=\"0.5in\" fill=\"none\" stroke=\"#00FF00\"/>\r\n"
        "      <text x=\"3in\" y=\"3in\" transform=\"rotate(-30, 288, 288)\" style=\"fill:green;font:bold 14pt 'Arial'\">"
        "Total <tspan>due</tspan> now</text>\r\n"
        "      <text x=\"3in\" y=\"3in\" transform=\"rotate(-30 288 288)\" style=\"font:14pt 'Arial'\">b</text>\r\n"
        "      <text x=\"3in\" y=\"3in\" transform=\"rotate(-30.0,288.4,287.6)\" style=\"font:14pt 'Arial'\">c</text>\r\n"
        "      <text x=\"1in\" y=\"2in\" transform=\"rotate(0)\" style=\"font:14pt 'Arial'\">d</text>\r\n")));
    ASSERT_EQ(message(source), "");
    EXPECT_EQ(doc.notKept, "");
    ASSERT_EQ(doc.svgs.size(), 8u);
    // The expected values put red in the low byte and blue in the high byte.
    const TColor red = 0x0000FF, blue = 0xFF0000, lime = 0x00FF00;
    EXPECT_EQ(doc.svgs[0].element, TSOT_LINE);
    // The first line gets red and 2px from the outer g through an empty g.
    EXPECT_EQ(doc.svgs[0].stroke, red);
    EXPECT_EQ(dimensionToText(doc.svgs[0].stroke_width), "2.000px");
    // The second line's own g overrides only the stroke colour, so its width still comes from the
    // outer g.
    EXPECT_EQ(doc.svgs[1].stroke, blue);
    EXPECT_EQ(dimensionToText(doc.svgs[1].stroke_width), "2.000px");
    EXPECT_EQ(doc.svgs[2].element, TSOT_RECTANGLE);
    EXPECT_EQ(doc.svgs[3].element, TSOT_CIRCLE);
    EXPECT_EQ(doc.svgs[3].stroke, lime);
    // Text inside a tspan is joined with the text around it.
    EXPECT_EQ(doc.svgs[4].labelText, "Total due now");
    const TDIV& origin = doc.divAt(doc.svgs[4].textorigin);
    for (int i = 4; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.svgs[size_t(i)].element, TSOT_TEXT);
        // rotate(-30, ...) is held as a rotation of 30.
        EXPECT_EQ(doc.svgs[size_t(i)].rotation, 30);
        // Centres written with commas, with spaces, or as 288.4, 287.6 all share one origin.
        EXPECT_EQ(doc.svgs[size_t(i)].textorigin, doc.svgs[4].textorigin);
    }
    // The shared origin's x is 288 + 10, and the text with rotate(0) has its origin at 96 + 10,
    // from its x of 1in.
    EXPECT_EQ(origin.gripAbsoluteX, 288 + 10);
    EXPECT_EQ(doc.divAt(doc.svgs[7].textorigin).gripAbsoluteX, 96 + 10);
    const std::string saved = savetomemory(doc);
    ASSERT_EQ(message(saved), "");
    EXPECT_EQ(doc.svgs.size(), 8u);
    EXPECT_EQ(savetomemory(doc), saved);
}

// What the model cannot hold yet is named with its place, not dropped in silence.
TEST_F(Fidelity, GraphicsNotReadAreNamed) {
    // Each shape is one the model does not hold: an ellipse, a polygon, a g with a transform, and
    // rotate combined with scale. Reading still succeeds, but notKept must name it.
    const std::string cases[] = {
        "      <ellipse cx=\"10\" cy=\"10\" rx=\"5\" ry=\"3\"/>\r\n",
        "      <g style=\"stroke:red\"><polygon points=\"1,1 5,5 1,5\"/></g>\r\n",
        "      <g style=\"stroke:red\" transform=\"translate(10,10)\"><line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\"/></g>\r\n",
        "      <text x=\"1in\" y=\"1in\" transform=\"rotate(-30,96,96) scale(2)\" style=\"font:14pt 'Arial'\">x</text>\r\n",
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        ASSERT_EQ(message(document(page(svg(c)))), "");
        // rfind with a start of 0 checks that notKept begins with the prefix.
        EXPECT_EQ(doc.notKept.rfind("Graphic not kept at Line: ", 0), 0u) << doc.notKept;
    }
}

}  // namespace

namespace {

// A colour with alpha keeps it: written back in the form a browser reads with it.
TEST_F(Fidelity, ColoursKeepTheirAlpha) {
    // Alpha is written four ways: 8-digit hex in a run's colour, rgba() as a column background,
    // hsla() as a stroke, and 8-digit hex as a fill.
    const std::string source = document(page(
        column(run("x", "font: normal normal 12pt 'Arial';color:#11223380;"),
               "width: 3.000in; position:absolute; top: 1.00in; left: 1.00in; background-color: rgba(255, 0, 0, 0.5)") +
        "    <svg><g style=\"stroke:hsla(120, 100%, 25%, 0.25); stroke-width:2px;\"><circle cx=\"1in\" cy=\"1in\" r=\"1in\" "
        "fill=\"#0000FF80\"/></g></svg>\r\n"));
    ASSERT_EQ(message(source), "");
    const std::string saved = savetomemory(doc);
    // rgba(255, 0, 0, 0.5) is written as #FF000080, since 0.5 × 255 rounds to 0x80. hsla(120,
    // 100%, 25%, 0.25) gives green 127.5, which rounds to 0x80, and alpha 63.75, which rounds to
    // 0x40, so it is written as #00800040. The column's property is written with a capital B.
    for (const char* kept : {"color:#11223380;", "Background-color: #FF000080;", "stroke:#00800040;", "fill=\"#0000FF80\""})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
    ASSERT_EQ(message(saved), "");
    // A second save of the reread document equals the first, so the alpha forms are stable across
    // a round trip.
    EXPECT_EQ(savetomemory(doc), saved);
}

}  // namespace
