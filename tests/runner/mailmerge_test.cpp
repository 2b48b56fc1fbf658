// The field-marker merge has no script function of its own yet (it feeds the viewer
// ring), so it is tested in-process.
#include <gtest/gtest.h>

#include "tarvik_run.h"
#include "ufill.h"

namespace {

// One template, the name=value lines to merge into it and the exact text expected.
struct MergeCase {
    const char* name;
    std::string templ;
    TStringList dictionary;
    std::string expected;
};

// A page div holding one marker named name followed by '!', so a filled or removed marker is easy
// to see.
const std::string page = "<body><div class=\"PAGE\" id=\"PAGE1\"><p><a data-lmfield=\"name\">Name</a>!</p></div></body>\r\n";

// A name of a page id plus __ carries hexadecimal text that goes in at the start of that page; in
// 41zz4, 41 yields the A shown, zz becomes a space and the odd 4 is dropped; only class "PAGE" in
// capitals marks a page.
const MergeCase mergeCases[] = {
    {"marker filled", page, {"name=Ann"}, "<body><div class=\"PAGE\" id=\"PAGE1\"><p>Ann!</p></div></body>\r\n"},
    {"names match without case", page, {"NAME=Ann"}, "<body><div class=\"PAGE\" id=\"PAGE1\"><p>Ann!</p></div></body>\r\n"},
    {"missing field removes the marker", page, {}, "<body><div class=\"PAGE\" id=\"PAGE1\"><p>!</p></div></body>\r\n"},
    {"first of equal names", page, {"name=A", "name=B"}, "<body><div class=\"PAGE\" id=\"PAGE1\"><p>A!</p></div></body>\r\n"},
    {"page field as hexadecimal", page, {"PAGE1__=3C623E78"},
     "<body><div class=\"PAGE\" id=\"PAGE1\"><b>x<p>!</p></div></body>\r\n"},
    {"bad hex pair is a space, odd digit dropped", page, {"PAGE1__=41zz4"},
     "<body><div class=\"PAGE\" id=\"PAGE1\">A <p>!</p></div></body>\r\n"},
    {"page class compared as written", "<div class=\"page\" id=\"P\">x</div>", {"P__=41"}, "<div class=\"page\" id=\"P\">x</div>"},
    {"a link stays as it is", "<p><a href=\"x\">link</a>.</p>", {"=v"}, "<p><a href=\"x\">link</a>.</p>"},
    {"elements whose tag begins with a stay", "<p><abbr>A</abbr><aside>B</aside><a data-lmfield=\"f\">F</a>!</p>", {"f=1"},
     "<p><abbr>A</abbr><aside>B</aside>1!</p>"},
    {"link beside a marker", "<p><a href=\"x\">L</a><a data-lmfield=\"f\">F</a><a href=\"y\">M</a></p>", {"f=1"},
     "<p><a href=\"x\">L</a>1<a href=\"y\">M</a></p>"},
    {"marker written in capitals", "<p><A DATA-LMFIELD=\"f\">F</A>.</p>", {"F=1"}, "<p>1.</p>"},
    {"marker holding markup goes whole", "<p><a data-lmfield=\"f\"><b>F</b> x</a>.</p>", {"f=1"}, "<p>1.</p>"},
    {"script text holds no marker", "<script>s='<a data-lmfield=\"f\">F</a>'</script><p><a data-lmfield=\"f\">F</a></p>", {"f=1"},
     "<script>s='<a data-lmfield=\"f\">F</a>'</script><p>1</p>"},
    {"empty anchor keeps what follows", "<p><a data-lmfield=\"f\"></a>tail</p>", {"f=1"}, "<p>1tail</p>"},
    {"marker at the very end", "<p>x</p><a data-lmfield=\"f\">", {"f=1"}, "<p>x</p>1"},
};

class Mailmerge : public testing::TestWithParam<MergeCase> {};

TEST_P(Mailmerge, FilledCopy) {
    // The template is parsed and then indexed before any merge, the order every case here uses.
    TfillType t(GetParam().templ);
    t.parse();
    t.fillIndex();
    std::string out;
    t.mailmerge(GetParam().dictionary, out);
    EXPECT_EQ(out, GetParam().expected);
    // A second merge with the same dictionary must give the same text, so mailmerge leaves the
    // parsed template as it was.
    std::string again;
    t.mailmerge(GetParam().dictionary, again);
    EXPECT_EQ(again, out) << "merging changes nothing";
}

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Fill, Mailmerge, testing::ValuesIn(mergeCases), caseName<testing::TestParamInfo<MergeCase>>);

}  // namespace
