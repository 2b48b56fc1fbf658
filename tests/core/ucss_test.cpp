/*
 * Tests the CSS helpers that find the page rule's declaration block, tell whether a top-level
 * @page rule exists and rewrite one declaration inside a block. pageRule reports the offsets of
 * the opening and closing brace, and declarations() turns them into the text between. The cases
 * show which rule wins when several match, and how comments, quoted braces, letter case and
 * unclosed input are treated.
 */
#include <gtest/gtest.h>

#include "ucss.h"

namespace {

// Returns the text strictly between the braces that pageRule reports, or "(none)" when it finds no
// rule.
std::string declarations(std::string_view css) {
    const auto rule = pageRule(css);
    // open + 1 skips the "{" and the length close - open - 1 stops before the "}". For ".PAGE{a}",
    // open is 5 and close is 7, so the substring starts at 6 with length 1 and gives "a". In the
    // unclosed case the expected text runs to the end of the input.
    return rule ? std::string(css.substr(rule->open + 1, rule->close - rule->open - 1)) : "(none)";
}

}  // namespace

// A .PAGE rule inside "@media screen,print" wins over any earlier bare .PAGE rule. A bare rule
// serves only when no such block exists, and a print-only block yields nothing.
TEST(PageRule, TheDotPageRuleOfTheScreenPrintBlock) {
    const std::pair<const char*, const char*> cases[] = {
        // What the writer makes, after rules of other kinds.
        {"@media print { .PAGE { page-break-after:always; } } @media screen { .PAGE { border: 1px solid; } }"
         " line,path {stroke-linecap:round} @media screen,print { .PAGE { width:8.267in; height:11.690in; } }",
         " width:8.267in; height:11.690in; "},
        // A rule of another class with a size before the page rule.
        {".LABEL { width:2.5in; height:1.5in } @media screen,print{.PAGE{width:4in;height:6in}}", "width:4in;height:6in"},
        {"@media Print , SCREEN {\n .page {width:1in}\n}", "width:1in"},
        {"/* @media screen,print { .PAGE {x} } */ @media screen,print { /* .PAGE */ .PAGE { a:'}'; } }", " a:'}'; "},
        {"@media screen,print { .LABEL { width:1in } }", "(none)"},
        // A page rule outside any @media serves when the block is missing.
        {".PAGE{width:4in;height:3in}", "width:4in;height:3in"},
        {".PAGE{width:4in} @media screen,print { .PAGE {width:5in} }", "width:5in"},
        {"@media print { .PAGE { width:4in } }", "(none)"},
        {"", "(none)"},
        {"@media screen,print { .PAGE { width:4in", " width:4in"},  // unclosed: to the end
    };
    for (auto [css, expected] : cases) EXPECT_EQ(declarations(css), expected) << css;
}

// @page counts only outside every block and every comment, in any letter case, with or without a
// page selector such as ":first".
TEST(PageRule, AtPageRuleAtTheTopLevelOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"@page { size: A4; margin: 0 }", true},
        {"@page :first { margin: 0 }", true},
        {"@PAGE{size:8.267in 11.69in}", true},
        {"@media print { @page { size: A4 } }", false},
        {"/* @page { size: A4 } */ .PAGE {}", false},
        {".page { }", false},
    };
    for (auto [css, expected] : cases) EXPECT_EQ(hasAtPageRule(css), expected) << css;
}

// Only the value of the named property changes; spacing and CRLF line ends around it stay. The
// name matches in any case but only as a whole property, so "max-width" is passed over. An absent
// property is put first as "name:value;".
TEST(PageRule, SetDeclarationChangesOneValue) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"\r\n      width:8.267in;\r\n      height:11.690in;\r\n", "width",
         "\r\n      width:1.000in;\r\n      height:11.690in;\r\n"},
        {"\r\n      width:8.267in;\r\n      height:11.690in;\r\n", "height",
         "\r\n      width:8.267in;\r\n      height:1.000in;\r\n"},
        {"width:4in;height:3in", "height", "width:4in;height:1.000in"},
        {" Width : 4in ; ", "width", " Width : 1.000in ; "},
        {"max-width:4in;width:2in", "width", "max-width:4in;width:1.000in"},
        {"position:relative;", "width", "width:1.000in;position:relative;"},
        {"", "width", "width:1.000in;"},
    };
    for (auto [body, name, expected] : cases) EXPECT_EQ(setDeclaration(body, name, "1.000in"), expected) << body;
}
