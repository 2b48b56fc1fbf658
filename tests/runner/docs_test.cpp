// Every example of docs/scripting.md runs as it stands and prints what the page says,
// and every script function tarvik offers has its section.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <set>

#include "tarvik_run.h"

namespace fs = std::filesystem;

namespace {

// sourceDir climbs two folders up from the RUNNER_TESTS folder. programFolder is the binary's
// folder with a trailing slash and replaces "/PROGRAM/" in the expected outputs.
const std::string sourceDir = std::string(RUNNER_TESTS) + "/../../";
const std::string programFolder = fs::path(TARVIK).parent_path().string() + "/";

// line is the markdown line of the opening fence. hasOutput also becomes true when prose follows,
// so that no later output block attaches.
struct DocExample {
    int line = 0;
    std::string lua;
    std::string output;  // empty: the example prints nothing that is checked
    bool hasOutput = false;
};

// The ```lua blocks, each with the ```output block that follows it directly.
std::vector<DocExample> examplesOf(const std::string& markdown) {
    std::vector<DocExample> examples;
    std::istringstream in(markdown);
    std::string line, kind, body;
    int number = 0, start = 0;
    bool inBlock = false;
    while (std::getline(in, line)) {
        ++number;
        // Any line that starts with ``` opens a block, and the text after the fence is its kind.
        // Only a bare ``` closes a block, so blocks of other kinds are read and then dropped.
        if (!inBlock && line.rfind("```", 0) == 0) {
            inBlock = true;
            kind = line.substr(3);
            body.clear();
            start = number;
        } else if (inBlock && line == "```") {
            inBlock = false;
            // A second output block after the first is ignored because hasOutput is already set.
            if (kind == "lua") examples.push_back({start, body, "", false});
            else if (kind == "output" && !examples.empty() && !examples.back().hasOutput)
                examples.back().output = body, examples.back().hasOutput = true;
        } else if (inBlock) {
            body += line + "\n";
        } else if (!line.empty() && !examples.empty() && !examples.back().hasOutput) {
            examples.back().hasOutput = true;  // prose between: the next output block is another's
        }
    }
    return examples;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so replacing "a" with "aa" ends instead of
    // looping.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

// A "### " heading that names the function with its arguments: "### name(" or "### name{".
bool hasSection(const std::string& markdown, const std::string& name) {
    std::istringstream in(markdown);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) != 0) continue;
        for (size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
            char before = line[at - 1], after = at + name.size() < line.size() ? line[at + name.size()] : ' ';
            if ((before == ' ' || before == ',') && (after == '(' || after == '{')) return true;
        }
    }
    return false;
}

class ScriptingDoc : public testing::Test {
protected:
    std::string markdown = readFile(sourceDir + "docs/scripting.md");
};

TEST_F(ScriptingDoc, EveryExampleRunsAndPrintsWhatThePageShows) {
    auto examples = examplesOf(markdown);
    ASSERT_GE(examples.size(), 12u);
    for (const DocExample& e : examples) {
        TempDir dir;
        // The files of examples/ are copied in, so examples open them by bare name. The
        // environment keeps runtime files and the inbox inside the temporary folder. "-" plus the
        // fifth argument give the example text as the script.
        for (const auto& f : fs::directory_iterator(sourceDir + "examples")) fs::copy_file(f.path(), dir.file(f.path().filename()));
        fs::create_directory(dir.file("run"));
        TarvikRun r = runTarvik({"-"}, dir.path(),
                                {"XDG_RUNTIME_DIR=" + dir.file("run"), "LUMETRA_OPTIONS=--inbox " + dir.file("inbox")},
                                TARVIK, e.lua);
        EXPECT_EQ(r.exitCode, 0) << "example at line " << e.line << "\n" << r.out << r.err;
        EXPECT_EQ(r.err.find("stack traceback"), std::string::npos) << "example at line " << e.line << "\n" << r.err;
        // An example with no output block, or an empty one, is only run and checked for errors.
        if (!e.output.empty())
            EXPECT_EQ(r.out, replaceAll(e.output, "/PROGRAM/", programFolder)) << "example at line " << e.line;
    }
}

