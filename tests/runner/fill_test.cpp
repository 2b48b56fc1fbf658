/*
 * Drives the fill functions and memory streams through small tarvik scripts and compares the files
 * they write with the letter template edited by plain string replacement. Most cases run save.lua
 * with a template, an output name and a snippet that acts on a handle named fill. The expected
 * file for each case is built from letter by the helpers below. Other tests check query results,
 * the errors for unreadable page sizes and templates that fail to load, and that a saved stream
 * either replaces an existing file whole or, on a full disk, leaves it untouched.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "tarvik_run.h"
#include "../support/qwfullfs.h"

namespace {

// Read once when the test binary starts; every expected output is derived from this text.
const std::string letter = readFile(dataPath("letter.html"));

// Only the first occurrence is replaced; if `from` is absent the text comes back unchanged, so a
// mistyped pattern makes the expectation equal to letter.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

std::string everyReplaced(std::string s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

// The first page from its open tag to its close tag, replaced by `to`.
std::string firstPageReplaced(const std::string& to) {
    size_t open = letter.find("<div class=\"PAGE\" id=\"PAGE1\" >");
    size_t close = letter.find("</div><!-- PAGE1 -->");
    // The six characters of "</div>" are dropped with the page, which leaves the "<!-- PAGE1 -->"
    // comment in place.
    return letter.substr(0, open) + to + letter.substr(close + 6);
}

struct SaveCase {
    const char* name;
    std::string lua;
    std::string expected;
};

// The name marker exactly as letter.html writes it, with a space before the closing >.
const std::string marker = "<a data-lmfield=\"name\" >Name</a>";

// Sizes are written with three decimals in the unit given, with MM read as mm, and the title goes
// in as given, ampersand unescaped; replacing element 0 or 1, an index past the end or -1 leaves
// the file unchanged.
const SaveCase saveCases[] = {
    {"unchanged template is reproduced byte for byte", "", letter},
    {"page size", "QWsetPageSize(fill, '8.5in', '11in')",
     replaced(letter, "      width:8.267in;\r\n      height:11.690in;", "      width:8.500in;\r\n      height:11.000in;")},
    {"page size in millimetres", "QWsetPageSize(fill, '210mm', '297MM')",
     replaced(letter, "      width:8.267in;\r\n      height:11.690in;", "      width:210.000mm;\r\n      height:297.000mm;")},
    {"title", "QWsetTitle(fill, 'Bill & Co')", replaced(letter, "<title>\r\nLetter\r\n  </title>", "<title>Bill & Co</title>")},
    {"one marker", "QWreplaceElement(fill, QWfindAttribute(fill, 'data-lmfield', 'name'), 'Ann &amp; Bob')",
     replaced(letter, marker, "Ann &amp; Bob")},
    {"every marker of a field",
     "local i = QWfindAttribute(fill, 'data-lmfield', 'name')\n"
     "while i >= 0 do QWreplaceElement(fill, i, 'Zoë') i = QWfindAttribute(fill, 'data-lmfield', 'name') end",
     everyReplaced(letter, marker, "Zoë")},
    {"first elements and indices past the end are kept",
     "QWreplaceElement(fill, 0, 'x') QWreplaceElement(fill, 1, 'x') QWreplaceElement(fill, 100000, 'x')"
     " QWreplaceElement(fill, -1, 'x')",
     letter},
    {"replaced first page is still written", "QWreplaceElement(fill, QWfindAttribute(fill, 'class', 'PAGE'), '<p>new</p>')",
     firstPageReplaced("<p>new</p>")},
    {"reset drops every replacement",
     "QWreplaceElement(fill, QWfindAttribute(fill, 'class', 'PAGE'), '') QWsetTitle(fill, 'x') QWReset(fill)", letter},
};

class SaveTemplate : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveTemplate, WrittenFileByteForByte) {
    TempDir dir;
    // The snippet is passed as the fourth argument, for save.lua to run on the loaded template
    // before saving.
    TarvikRun r = runTarvik({scriptPath("save.lua"), dataPath("letter.html"), "out.html", GetParam().lua}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(dir.read("out.html"), GetParam().expected);
}

// Lets gtest name a case by its name rather than print its bytes.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Fill, SaveTemplate, testing::ValuesIn(saveCases), caseName<testing::TestParamInfo<SaveCase>>);

// Only the page rule of "@media screen,print" changes, whatever rule with a size comes first.
TEST(FillPageSize, OnlyThePageRuleChanges) {
    // A .LABEL rule with its own width and height is put before the @media print block, so a
    // search for the first sized rule would find it before .PAGE.
    const std::string label = ".LABEL { width:2.5in; height:1.5in }\r\n";
    const std::string styled = replaced(letter, "   @media print", label + "   @media print");
    // Pairs of template and expected output after the page is set to 4in by 6in.
    const std::pair<std::string, std::string> cases[] = {
        {styled, replaced(styled, "      width:8.267in;\r\n      height:11.690in;", "      width:4.000in;\r\n      height:6.000in;")},
        // A page rule without a height gets one; one without a page rule stays as it is.
        {replaced(letter, "      height:11.690in;\r\n", ""),
         replaced(letter, "     .PAGE {\r\n      width:8.267in;\r\n      height:11.690in;",
                  "     .PAGE {height:6.000in;\r\n      width:4.000in;")},
        {replaced(letter, "@media screen,print", "@media print"), replaced(letter, "@media screen,print", "@media print")},
    };
    // Each case gets its own folder, so an out.html left by one case cannot satisfy the next
    // comparison.
    for (const auto& [in, expected] : cases) {
        TempDir dir;
        dir.write("t.html", in);
        TarvikRun r = runTarvik({scriptPath("save.lua"), "t.html", "out.html", "QWsetPageSize(fill, '4in', '6in')"}, dir.path());
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(dir.read("out.html"), expected);
    }
}

TEST(FillPageSize, UnreadableSizesRaiseAnErrorNamingTheValue) {
    TempDir dir;
    // Each pair holds an unreadable value: a space before the unit, an unknown unit, an empty
    // value, no unit, a negative number, no number, or two dots; the width is checked first, so
    // the height is named only when the width reads.
    dir.write("p.lua",
              "local fill = QWHTML{filename = cmd.str2}\n"
              "for _, size in ipairs{{'210 mm', '297mm'}, {'8.5in', '11furlong'}, {'', '1in'}, {'21', '29.7cm'},\n"
              "                      {'-3in', '2in'}, {'in', '2in'}, {'1..5in', '2in'}} do\n"
              "  local ok, msg = pcall(QWsetPageSize, fill, size[1], size[2])\n"
              "  print(ok, msg)\n"
              "end\n");
    TarvikRun r = runTarvik({"p.lua", dataPath("letter.html")}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The message ends by listing the units that are accepted.
    const std::string units = "\" (a number and one of the units in, cm, mm, q, pt, pc, px)\n";
    EXPECT_EQ(r.out, "false\tQWsetPageSize: cannot read the page width \"210 mm" + units +
                         "false\tQWsetPageSize: cannot read the page height \"11furlong" + units +
                         "false\tQWsetPageSize: cannot read the page width \"" + units +
                         "false\tQWsetPageSize: cannot read the page width \"21" + units +
                         "false\tQWsetPageSize: cannot read the page width \"-3in" + units +
                         "false\tQWsetPageSize: cannot read the page width \"in" + units +
                         "false\tQWsetPageSize: cannot read the page width \"1..5in" + units);
}

TEST(FillQueries, FindGetTagAndGetAttribute) {
    TempDir dir;
    // QWgetTAG gives the element's open tag and an empty string for -1; attribute values match
    // with case ('page' finds nothing), names without it ('CLASS' finds PAGE2 once PAGE1 has been
    // replaced).
    dir.write("q.lua",
              "local fill = QWHTML{filename = cmd.str2}\n"
              "local p1 = QWfindAttribute(fill, 'class', 'PAGE')\n"
              "print(QWgetTAG(fill, p1), QWgetTAG(fill, -1) == '', QWfindAttribute(fill, 'class', 'page'))\n"
              "QWreplaceElement(fill, p1, '')\n"
              "print(QWgetTAG(fill, QWfindAttribute(fill, 'CLASS', 'PAGE')))\n"
              "print(QWgetAttribute(fill, QWfindAttribute(fill, 'id', 'PAGE1COLUMN2'), 'top'))\n");
    TarvikRun r = runTarvik({"q.lua", dataPath("letter.html")}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Output up to the line holding PAGE2 is compared exactly; the rest is matched piece by piece
    // below.
    EXPECT_EQ(r.out.substr(0, r.out.find("\n", r.out.find("PAGE2")) + 1),
              "<div class=\"PAGE\" id=\"PAGE1\" >\ttrue\t-1\n<div class=\"PAGE\" id=\"PAGE2\" >\n");
    EXPECT_NE(r.out.find("  top\n"), std::string::npos) << r.out;
    // 'top' occurs in the column only inside its style value; the output must hold that column's
    // attributes as name=value lines in template order, followed by the further line shown.
    EXPECT_NE(r.out.find("\nstyle=width: 4.000in; position:absolute; top: 3.00in; left: 1.00in;\nclass=COLUMN\n"
                         "id=PAGE1COLUMN2\noinllllllll\n"),
              std::string::npos)
        << r.out;
}

TEST(FillLoad, TemplatesThatDoNotLoadGiveZeroAndAMessage) {
    TempDir dir;
    dir.write("broken.html", "<html><body><p>open</body></html>");
    // A failed load gives 0 rather than raising an error, so the script goes on and prints three
    // zeros; a missing filename is reported under the empty name.
    dir.write("l.lua", "print(QWHTML{filename = 'nothere.html'}, QWHTML{filename = 'broken.html'}, QWHTML{})");
    TarvikRun r = runTarvik({"l.lua"}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "0\t0\t0\n");
    EXPECT_NE(r.err.find("| \"nothere.html\" ?File not found\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("| \"broken.html\" ?Unexpected closing element\n| AT Line: 1"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("| \"\" ?File not found\n"), std::string::npos) << r.err;
}

TEST(MemoryStream, SavedFileReplacesTheOldOneAndFilenameSetsTheCaption) {
    TempDir dir;
    dir.write("old.txt", "a much longer old content");
    // Three writes, one of them empty and one holding a NUL byte, must join to exactly six bytes
    // that replace the longer old file; filename sets the caption of the console box.
    dir.write("m.lua",
              "local s = QWmemoryStream{filename = 'Invoices'}\n"
              "QWsaveString(s, 'new') QWsaveString(s, '') QWsaveString(s, '\\0\\r\\n')\n"
              "QWsaveToStream(s, 'old.txt')\n"
              "pause('done')\n");
    TarvikRun r = runTarvik({"m.lua"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.read("old.txt"), std::string("new\0\r\n", 6));
    // pause('done') writes its box to standard error, framed by the caption line and an OK line.
    EXPECT_EQ(r.err, "+-- Tarvik - Invoices\n| done\n+-- OK\n");
}

// A full disk: the run fails, the old file stays as it was and no temporary is left.
TEST(MemoryStream, FullDiskKeepsTheOldFile) {
    qwtest::TFullFolder full;
    // A non-empty unusable means no full folder can be had here, so the test is skipped.
    if (!full.unusable.empty()) GTEST_SKIP() << full.unusable;
    TempDir dir;
    const std::string disk = full.dir.string();
    std::ofstream(full.dir / "doc.html", std::ios::binary) << "the old document";
    // A million bytes are written to the stream; the script must stop at QWsaveToStream, so 'not
    // reached' must never print.
    dir.write("big.lua", "local s = QWmemoryStream{}\nQWsaveString(s, string.rep('x', 1000000))\n"
                         "QWsaveToStream(s, cmd.str2)\nprint('not reached')\n");
    TarvikRun r = runTarvik({"big.lua", disk + "/doc.html"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    // The error reaches standard output as one line naming the file and the system's reason.
    EXPECT_EQ(r.out, "EFCreateError: Cannot write file \"" + disk + "/doc.html\". No space left on device\n");
    EXPECT_EQ(qwtest::readFile(full.dir / "doc.html"), "the old document");
    std::vector<std::string> left;
    // Listing the folder shows that no temporary file is left beside doc.html.
    for (const auto& e : std::filesystem::directory_iterator(disk)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"doc.html"});
}

}  // namespace
