// The field-marker merge has no script function of its own yet (it feeds the viewer
// ring), so it is tested in-process.
#include <gtest/gtest.h>

#include "tarvik_run.h"
#include "ufill.h"

namespace {

struct MergeCase {
    const char* name;
    std::string templ;
    TStringList dictionary;
    std::string expected;
};

const std::string page = "<body><div class=\"PAGE\" id=\"PAGE1\"><p><a data-lmfield=\"name\">Name</a>!</p></div></body>\r\n";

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
    {"anchor without field vanishes", "<p><a href=\"x\">link</a>.</p>", {"=v"}, "<p>.</p>"},
    {"empty anchor does not repeat the template", "<p><a data-lmfield=\"f\"></a>tail</p>", {"f=1"}, "<p>1</p>"},
    {"marker at the very end", "<p>x</p><a data-lmfield=\"f\">", {"f=1"}, "<p>x</p>1"},
};

class Mailmerge : public testing::TestWithParam<MergeCase> {};

TEST_P(Mailmerge, FilledCopy) {
    TfillType t(GetParam().templ);
    t.parse();
    t.fillIndex();
    std::string out;
    t.mailmerge(GetParam().dictionary, out);
    EXPECT_EQ(out, GetParam().expected);
    std::string again;
    t.mailmerge(GetParam().dictionary, again);
    EXPECT_EQ(again, out) << "merging changes nothing";
}

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Fill, Mailmerge, testing::ValuesIn(mergeCases), caseName<testing::TestParamInfo<MergeCase>>);

}  // namespace