TEST_F(ScriptingDoc, EveryScriptFunctionHasItsSection) {
    TempDir dir;
    // Lists every global function except the Lua base functions named here. Library tables such as
    // string are not functions, so they are skipped.
    TarvikRun r = runTarvik({"-"}, dir.path(), {}, TARVIK,
                            "local lua = {}\n"
                            "for n in ('assert collectgarbage dofile error getmetatable ipairs load loadfile next pairs '\n"
                            "  .. 'pcall rawequal rawget rawlen rawset require select setmetatable tonumber tostring type '\n"
                            "  .. 'xpcall'):gmatch('%S+') do lua[n] = true end\n"
                            "local names = {}\n"
                            "for n, v in pairs(_G) do\n"
                            "  if type(v) == 'function' and not lua[n] then names[#names + 1] = n end\n"
                            "end\n"
                            "table.sort(names)\n"
                            "print(table.concat(names, ' '))\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream names(r.out);
    std::string name;
    int count = 0;
    while (names >> name) {
        ++count;
        EXPECT_TRUE(hasSection(markdown, name)) << name << " has no section in docs/scripting.md";
    }
    // Requiring at least 30 names keeps an empty list from passing.
    EXPECT_GE(count, 30);
}

// The hand-made template of docs/templates.md: the editor accepts it, and tarvik fills it.
TEST(TemplatesDoc, HandMadeTemplateIsValidAndFills) {
    const std::string markdown = readFile(sourceDir + "docs/templates.md");
    // Takes the first ```html block. The substr starts 8 characters later, after "```html\n", and
    // ends at the newline before the closing fence.
    size_t open = markdown.find("```html\n"), close = markdown.find("\n```\n", open);
    ASSERT_NE(open, std::string::npos);
    TempDir dir;
    dir.write("cert.html", markdown.substr(open + 8, close + 1 - (open + 8)));
    // The values carry a quote, & and <, to check that QWescape output lands escaped in the page.
    dir.write("fill.lua",
              "local fill = QWHTML{filename = 'cert.html'}\n"
              "local qr = QWbarCode{fontLibrary = cmd.str0 .. 'barcodes.zip'}\n"
              "for field, value in pairs{name = 'Ann O\\'Neil', event = 'Print & Mail <2026>', date = '2026-12-13'} do\n"
              "  QWreplaceElement(fill, QWfindAttribute(fill, 'data-lmfield', field), QWescape(value))\n"
              "end\n"
              "QWreplaceElement(fill, QWfindAttribute(fill, 'data-lmfield', 'qrcode'), (QWbcEncode(qr, 'Ann', {35})))\n"
              "QWsetPageSize(fill, '297mm', '210mm')\n"
              "local s = QWmemoryStream{}\n"
              "QWsavePrologue(fill, {s}) QWsaveBody(fill, {s}) QWsaveEpilogue(fill, {s})\n"
              "QWsaveToStream(s, 'ann.html')\n");
    TarvikRun r = runTarvik({"fill.lua"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string ann = dir.read("ann.html");
    for (const char* text : {">Ann O'Neil</span>", ">Print &amp; Mail &lt;2026&gt;</span>", ">2026-12-13</span>",
                             "      width:297.000mm;\n      height:210.000mm;", "class=\"IMAGE\" alt=\"Ann\"/>"})
        EXPECT_NE(ann.find(text), std::string::npos) << text << "\n" << ann;
    // Each element marked data-lmfield was replaced, so none of the markers is left.
    EXPECT_EQ(ann.find("data-lmfield"), std::string::npos);
#ifdef FOLANT
    for (const char* file : {"cert.html", "ann.html"}) {
        // --check runs on both the template and the filled page, and offscreen lets the Qt-based
        // editor run without a display.
        TarvikRun check = runTarvik({"--check", file}, dir.path(), {"QT_QPA_PLATFORM=offscreen"}, FOLANT);
        EXPECT_EQ(check.exitCode, 0) << file << ": " << check.err;
        EXPECT_EQ(check.err, "") << file;  // no warning either
    }
#else
    GTEST_SKIP() << "folant is not built in this tree";
#endif
}

}  // namespace
