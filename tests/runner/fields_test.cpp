// What a field marker is: html() fills exactly the markers that folant --check --fields
// lists, and copies every other element (links among them) as it stands.
#include <gtest/gtest.h>

#include <filesystem>

#include "tarvik_run.h"

namespace fs = std::filesystem;

namespace {

// Builds a one-page template with CRLF line endings: `head` goes into the head after the meta tag,
// `run` becomes the content of the single text span T1, and `after` follows the page div inside
// the body; the fixed @page rule gives every case the same page size.
std::string templateWith(const std::string& head, const std::string& run, const std::string& after) {
    return "<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html>\r\n <head>\r\n  <title>T</title>\r\n"
           "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>\r\n" + head +
           "  <style>\r\n   @page { size: 100mm 150mm; margin: 0 }\r\n"
           "   @media screen,print { .PAGE { width:100mm; height:150mm; position:relative; } }\r\n  </style>\r\n"
           " </head>\r\n <body>\r\n  <div class=\"PAGE\" id=\"PAGE1\" >\r\n"
           "    <div style=\"width: 3.000in; position:absolute; top: 1.00in; left: 0.20in;\" class=\"COLUMN\" id=\"C1\">\r\n"
           "      <div style=\"line-height:8px;text-align: left;\" class=\"PARAGRAPH\" id=\"P1\">\r\n"
           "<span style=\"font: normal normal 12pt 'Arial';color:black;\" class=\"TEXT\" id=\"T1\">" + run +
           "</span></div>\r\n    </div>\r\n  </div>\r\n" + after + " </body>\r\n</html>\r\n";
}

// One template variant and what both html() and folant must make of it.
struct MarkerCase {
    const char* name;
    std::string head, run, after;
    std::string fields;               // what --fields prints
    std::vector<std::string> kept;    // template text the filled copy holds as it stands
};

// Each case puts a decoy beside a real marker: an ordinary link or a tag starting with a, marker
// text inside a script string, inside another attribute's value, or in a comment, and names
// differing only in case; fields lists just the real names, once each, in the case first written.
const MarkerCase markerCases[] = {
    {"links and tags beginning with a", "", "<a href=\"https://example.com/\">site</a> <a data-lmfield=\"name\">Name</a>",
     "<aside><abbr title=\"x\">abbr</abbr></aside>\r\n", "name\n",
     {"<a href=\"https://example.com/\">site</a> [name]", "<aside><abbr title=\"x\">abbr</abbr></aside>"}},
    {"marker in a script string", "  <script>var s = '<a data-lmfield=\"fake\">x</a>';</script>\r\n",
     "<a data-lmfield=\"real\">R</a>", "", "real\n", {"<script>var s = '<a data-lmfield=\"fake\">x</a>';</script>"}},
    {"marker name in another attribute", "", "<a title='data-lmfield=\"inattr\"' data-lmfield=\"real\">R</a>.", "",
     "real\n", {"[real].</span>"}},
    {"names of any case once", "",
     "<a data-lmfield=\"dup\">d</a> <a data-lmfield=\"DUP\">D</a> <A DATA-LMFIELD=\"Mixed\">m</A>", "",
     "dup\nMixed\n", {"[dup] [dup] [mixed]"}},
    {"marker in a comment", "", "<!-- <a data-lmfield=\"commented\">c</a> --><a data-lmfield=\"real\">R</a>", "",
     "real\n", {"<!-- <a data-lmfield=\"commented\">c</a> -->[real]"}},
};

// Every name a case may use, in lower case; each one must be filled exactly when --fields lists
// it.
const char* const candidates[] = {"name", "fake", "real", "inattr", "dup", "mixed", "commented"};

// Lower-case names, one a line.
std::string lowerLines(std::string s) {
    // The unsigned char cast keeps tolower defined for bytes above 127.
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

TEST(FieldMarkers, HtmlFillsExactlyWhatCheckFieldsLists) {
#ifndef FOLANT
    GTEST_SKIP() << "folant is not built in this tree";
#else
    TempDir dir;
    // The script waits for a viewer pipe named FIELDS, then fills every template given as an
    // argument; each value is the bracketed lower-case name, so a filled marker shows up as [name]
    // in the stored document.
    std::string script = "local viewer = QWPipe{Name = 'FIELDS'}\nQWwait(viewer)\nlocal fields = {";
    // Each candidate is entered as written and with a capital first letter, and DUP in capitals
    // too, so whichever case html() matches on, a filled marker gets the same bracketed lower-case
    // text.
    for (const char* c : candidates) script += std::string(c) + " = '[" + c + "]', " + char(std::toupper(c[0])) + (c + 1) + " = '[" + c + "]', ";
    // After the loop html('', nil) is called and EXIT is sent to the viewer; its printed reply is
    // not checked.
    script += "DUP = '[dup]'}\nfor _, t in ipairs(arg) do assert(html(t, fields)) end\nhtml('', nil)\nprint(QWsend(viewer, 'EXIT'))\n";
    dir.write("fill.lua", script);
    std::vector<std::string> args{"fill.lua"};
    for (size_t k = 0; k < std::size(markerCases); ++k) {
        const std::string name = "t" + std::to_string(k + 1) + ".html";
        dir.write(name, templateWith(markerCases[k].head, markerCases[k].run, markerCases[k].after));
        args.push_back(name);
    }
    fs::create_directory(dir.file("run"));
    // XDG_RUNTIME_DIR keeps the pipe inside the test folder, and LUMETRA_OPTIONS names the inbox
    // from which each filled document is read below.
    TarvikRun fill = runTarvik(args, dir.path(), {"XDG_RUNTIME_DIR=" + dir.file("run"), "LUMETRA_OPTIONS=--inbox " + dir.file("inbox")});
    ASSERT_EQ(fill.exitCode, 0) << fill.out << fill.err;
    for (size_t k = 0; k < std::size(markerCases); ++k) {
        const MarkerCase& c = markerCases[k];
        // folant runs on the offscreen Qt platform so no display is needed; args[k + 1] skips
        // fill.lua, which sits at args[0].
        TarvikRun check = runTarvik({"--check", args[k + 1], "--fields"}, dir.path(), {"QT_QPA_PLATFORM=offscreen"}, FOLANT);
        EXPECT_EQ(check.exitCode, 0) << c.name << ": " << check.err;
        EXPECT_EQ(check.out, c.fields) << c.name;
        char filed[16];
        // Filled documents are read by number in the order they were filled, so case k is file
        // k+1; case 0, for example, is 000001.html.
        std::snprintf(filed, sizeof filed, "%06zu.html", k + 1);
        const std::string doc = dir.read("inbox/" + std::string(filed));
        for (const char* candidate : candidates) {
            // A newline is prepended so that the first listed name also has one before it; the
            // listing is lowered because candidates are lower case, so "Mixed\n" becomes
            // "\nmixed\n" and matches mixed.
            const bool listed = ("\n" + lowerLines(check.out)).find("\n" + std::string(candidate) + "\n") != std::string::npos;
            // A marker that html() fills but --fields omits, or the reverse, fails here.
            EXPECT_EQ(doc.find("[" + std::string(candidate) + "]") != std::string::npos, listed) << c.name << ": " << candidate;
        }
        for (const std::string& kept : c.kept) EXPECT_NE(doc.find(kept), std::string::npos) << c.name << ": " << kept;
    }
#endif
}

}  // namespace

namespace {

// A value given to html() is text unless the script made it markup with QWmarkup: data
// that looks like markup stays text, a barcode from QWbcEncode arrives as a picture.
TEST(FieldMarkers, HtmlTakesMarkupOnlyFromQWmarkup) {
    TempDir dir;
    // Three markers: name takes CSV data, while note and code take QWmarkup values.
    dir.write("t.html", templateWith("", "<a data-lmfield=\"name\">N</a> <a data-lmfield=\"note\">X</a> <a data-lmfield=\"code\">C</a>", ""));
    // The field is quoted so the whole img-like text reaches the script as one value.
    dir.write("data.csv", "name\n\"<img src=x onerror=alert(1)>\"\n");
    // A QR barcode is encoded from 'Ann' and wrapped in QWmarkup, and the title is also given as
    // markup through the title__ key; the print line probes QWmarkup itself.
    dir.write("fill.lua",
              "local viewer = QWPipe{Name = 'MARKUP'}\nQWwait(viewer)\n"
              "local qr = QWbarCode{fontLibrary = cmd.str0 .. 'barcodes.zip', barCode = 'QRCD'}\n"
              "local img = QWbcEncode(qr, 'Ann', {35})\n"
              "local r = csvrecord(csvopen('data.csv'))\n"
              "assert(html('t.html', {name = r.name, note = QWmarkup('<b>bold</b>'), code = QWmarkup(img),"
              " title__ = QWmarkup('<i>T</i>')}))\n"
              "html('', nil)\n"
              "print(tostring(QWmarkup('<b>x</b>')), type(QWmarkup('x')), tostring(QWmarkup(QWmarkup('y'))), pcall(QWmarkup, {}))\n"
              "print(QWsend(viewer, 'EXIT'))\n");
    fs::create_directory(dir.file("run"));
    TarvikRun r = runTarvik({"fill.lua"}, dir.path(), {"XDG_RUNTIME_DIR=" + dir.file("run"), "LUMETRA_OPTIONS=--inbox " + dir.file("inbox")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // A QWmarkup value prints as its text and is userdata, wrapping one twice keeps the text, and
    // a table argument raises an error that pcall catches.
    EXPECT_EQ(r.out, "<b>x</b>\tuserdata\ty\tfalse\tQWmarkup: argument 1 is not a text\nOK\n");
    const std::string doc = dir.read("inbox/000001.html");
    // The CSV value arrives escaped, the note as real bold markup and the barcode as an embedded
    // PNG data URI; the title is escaped even though it went through QWmarkup.
    for (const char* text : {">&lt;img src=x onerror=alert(1)&gt; <b>bold</b> <img src=\"data:image/png;base64,",
                             "<title>&lt;i&gt;T&lt;/i&gt;</title>"})
        EXPECT_NE(doc.find(text), std::string::npos) << text << "\n" << doc;
    // No raw copy of the data's img tag may appear anywhere in the document.
    EXPECT_EQ(doc.find("<img src=x"), std::string::npos);
}

}  // namespace

namespace {

// The step-by-step route finds markers where html() does: not in a script's text.
TEST(FieldMarkers, QWfindAttributeSkipsScriptText) {
    TempDir dir;
    // The same name f appears inside a script string and as a real marker in span T1.
    dir.write("t.html", templateWith("  <script>var s = '<a data-lmfield=\"f\">x</a>';</script>\r\n", "<a data-lmfield=\"f\">F</a>", ""));
    // The loop ends when QWfindAttribute gives a negative index, which relies on a replaced
    // element no longer being found.
    dir.write("fill.lua",
              "local fill = QWHTML{filename = 't.html'}\n"
              "local i = QWfindAttribute(fill, 'data-lmfield', 'f')\n"
              "while i >= 0 do QWreplaceElement(fill, i, '[f]') i = QWfindAttribute(fill, 'data-lmfield', 'f') end\n"
              "local s = QWmemoryStream{}\n"
              "QWsavePrologue(fill, {s}) QWsaveBody(fill, {s}) QWsaveEpilogue(fill, {s})\n"
              "QWsaveToStream(s, 'out.html')\n");
    TarvikRun r = runTarvik({"fill.lua"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string out = dir.read("out.html");
    EXPECT_NE(out.find("<script>var s = '<a data-lmfield=\"f\">x</a>';</script>"), std::string::npos) << out;
    EXPECT_NE(out.find("id=\"T1\">[f]</span>"), std::string::npos) << out;
}

}  // namespace
