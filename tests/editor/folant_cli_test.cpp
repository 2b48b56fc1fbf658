// The headless command line, driven as a user or CI job runs it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <memory>

#include "qwfullfs.h"

namespace {

// Outcome of one folant run: the exit code, then everything the program wrote to standard output
// and to standard error.
struct Result {
    int code;
    QByteArray out, err;
};

// A run that hangs is killed and fails the test.
Result folant(const QStringList& args) {
    // Starts the program named by the FOLANT macro with the given arguments and no shell, so
    // arguments with spaces or quotes reach it as written.
    QProcess p;
    p.start(FOLANT, args);
    // After a timeout the run is killed and reaped, and the failure is recorded without stopping
    // the test. The caller still gets whatever exit code and output the killed process left.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(-1);
        ADD_FAILURE() << "folant killed after 60 s";
    }
    // Both streams are read only after the process has ended, so each holds the run's complete
    // output.
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// The folder of the running test, its own under ctest -j; removed when the program ends.
QString dir() {
    // Each folder is created on first use and kept in this static map, so its QTemporaryDir is
    // destroyed, and the folder removed, only at program exit.
    static std::map<std::string, std::unique_ptr<QTemporaryDir>> dirs;
    // Keyed by the test's name alone, so every call within one test returns the same path. A test
    // can therefore rebuild an expected path by calling dir() again.
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    auto& d = dirs[test];
    if (!d) d = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quenwick-cli-XXXXXX");
    return d->path();
}

// Writes bytes to name in the current test's folder, replacing any earlier file of that name, and
// returns the full path.
QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Smallest document the reader accepts: a 4in by 3in page with one column 1in from the top and
// left and 1in wide, holding one 12pt Arial run.
const QByteArray valid =
    "<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html><head><title>.</title><style>@page{size:4in 3in;margin:0}.PAGE{width:4in;height:3in}"
    "</style></head><body><div class=\"PAGE\"><div class=\"COLUMN\" style=\"top: 1in; left: 1in; width: 1in\">"
    "<div class=\"PARAGRAPH\" style=\"text-align: left\"><span class=\"TEXT\" style=\"font: 12pt 'Arial'\">two words</span>"
    "</div></div></div></body></html>";

// Covers three outcomes of --check: silence and exit 0 for a good file, and exit 1 with the
// reader's message for a malformed file or a missing one.
TEST(FolantCli, CheckIsSilentForValidFilesAndQuotesTheReaderOtherwise) {
    Result r = folant({"--check", write("ok.html", valid)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    QByteArray bad = valid;
    // Removing the paragraph's text-align style is enough to make the reader refuse the file.
    bad.replace("style=\"text-align: left\"", "");
    r = folant({"--check", write("bad.html", bad)});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.toStdString(),
              "folant: " + dir().toStdString() + "/bad.html: Paragraph style not specified at Line: 3 Column: 214 '<div class=\"PAR...'\n");
    // Never written, so the reader is asked for a file that does not exist.
    r = folant({"--check", dir() + "/none.html"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.toStdString(), "folant: " + dir().toStdString() + "/none.html: File does not exist - " + dir().toStdString() +
                                    "/none.html\n");
}

// A template the reader takes but a browser or tarvik would print wrongly: a
// warning with its place, exit 0. Each case changes one thing in a good template.
const QByteArray goodTemplate =
    "<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html><head><title>T</title>\r\n<style>\r\n"
    "@page { size: 210mm 297mm; margin: 0 }\r\n"
    "@media screen,print {\r\n .PAGE { width:210mm; height:297mm; position:relative; }\r\n}\r\n"
    "</style></head><body>\r\n<div class=\"PAGE\" id=\"PAGE1\">\r\n"
    "<div class=\"COLUMN\" style=\"top: 10mm; left: 1in; width: 2in\">\r\n"
    "<div class=\"PARAGRAPH\" style=\"text-align: left\"><span class=\"TEXT\" style=\"font: 12pt 'Arial'\">"
    "<a data-lmfield=\"name\">Name</a> <a data-lmfield=\"city\">City</a> <a data-lmfield=\"name\">Name</a></span>"
    "</div></div>\r\n<div class=\"COLUMN\" style=\"top: 2in; left: 1in; width: 1in\"><img src=\"data:image/png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNgAAAAAgABSK+kcQAAAABJRU5ErkJggg==\" "
    "style=\"width:100%;height:auto;\" class=\"IMAGE\"/></div></div></body></html>\r\n";

// Table-driven test: each case edits goodTemplate and names the single stderr text that --check
// must print, while the exit code stays 0.
TEST(FolantCli, CheckWarnsAboutWhatABrowserOrTarvikWouldPrintWrongly) {
    // from is replaced by to wherever it occurs in the template. An empty from leaves the template
    // unchanged, so the first case checks that the unedited template is silent.
    struct Case {
        const char* from;
        const char* to;
        const char* warning;  // empty: no warning at all
    } cases[] = {
        {"", "", ""},
        {"@page { size: 210mm 297mm; margin: 0 }", "",
         "warning: no @page rule: a browser prints on its default paper (Letter) and a larger page spills onto two sheets; "
         "add \"@page { size: 210.000mm 297.000mm; margin: 0 }\" to the style at Line: 4 Column: 8\n"},
        {"@media screen,print", "@media print",
         "warning: no .PAGE rule in an \"@media screen,print\" block: the page size stays as it was (A4) at Line: 4 Column: 8\n"},
        {"width:210mm; ", "", "warning: the .PAGE rule gives no width that can be read (a number and one of in, cm, mm, q, pt, pc, px) at Line: 7 Column: 9\n"},
        {"height:297mm;", "height:29.7vh;",
         "warning: the .PAGE rule gives no height that can be read (a number and one of in, cm, mm, q, pt, pc, px) at "
         "Line: 7 Column: 24\nfolant: DIR/t.html: warning: unit of \"29.7vh\" is not read (in, cm, mm, q, pt, "
         "pc, px, em or %) in the .PAGE rule at Line: 7 Column: 24\n"},
        {"width: 2in", "width: 20ex", "warning: unit of \"20ex\" is not read (in, cm, mm, q, pt, pc, px, em or %) at Line: 11 Column: 51\n"},
        {"width:210mm;", "width:210 mm;",
         "warning: \"210 mm\" has a space before its unit: a browser ignores the declaration and folant reads pixels "
         "(write it without the space) in the .PAGE rule at Line: 7 Column: 11\nfolant: DIR/t.html: warning: the @page "
         "size \"210.000mm 297.000mm\" differs from the .PAGE size \"210.000px 297.000mm\": a browser prints on paper of "
         "the @page size (give both the same size) at Line: 5 Column: 16\n"},
        {"width: 2in", "width: 2 in",
         "warning: \"2 in\" has a space before its unit: a browser ignores the declaration and folant reads pixels "
         "(write it without the space) at Line: 11 Column: 51\n"},
        {".PAGE {", ".page {",
         "warning: the page rule is written \".page\": a browser matches class names as written and ignores it (write "
         "\".PAGE\") at Line: 7 Column: 3\n"},
        {"size: 210mm 297mm", "size: 297mm 210mm",
         "warning: the @page size \"297.000mm 210.000mm\" differs from the .PAGE size \"210.000mm 297.000mm\": a browser "
         "prints on paper of the @page size (give both the same size) at Line: 5 Column: 16\n"},
        {"font: 12pt 'Arial'", "font: 12 'Arial'",
         "warning: \"12\" in \"font\" has no unit: a browser ignores the declaration (write a unit, as \"12pt\") at "
         "Line: 12 Column: 76\n"},
        {"data-lmfield=\"city\"", "data-lmfeld=\"city\"",
         "warning: attribute \"data-lmfeld\" looks like a misspelt field marker: tarvik fills only \"data-lmfield\" at "
         "Line: 12 Column: 149\n"},
        {"<a data-lmfield=\"city\">City</a>", "<b data-lmfield=\"city\">City</b>",
         "warning: data-lmfield on a \"b\" element is no field marker: tarvik fills only an a element carrying it (write "
         "<a data-lmfield=…>) at Line: 12 Column: 150\n"},
        {"class=\"COLUMN\" style=\"top: 10mm", "class=\"Column\" style=\"top: 10mm",
         "warning: class \"Column\" differs from \"COLUMN\" only in letter case: a browser and tarvik tell them apart "
         "(write \"COLUMN\") at Line: 11 Column: 62\n"},
        {"width: 2in\">", "width: 2in\" id=\"_total\">", ""},
        {"width: 2in\">", "width: 2in\" id=\"_Total\">",
         "warning: id \"_Total\" has capitals: a resave writes it as \"_total\" and a script looking for \"_Total\" "
         "will not find it at Line: 11 Column: 74\n"},
        {">City</a>", "></a>",
         "warning: field marker \"city\" is empty or holds more than one text: give it a placeholder text at Line: 12 Column: 150\n"},
        {"data-lmfield=\"city\"", "data-lmfield=\"\"", "warning: field marker without a name (data-lmfield=\"\") at Line: 12 Column: 146\n"},
        {"width:100%;height:auto;", "height:auto;width:1in",
         "warning: picture without \"width:100%\" in its style: a browser shows it at its own size where folant fills the "
         "column with it (write style=\"width:100%;height:auto;\") at Line: 13 Column: 232\n"},
    };
    // Every case rewrites the same t.html, so each run sees only its own edit.
    for (const Case& c : cases) {
        QByteArray t = goodTemplate;
        // QByteArray::replace changes every occurrence of from. Each from string is expected to
        // appear once in goodTemplate, so that one edit is made.
        if (*c.from) t.replace(c.from, c.to);
        const QString path = write("t.html", t);
        const Result r = folant({"--check", path});
        EXPECT_EQ(r.code, 0) << c.to;
        std::string warning = c.warning;  // DIR: the test's folder
        // Replaces the three letters "DIR" and keeps their slash. "DIR/t.html" becomes the folder
        // path followed by "/t.html", which matches how a second warning line names the file.
        if (size_t at = warning.find("DIR/"); at != std::string::npos) warning.replace(at, 3, dir().toStdString());
        // The test adds the "folant: PATH: " prefix only before the first warning. Cases that
        // expect two warnings carry the second line's prefix in their own text.
        EXPECT_EQ(r.err.toStdString(), *c.warning ? "folant: " + path.toStdString() + ": " + warning : "") << c.to;
    }
}

// A picture whose bytes do not decode (a PNG with a broken checksum) is named with its
// place; the template is read, the picture left blank.
TEST(FolantCli, CheckNamesAPictureThatCannotBeRead) {
    // Breaks only the embedded picture, while the rest of the template stays as in the warning
    // cases.
    QByteArray t = goodTemplate;
    // Both strings are 18 characters, so the base64 text keeps its length and the img element's
    // reported place depends only on the text before it.
    t.replace("nGNgAAAAAgABSK+kcQ", "nGP4DwABAQEAGe5BKg");  // the IDAT of another picture: its CRC fails
    const Result r = folant({"--check", write("t.html", t)});
    EXPECT_EQ(r.code, 0);
    // Searched for rather than compared whole, because the reason in parentheses is not fixed by
    // the test. The opening text and the place are checked as two separate pieces.
    EXPECT_NE(r.err.toStdString().find("Picture cannot be read ("), std::string::npos) << r.err.toStdString();
    EXPECT_NE(r.err.toStdString().find(") at Line: 13 Column: 234 '<img src=\"data:...'"), std::string::npos)
        << r.err.toStdString();
}

// A run's font in a form the reader refuses: the warning before the refusal says which
// form it reads.
TEST(FolantCli, CheckSaysWhichFontFormARunNeeds) {
    // Each font form is refused, exit 1. stderr must start with that form's warning and contain
    // the reader's refusal somewhere after it.
    const struct {
        const char* font;
        const char* warning;
    } cases[] = {
        {"font-size: 12pt; font-family: Arial",
         "warning: the run's font is given by font-size, font-family, font-weight or font-style, which folant does not "
         "read: write \"font: normal|italic normal|bold SIZEpt 'FACE'\" at Line: 12 Column: 76\n"},
        {"font: normal 700 12pt 'Arial'",
         "warning: the run's font gives no size folant reads (4 to 144 points): write \"font: normal|italic normal|bold "
         "SIZEpt 'FACE'\" at Line: 12 Column: 76\n"},
    };
    for (const auto& c : cases) {
        QByteArray t = goodTemplate;
        // Replaces the font shorthand used in goodTemplate's run.
        t.replace("font: 12pt 'Arial'", c.font);
        const QString path = write("t.html", t);
        const Result r = folant({"--check", path});
        EXPECT_EQ(r.code, 1) << c.font;
        const std::string err = r.err.toStdString(), warning = "folant: " + path.toStdString() + ": " + c.warning;
        // A prefix comparison, so the refusal lines that follow the warning do not affect this
        // check.
        EXPECT_EQ(err.substr(0, warning.size()), warning) << c.font;
        EXPECT_NE(err.find("Point size range error"), std::string::npos) << err;
    }
}

TEST(FolantCli, ExampleTemplatesCheckWithoutWarnings) {
    // EXAMPLES is joined with names that begin with "/", giving paths inside the examples folder.
    for (const char* name : {"/invoice.html", "/badges.html"}) {
        const Result r = folant({"--check", EXAMPLES + QString(name)});
        EXPECT_EQ(r.code, 0) << name;
        EXPECT_EQ(r.err, "") << name;
    }
}

// The editor's own files name their paper for the browser: a template without an
// @page rule, saved by folant, checks without a warning.
TEST(FolantCli, ASavedTemplateNamesItsPaperForTheBrowser) {
    // Without its @page rule the template would draw the "no @page rule" warning under --check.
    // After --resave it must draw none.
    QByteArray t = goodTemplate;
    t.replace("@page { size: 210mm 297mm; margin: 0 }", "");
    const QString out = dir() + "/saved.html";
    // Asserted because a failed resave leaves nothing meaningful for the check below.
    ASSERT_EQ(folant({"--resave", write("nopage.html", t), out}).code, 0);
    const Result r = folant({"--check", out});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
}

// --fields prints each field marker name once, in order of first appearance, either before or
// after the file.
TEST(FolantCli, CheckListsFieldsOnceEachInTheirOrder) {
    const QString path = write("fields.html", goodTemplate);
    for (const QStringList& args : {QStringList{"--check", path, "--fields"}, QStringList{"--check", "--fields", path}}) {
        const Result r = folant(args);
        EXPECT_EQ(r.code, 0);
        // goodTemplate marks name, city and name again. The repeated name is dropped, and city
        // keeps its place after the first name.
        EXPECT_EQ(r.out, "name\ncity\n");
    }
    // A template that fails the check prints no field list at all, even though --fields was given.
    QByteArray bad = goodTemplate;
    bad.replace("style=\"text-align: left\"", "");
    const Result r = folant({"--check", write("fields-bad.html", bad), "--fields"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // A third argument after the file is a usage error, exit 2.
    EXPECT_EQ(folant({"--check", path, "--fields", "x"}).code, 2);
}

// Resave is idempotent: resaving its own output gives the same bytes again.
TEST(FolantCli, ResaveNormalisesOnceAndForAll) {
    const QString out1 = dir() + "/out1.html", out2 = dir() + "/out2.html";
    EXPECT_EQ(folant({"--resave", write("in.html", valid), out1}).code, 0);
    // Input is the first output, so any change here means the first write was not already in final
    // form.
    EXPECT_EQ(folant({"--resave", out1, out2}).code, 0);
    QFile a(out1), b(out2);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    EXPECT_EQ(bytes, b.readAll());
    // The input's file name appears on a line of its own, with CRLF line ends.
    EXPECT_TRUE(bytes.contains("\r\nin.html\r\n"));
    // Page sizes are rewritten with three decimals on indented CRLF lines. For example, 4in is
    // written as 4.000in.
    EXPECT_TRUE(bytes.contains("      width:4.000in;\r\n      height:3.000in;\r\n"));
    // A missing input is refused with exit 1.
    EXPECT_EQ(folant({"--resave", dir() + "/none.html", out1}).code, 1);
}

// The JSON dump lists each column with an id (PAGE1COLUMN1 here, since valid gives none), its
// page, width and lines, and a letter entry per character.
TEST(FolantCli, DumpLayoutGivesLinesAndLetters) {
    Result r = folant({"--dump-layout", write("dump.html", valid)});
    EXPECT_EQ(r.code, 0);
    // The width of 9600 is the 1in column, as 96 pixels in the hundredths-of-a-pixel units that
    // the GDI case below shows (7 px becomes 700).
    EXPECT_TRUE(r.out.startsWith("{\"columns\":[{\"id\":\"PAGE1COLUMN1\",\"page\":1,\"width\":9600,\"lines\":[{\"top\":0,"))
        << r.out.constData();
    EXPECT_TRUE(r.out.contains("{\"char\":\"w\",\"line\":0,\"hoffs\":"));
    // --dump-layout without a file is a usage error, exit 2.
    EXPECT_EQ(folant({"--dump-layout"}).code, 2);
}

// The browser's measure by default; --metrics gdi gives the GDI rules' whole pixels.
TEST(FolantCli, MetricsChoosesTheLayoutProfile) {
    // Uses one letter shape at 10pt, so the first letter's width depends on nothing but the
    // metrics profile.
    QByteArray tenPoint = valid;
    tenPoint.replace("12pt 'Arial'", "10pt 'Arial'").replace("two words", "aaaa");
    const QString path = write("metrics.html", tenPoint);
    // Reads letters[0].width from the first column. It returns -1 when the output has no columns
    // (a failed run), so the comparison fails instead of indexing an empty array.
    auto firstWidth = [](const Result& r) {
        const QJsonArray columns = QJsonDocument::fromJson(r.out).object()["columns"].toArray();
        return columns.isEmpty() ? -1.0 : columns[0].toObject()["letters"].toArray()[0].toObject()["width"].toDouble();
    };
    // Chromium's "a" in Arial 10pt, shaped at 13.328125 px; GDI's is 7 px.
    for (const QStringList& args : {QStringList{"--dump-layout", path}, QStringList{"--metrics", "browser", "--dump-layout", path}})
        EXPECT_NEAR(firstWidth(folant(args)), 741.24, 0.01) << args.join(' ').toStdString();
    // The GDI profile's whole 7 px, in the same hundredths, is 700. The --metrics option may come
    // after the command and its file.
    EXPECT_EQ(firstWidth(folant({"--dump-layout", path, "--metrics", "gdi"})), 700);
    // An unknown profile name and a --metrics with no value are both usage errors, exit 2, with
    // the same message.
    for (const QStringList& args : {QStringList{"--metrics", "chromium", "--check", path}, QStringList{"--check", path, "--metrics"}}) {
        const Result r = folant(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, "folant: --metrics takes browser or gdi\n");
    }
}

// Gives an empty array when the file cannot be opened, so comparisons fail instead of the test
// stopping.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The shipped template puts each address line in a paragraph of its own
// without a <br/>; a browser shows them on separate lines, and so does folant.
TEST(FolantCli, InvoiceAddressLinesStaySeparate) {
    // EXAMPLES is a string literal here, joined to "/invoice.html" at compile time.
    const Result r = folant({"--dump-layout", EXAMPLES "/invoice.html"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    QStringList shown;
    // Rebuilds the text of the address column line by line from each letter's line index.
    for (const QJsonValue& c : QJsonDocument::fromJson(r.out).object()["columns"].toArray()) {
        if (c["id"].toString() != "PAGE1COLUMN2") continue;
        for (const QJsonValue& l : c["letters"].toArray()) {
            const int line = l["line"].toInt();
            while (shown.size() <= line) shown.append(QString());
            shown[line] += l["char"].toString();
        }
    }
    // Trimmed so that spaces in the layout do not affect the comparison with the expected lines.
    for (QString& line : shown) line = line.trimmed();
    EXPECT_EQ(shown, QStringList({"Customer", "Street", "00000 City", "Country"}));

    // The invoice must also resave to a fixed point, and the written file must show the line break
    // between Street and the postcode line.
    const QString out1 = dir() + "/invoice1.html", out2 = dir() + "/invoice2.html";
    ASSERT_EQ(folant({"--resave", EXAMPLES "/invoice.html", out1}).code, 0);
    ASSERT_EQ(folant({"--resave", out1, out2}).code, 0);
    const QByteArray once = readAll(out1);
    EXPECT_EQ(once, readAll(out2));
    const qsizetype street = once.indexOf(">Street</a>");
    ASSERT_GT(street, 0);
    // In the resaved text, a <br/> must occur after ">Street</a>" and before ">00000</a>".
    EXPECT_LT(once.indexOf("<br/>", street), once.indexOf(">00000</a>", street));
}

// On a full disk nothing is replaced: the message and exit 1, the old file
// as it was, no temporary left, also when IN and OUT are the same file.
TEST(FolantCli, ResaveOnAFullDiskKeepsTheOldFile) {
    // TFullFolder comes from qwfullfs.h. A non-empty unusable holds a reason the folder cannot be
    // used, and the test is then skipped with that reason.
    qwtest::TFullFolder full;
    if (!full.unusable.empty()) GTEST_SKIP() << full.unusable;
    const QString dir = QString::fromStdString(full.dir.string());
    const QString in = dir + "/doc.html", old = dir + "/old.html", none = dir + "/new.html";
    // The input and an existing file are written before the disk is filled, so both exist with
    // known contents.
    for (const auto& [path, bytes] : {std::pair{in, valid}, std::pair{old, QByteArray("old contents")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    // From here on, writes into full.dir are expected to fail for lack of space.
    full.fill();
    // Three targets: the input itself, another existing file, and a file that does not exist yet.
    for (const QString& out : {in, old, none}) {
        SCOPED_TRACE(out.toStdString());
        const Result r = folant({"--resave", in, out});
        EXPECT_EQ(r.code, 1);
        // The message names the output path and the system's error text for a full device.
        EXPECT_EQ(r.err.toStdString(), "folant: " + out.toStdString() + ": Could not write: No space left on device\n");
        EXPECT_EQ(readAll(in), valid);
        EXPECT_EQ(readAll(old), "old contents");
        std::vector<std::string> names;
        // After each attempt the folder must hold exactly ".fill", doc.html and old.html. No
        // temporary file and no new.html may remain.
        for (const auto& e : std::filesystem::directory_iterator(full.dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{".fill", "doc.html", "old.html"}));
    }
}

// Help and version go to standard output with exit 0. An unknown option prints the usage to
// standard error with exit 2.
TEST(FolantCli, HelpAndVersionOnStandardOutput) {
    Result r = folant({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith("usage: folant --check FILE [--fields]\n")) << r.out.constData();
    EXPECT_EQ(r.err, "");
    r = folant({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith("folant ")) << r.out.constData();
    r = folant({"--bogus"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.startsWith("usage: ")) << r.err.constData();
}

// Content the model cannot keep refuses --check and --resave, which then write nothing.
TEST(FolantCli, ContentThatWouldBeLostRefusesTheFile) {
    // A picture inside a text run cannot be held by the document model, so the file is refused
    // instead of the picture being dropped.
    QByteArray lossy = valid;
    lossy.replace("two words", "two <img src=\"x.png\"/>words");
    const QString in = write("lossy.html", lossy), out = dir() + "/lossy-out.html";
    // Removed first, so the existence check below shows that this resave wrote nothing.
    QFile::remove(out);
    const std::string expected = "folant: " + in.toStdString() + ": Content not kept at Line: 3 Column: 306 '<img src=\"x.png...'\n";
    Result r = folant({"--check", in});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.toStdString(), expected);
    r = folant({"--resave", in, out});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.toStdString(), expected);
    EXPECT_FALSE(QFile::exists(out));
    // Nested phrases and the invoice's loose field marker are kept.
    QByteArray nested = valid;
    // Bold, emphasis and a coloured span nested inside one run. The resaved file must keep their
    // text inside spans.
    nested.replace("two words", "two <b>bold</b> <em>and <span style=\"color:red\">red</span></em> words");
    EXPECT_EQ(folant({"--resave", write("nested.html", nested), out}).code, 0);
    EXPECT_TRUE(readAll(out).contains(">bold</span>")) << readAll(out).constData();
    EXPECT_TRUE(readAll(out).contains(">red</span>"));
    // The shipped invoice must resave with every field marker it had. The count of data-lmfield is
    // compared, and the qrcode marker must appear as written.
    ASSERT_EQ(folant({"--resave", EXAMPLES "/invoice.html", out}).code, 0);
    EXPECT_EQ(readAll(out).count("data-lmfield"), readAll(EXAMPLES "/invoice.html").count("data-lmfield"));
    EXPECT_TRUE(readAll(out).contains("<a data-lmfield=\"qrcode\" >QR code</a>"));
}

}  // namespace

namespace {

// Pixels darker than mid-grey in area.
int darkPixels(const QImage& img, QRect area) {
    // Counts pixels with qGray below 128.
    int n = 0;
    // Clipped to the image first, so an area reaching past the edge counts only the pixels that
    // exist.
    area &= img.rect();
    // QRect's bottom and right are inclusive, hence the <= bounds.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += qGray(img.pixel(x, y)) < 128;
    return n;
}

}  // namespace

// With no --dpi the 4in by 3in page renders at 96 dpi, 384 by 288 pixels. At 192 dpi both sides
// double, to 768 by 576.
TEST(FolantCli, RenderPaintsThePageAtItsResolution) {
    const QString in = write("render.html", valid), out = dir() + "/render.png";
    struct Case {
        const char* dpi;
        int scale;
    } cases[] = {{nullptr, 1}, {"192", 2}};
    // Each case removes the PNG first, so the loaded image comes from this run.
    for (const Case& c : cases) {
        QFile::remove(out);
        QStringList args = {"--render", in, "--page", "1", "--out", out};
        if (c.dpi) args << "--dpi" << c.dpi;
        const Result r = folant(args);
        ASSERT_EQ(r.code, 0) << r.err.constData();
        const QImage img(out);
        const int s = c.scale;
        // 4in × 96 × s by 3in × 96 × s. The column box below starts 1in (96 × s px) in from the
        // corner, is 1in wide and 20 × s px tall.
        ASSERT_EQ(img.size(), QSize(384 * s, 288 * s));
        // "two words" in the column one inch in from the top-left corner, and nothing dark elsewhere.
        const QRect column(96 * s, 96 * s, 96 * s, 20 * s);
        // The threshold scales with s², as the area does.
        EXPECT_GT(darkPixels(img, column), 40 * s * s);
        // Every dark pixel of the whole page must lie inside the column box.
        EXPECT_EQ(darkPixels(img, img.rect()), darkPixels(img, column));
    }
}

TEST(FolantCli, RenderRefusesBadPagesAndUnwritableOutput) {
    const QString in = write("render.html", valid);
    // The document has one page, so page 2 is refused with exit 1, the valid range is named, and
    // no PNG is written.
    Result r = folant({"--render", in, "--page", "2", "--out", dir() + "/no.png"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.toStdString(), "folant: " + in.toStdString() + ": Page 2 out of range (1-1)\n");
    EXPECT_FALSE(QFile::exists(dir() + "/no.png"));
    // "0x1" is not taken as a page number.
    r = folant({"--render", in, "--page", "0x1", "--out", dir() + "/no.png"});
    EXPECT_EQ(r.code, 1);
    // The output folder does not exist, so writing fails with the output path named.
    r = folant({"--render", in, "--page", "1", "--out", dir() + "/none/no.png"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(("folant: " + dir() + "/none/no.png: Could not write").toUtf8())) << r.err.constData();
    r = folant({"--render", dir() + "/none.html", "--page", "1", "--out", dir() + "/no.png"});
    EXPECT_EQ(r.code, 1);
    // A render without --out is a usage error, exit 2.
    EXPECT_EQ(folant({"--render", in, "--page", "1"}).code, 2);  // usage
}

// A page is measured before it is painted: one beyond the pixels a picture can hold is
// refused with its size, not painted into gigabytes and then failed by the PNG encoder.
TEST(FolantCli, RenderRefusesAPageTooLargeForItsResolution) {
    // Size is checked against dpi before painting. At 1200 dpi, 4in gives 4800 pixels and renders,
    // while 40in by 30in gives 48000 by 36000 and is refused. At 1000 dpi, 25in by 20in gives
    // 25000 by 20000 and is refused too.
    const struct Case {
        const char *width, *height, *dpi;
        const char* refusal;  // empty: rendered
    } cases[] = {
        {"4in", "3in", "1200", ""},
        {"40in", "30in", "1200", "The page is too large to render at 1200 dpi: 48000 x 36000 pixels"},
        {"25in", "20in", "1000", "The page is too large to render at 1000 dpi: 25000 x 20000 pixels"},
    };
    const QString out = dir() + "/large.png";
    for (const Case& c : cases) {
        QByteArray doc = valid;
        // Edits only the .PAGE rule. The @page size stays 4in 3in.
        doc.replace("width:4in;height:3in", QByteArray("width:") + c.width + ";height:" + c.height);
        const QString in = write("large.html", doc);
        QFile::remove(out);
        const Result r = folant({"--render", in, "--page", "1", "--out", out, "--dpi", c.dpi});
        if (!*c.refusal) {
            EXPECT_EQ(r.code, 0) << r.err.constData();
            EXPECT_EQ(QImage(out).width(), 4800);
            continue;
        }
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.startsWith(("folant: " + in + ": ").toUtf8() + c.refusal)) << r.err.constData();
        // The refusal must come before encoding, so no message from the PNG writer may appear.
        EXPECT_FALSE(r.err.contains("IHDR")) << r.err.constData();
        EXPECT_FALSE(QFile::exists(out));
    }
}

// A path of more points than the model holds refuses the file in every headless command,
// with the reader's message, and leaves no output; one of exactly that many is drawn.
TEST(FolantCli, APathOfMoreThan131PointsRefusesTheFileEverywhere) {
    // Builds a path of the given number of points, "M10,100 L11,100 12,100 …", with one point per
    // unit of x at y 100.
    auto withPath = [](int pairs) {
        QByteArray d;
        // The first point gets "M", the second " L", and the rest only a space, giving x values
        // from 10 to 10 + pairs − 1.
        for (int k = 0; k < pairs; ++k) d += (k ? k == 1 ? " L" : " " : "M") + QByteArray::number(10 + k) + ",100";
        QByteArray doc = valid;
        doc.replace("</div></div></body>", "</div><svg><g style=\"stroke:black; stroke-width:4px;\"><path fill=\"none\" d=\"" +
                                               d + " \" /></g></svg></div></body>");
        return doc;
    };
    // 132 points is one more than the model holds.
    const QString in = write("long.html", withPath(132)), out = dir() + "/long.out";
    const QStringList commands[] = {{"--check", in}, {"--resave", in, out}, {"--render", in, "--page", "1", "--out", out},
                                    {"--pdf", in, out}};
    // Check, resave, render and PDF all refuse the file with exit 1 and the reader's message. Each
    // starts with the output removed, so none may leave a file behind.
    for (const QStringList& args : commands) {
        QFile::remove(out);
        const Result r = folant(args);
        EXPECT_EQ(r.code, 1) << args[0].toStdString();
        EXPECT_TRUE(r.err.startsWith(("folant: " + in + ": Path with more than 131 points at Line: ").toUtf8()))
            << r.err.constData();
        EXPECT_FALSE(QFile::exists(out)) << args[0].toStdString();
    }
    const QString fits = write("fits.html", withPath(131)), png = dir() + "/fits.png";
    // 131 points run from x 10 to 140. The box from x 12, y 97, 126 wide and 6 tall must hold more
    // than 126 × 3 dark pixels, which is at least three dark rows along the line.
    ASSERT_EQ(folant({"--render", fits, "--page", "1", "--out", png}).code, 0);
    // The line from x 10 to 140 at y 100, 4 pixels thick.
    EXPECT_GT(darkPixels(QImage(png), QRect(12, 97, 126, 6)), 126 * 3);
}

// The hand-written page of every graphic kind is what the writer writes for it.
TEST(FolantCli, TheGraphicsPageResavesToItself) {
    // GRAPHICS_FIXTURES names the folder of hand-written graphics pages.
    const QString in = GRAPHICS_FIXTURES "/all-kinds.html", out = dir() + "/all-kinds.html";
    const Result r = folant({"--resave", in, out});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    // Resaving must reproduce the input byte for byte.
    EXPECT_EQ(readAll(out), readAll(in));
}

// A page of zero or negative size prints nothing: every command refuses it with its place.
TEST(FolantCli, APageSizeOfZeroOrBelowRefusesTheFileEverywhere) {
    // Both sides negative, zero width, and a negative height in millimetres. Each replaces the
    // .PAGE size of valid.
    const char* sizes[] = {"width:-5in;height:-5in", "width:0in;height:3in", "width:4in;height:-1mm"};
    for (const char* size : sizes) {
        QByteArray bad = valid;
        bad.replace("width:4in;height:3in", size);
        const QString in = write("size.html", bad), out = dir() + "/size.out";
        const QStringList commands[] = {{"--check", in}, {"--resave", in, out}, {"--render", in, "--page", "1", "--out", out},
                                        {"--pdf", in, out}};
        // Every command must exit 1, name the file, say the page size is not above zero at its
        // place, and leave no output.
        for (const QStringList& args : commands) {
            QFile::remove(out);
            const Result r = folant(args);
            EXPECT_EQ(r.code, 1) << size << " " << args[0].toStdString();
            // Contains rather than starts with, because the size's own text sits between the
            // checked pieces.
            EXPECT_TRUE(r.err.contains(("folant: " + in + ": Page size ").toUtf8())) << r.err.constData();
            EXPECT_TRUE(r.err.contains("is not above zero at Line: 3 Column: ")) << r.err.constData();
            EXPECT_FALSE(QFile::exists(out)) << args[0].toStdString();
        }
    }
}
