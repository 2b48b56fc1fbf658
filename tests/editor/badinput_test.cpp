// Any file: a refusal with a message, never a crash, a hang or an unbounded allocation.
#include <chrono>
#include <random>
#include <set>

#include "format_fixture.h"

namespace {

using BadInput = FormatTest;

// Four hundred rounds each apply one to six random edits to a document that holds text runs,
// breaks, a rule, a field tag and SVG graphics. An edit replaces a byte, erases up to eight bytes,
// or inserts a byte. Each mutant must either read and then save, or throw an Exception whose
// message names a place.
TEST_F(BadInput, MutatedDocumentsAreReadOrRefused) {
    const std::string base = document(page(
        column(run("Some text<br/>more<hr/>x") + run("<a data-lmfield=\"F\">tag</a>")) +
        "    <svg><g style=\"stroke:red\"><line x1=\"1in\" y1=\"1in\" x2=\"2in\" y2=\"1in\"/><desc>Arrow from 1 2 to 3 4; width:2px;</desc>"
        "<path d=\"M1 2\"/></g><text transform=\"rotate(-3,1,1)\" style=\"font:9pt 'Arial'\">c</text></svg>\r\n"));
    // The fixed seed of 7 gives every run the same four hundred mutants, so a failing round can be
    // reproduced.
    std::mt19937 rng(7);
    // Markup punctuation, digits, unit letters and line ends keep the mutants close to real
    // syntax, so they reach deep parser paths instead of being refused at the first byte.
    const char bytes[] = "<>/\"'=&;: -0123456789abcdefinptx%#()\r\n";
    for (int round = 0; round < 400; ++round) {
        std::string html = base;
        // rng() % 6 is 0 to 5, so each round makes 1 to 6 edits.
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // Six erases remove at most 48 bytes, far fewer than the base holds, so html.size()
            // stays above zero and the modulo is defined.
            const size_t at = rng() % html.size();
            switch (rng() % 3) {
            // The - 1 leaves out the array's terminating NUL, so a zero byte is never written into
            // the text.
            case 0: html[at] = bytes[rng() % (sizeof bytes - 1)]; break;
            // erase cuts the count at the string's end, so erasing 8 bytes two from the end only
            // truncates.
            case 1: html.erase(at, 1 + rng() % 8); break;
            default: html.insert(at, 1, bytes[rng() % (sizeof bytes - 1)]); break;
            }
        }
        try {
            read(html);
            // Saving whatever the reader accepted checks that the writer copes with it too.
            savetomemory(doc);
        } catch (const Exception& ex) {
            // Every refusal names what and where: an element's line and column, or the part
            // of the frame that is missing.
            static const std::set<std::string> frame = {
                "Not a valid Quenwick HTML5 document (no HTML tags)", "Not a valid Quenwick HTML5 document",
                "\"<title>\" element missing", "\"<body>\" element missing", "\"<style>\" element missing"};
            // A refusal passes if it holds "Line: " or " on line ", or if it equals one of the
            // frame messages exactly.
            const std::string what = ex.what();
            EXPECT_TRUE(what.find("Line: ") != std::string::npos || what.find(" on line ") != std::string::npos ||
                        frame.count(what))
                << what;
        }
    }
}

// Found by mutating the examples: refusals that said "?Unknown error" or named no place.
TEST_F(BadInput, RefusalsNameWhatAndWhere) {
    const std::string base = document(page(column(run("x"))));
    // Inserting the same "<@x>" before <html> and before " <body>" shows that one bad tag gets a
    // different refusal depending on where it stands.
    const size_t html = base.find("<html>");
    const std::pair<std::string, std::string> cases[] = {
        {base.substr(0, html) + "<@x>\r\n" + base.substr(html), "?Bad tag name\nAT Line: 3 Column: 5\n\"<@x>\""},
        {base.substr(0, base.find(" <body>")) + "<@x>\r\n" + base.substr(base.find(" <body>")),
         "?Attributes are badly formed\nAT Line: 49 Column: 5\n\"<@x>\""},
        {base + "<1a></1a>", "?Bad tag name\nAT Line: 60 Column: 5\n\"<1a>\""},
    };
    // message() returns the refusal text, and the expectations above give its kind, its line and
    // column, and the tag.
    for (const auto& [text, expected] : cases) EXPECT_EQ(message(text), expected);
}

