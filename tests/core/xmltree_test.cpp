// The xmltree program, run as a user runs it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../support/qwtestproc.h"

using qwtest::runProgram;
using qwtest::TScratch;

namespace {

// The stream is a temporary, so the bytes are flushed and the file closed before the path is
// returned.
std::string write(const TScratch& s, const std::string& name, const std::string& bytes) {
    std::string path = (s.dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// xmltree under a time limit: a read that never ends shows as exit 124.
qwtest::TRun xmltree(const TScratch& s, const std::string& file) {
    // timeout gives xmltree 20 seconds; the last argument names a file in the scratch directory.
    return runProgram("/usr/bin/timeout", {"20", XMLTREE, file}, (s.dir / "out.txt").string());
}

}  // namespace

// The tree indents two spaces per level, double-quotes attribute values and decodes &amp; in text.
// Closing tags, blank text runs and the end entry print nothing.
TEST(Xmltree, PrintsTheTree) {
    TScratch s;
    auto r = xmltree(s, write(s, "a.html",
                              "<!DOCTYPE html>\n<html><body class=\"X\">\n<p id='a'>one&amp;two</p><br/>\n</body></html>\n"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "start\n"
              "doctype doctype \"<!DOCTYPE html>\"\n"
              "open html\n"
              "  open body class=\"X\"\n"
              "    open p id=\"a\"\n"
              "      text \"one&two\"\n"
              "    empty br\n");
}

// Indentation stops growing at 80 spaces, which is level 40. From level 41 on, each line is
// prefixed with its depth in parentheses instead, so output grows linearly: the deepest of 20000
// levels shows as (19999).
TEST(Xmltree, DeepNestingKeepsItsIndentationAndShowsTheDepth) {
    TScratch s;
    const int levels = 20000;
    std::string doc;
    for (int k = 0; k < levels; ++k) doc += "<a>";
    for (int k = 0; k < levels; ++k) doc += "</a>";
    doc += "\n";
    auto r = xmltree(s, write(s, "deep.html", doc));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string indent(80, ' ');
    EXPECT_NE(r.out.find("\n" + std::string(78, ' ') + "open a\n" + indent + "open a\n" + indent + "(41) open a\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\n" + indent + "(19999) open a\n"), std::string::npos);
    EXPECT_LT(r.out.size(), size_t(levels) * 100);  // grows with the levels, not their square
}

// A device, a directory and a FIFO are all refused with exit 2 and an empty stdout. The FIFO would
// otherwise block on read, which the timeout would show as 124. A missing file also exits 2 with
// the loader's own message.
TEST(Xmltree, RefusesWhatIsNotARegularFile) {
    TScratch s;
    std::string fifo = (s.dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"/dev/zero", "xmltree: /dev/zero: not a regular file\n"},
        {s.dir.string(), "xmltree: " + s.dir.string() + ": not a regular file\n"},
        {fifo, "xmltree: " + fifo + ": not a regular file\n"},
        {(s.dir / "none.html").string(), "xmltree: File does not exist - " + (s.dir / "none.html").string() + "\n"},
    };
    for (const Case& c : cases) {
        auto r = xmltree(s, c.file);
        EXPECT_EQ(r.exitCode, 2) << c.file;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "") << c.file;
    }
}

// A UTF-16 encoding of a small document is refused as binary with exit 2, and no tree is printed.
TEST(Xmltree, SaysSoForBinaryInput) {
    TScratch s;
    const std::string utf16("\xFF\xFE<\0p\0>\0x\0<\0/\0p\0>\0", 18);
    std::string file = write(s, "utf16.html", utf16);
    auto r = xmltree(s, file);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "xmltree: " + file + ": binary data, not a UTF-8 document\n");
    EXPECT_EQ(r.out, "");
}

// A nesting error exits 1 and prints the parser's report, error line, place, tag and start place,
// to stderr, with nothing on stdout.
TEST(Xmltree, ReportsANestingError) {
    TScratch s;
    auto r = xmltree(s, write(s, "bad.html", "<r>\n<a>x</b>\n</r>\n"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "?Unexpected closing element\n"
              "AT Line: 2 Column: 9\n"
              "\"</b>\"\n"
              "START Line: 2 Column: 4\n"
              "\"<a>\"\n");
    EXPECT_EQ(r.out, "");
}