// A 38-digit number is put into every length: rule height, point size, column width, top, left and
// padding, a percent width, stroke width, arrow coordinates and a rectangle. Only the point size
// is refused. Once it is made sane, the rest reads and saves.
TEST_F(BadInput, AbsurdNumbersStayInRange) {
    const std::string big = "99999999999999999999999999999999999999";
    const std::string html = document(page(
        column(run("x<hr style=\"height:" + big + "px\"/>", "font: normal normal " + big + "pt 'Arial';color:red;"),
               "width: " + big + "in; top: -" + big + "in; left: " + big + "in; padding: " + big + "px") +
        column(run("y"), "width: " + big + "%; top: 1in; left: 1in") +
        "    <svg><g style=\"stroke-width:" + big + "px\"><desc>Arrow from " + big + " 1 to 2 " + big + "; width:" + big +
        "in;</desc><path d=\"\"/><rect x=\"" + big + "in\" y=\"0\" width=\"" + big + "in\" height=\"1\"/></g></svg>\r\n"));
    // The metrics refuse the size; the refusal names the run.
    std::string m = message(html);
    // "Point size range error at Line: " is exactly 32 characters, so the line and column follow
    // it.
    EXPECT_EQ(m.substr(0, 32), "Point size range error at Line: ");
    // The run is named by its opening tag, shortened to a prefix followed by "...".
    EXPECT_TRUE(m.ends_with(" '<span style=\"fo...'")) << m;
    std::string sane = html;
    // 20 is the length of "font: normal normal ", so this replaces that prefix and all 38 digits
    // with a 12-point font.
    sane.replace(sane.find("font: normal normal " + big), 20 + big.size(), "font: normal normal 12");
    EXPECT_EQ(message(sane), "");
    savetomemory(doc);
}

TEST_F(BadInput, GarbagePicturesAndManyPages) {
    std::string pagesText;
    for (int p = 1; p <= 10000; ++p) pagesText += "<div class=\"PAGE\"><!-- --></div>";
    const auto start = std::chrono::steady_clock::now();
    // read returns one more than the page count: 10000 pages give 10001.
    EXPECT_EQ(read(document(pagesText)), 10001);
    EXPECT_EQ(doc.overlays.size(), 10000u);
    // The 20-second limit guards against reading that slows down as the number of pages grows.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The first picture is a PNG data URL whose base64 breaks off into garbage. The second is a
    // data URL with no media type and only commas for data.
    const std::string img = "    <div class=\"COLUMN\" style=\"top: 1in; left: 1in; width: 1in\"><img src=\"data:image/png;base64,"
                            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB%%%%garbage\" class=\"IMAGE\" alt=\"x\"/></div>\r\n"
                            "    <div class=\"COLUMN\" style=\"top: 1in; left: 1in; width: 1in\"><img src=\"data:,,,,\" class=\"IMAGE\"/></div>\r\n";
    EXPECT_EQ(message(document(page(img))), "");
    // Garbage picture data leaves the column's image empty instead of refusing the document.
    EXPECT_TRUE(doc.divs[0].xbmp.isNull());
}

// 20000 nested <a> elements inside one run must read without a refusal or a crash.
TEST_F(BadInput, DeepNestingIsNoCrash) {
    std::string deep;
    for (int i = 0; i < 20000; ++i) deep += "<a>";
    for (int i = 0; i < 20000; ++i) deep += "</a>";
    EXPECT_EQ(message(document(page(column(run(deep))))), "");
}

}  // namespace
