#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "uxml.h"

namespace {

std::unique_ptr<TqwkXML> doc(std::string bytes) { return TqwkXML::loadfromStream(std::move(bytes)); }

// One letter per entry type, then the tag: "4p 7 5p".
std::string shape(const TqwkXML& x) {
    static const char letters[] = "?MDCOXETFSA";
    std::string s;
    for (const TElement& e : x.elements) {
        if (!s.empty()) s += ' ';
        s += letters[e.elementType];
        s += e.elementType == tt_text ? e.elementContent : e.tag;
    }
    return s;
}

std::vector<std::string> report(TqwkXML& x) {
    TStringList lines;
    x.error(lines);
    return lines;
}

}  // namespace

TEST(Tokenizer, ParagraphGivesFiveLinkedEntries) {
    auto x = doc("<p>word</p>\n");
    EXPECT_EQ(shape(*x), "S Op Tword Xp F");
    ASSERT_TRUE(x->parse());
    EXPECT_TRUE(x->fparsed);
    EXPECT_EQ(x->elements[1].elementNext, 3);
    EXPECT_EQ(x->elements[3].elementPrevious, 1);
    const TElement& text = x->elements[2];
    EXPECT_EQ(text.elementContent, "word");
    EXPECT_EQ(text.firstByte, 3);
    EXPECT_EQ(text.closeBracket, 0);
    EXPECT_EQ(x->elements[1].closeBracket, 2);
    EXPECT_EQ(x->elements[3].firstByte, 7);
    EXPECT_EQ(x->elements[3].closeBracket, 10);
    EXPECT_EQ(x->elements[4].firstByte, 10);
    for (int i = 0; i < x->count(); ++i) EXPECT_EQ(x->elements[i].id, i);
}

TEST(Tokenizer, EntryTypesAndTags) {
    struct Case {
        const char* input;
        const char* shape;
    };
    const Case cases[] = {
        {"x<!-- a > b --><p>", "S C Op F"},
        {"x<![CDATA[ a > b ]]><p>", "S A[cdata[ Op F"},
        {"x<!DOCTYPE html><?xml v?><!doctype x><p>", "S Ddoctype D?xml Ddoctype Op F"},
        {"x<meta charset='x'><br/></div ><p>", "S Mmeta Ebr Xdiv Op F"},
        {"x<!-->y<p>", "S C Ty Op F"},                    // "<!-->" already ends with "-->"
        {"x<DIV\tclass='a'><p>", "S Odiv\tclass='a' Op F"},  // a tab does not end the name
        {"x<a href='x>y'>z<p>", "S Oa Ty'>z Op F"},        // quotes are not tracked
    };
    for (const Case& c : cases) {
        auto x = doc(c.input);
        EXPECT_EQ(shape(*x), c.shape) << c.input;
    }
}

// The first walk counts what the second makes: the list is never grown or left with room.
TEST(Tokenizer, ListIsMadeAtItsSize) {
    const char* const inputs[] = {
        "", "<", "<p>x<", "abcd<p> \r\n<q>y</q>z</p>tail", "x<!-- a > <b> --><p>", "x<![CDATA[ <a> ]]>t<p>",
        "<p><!-- x >", "<a href='x>y'>z<p>", "<r><A B=\"1\" c='2' d/></r>\n",
    };
    for (const char* input : inputs) {
        auto x = doc(input);
        EXPECT_EQ(x->elements.capacity(), x->elements.size()) << input;
    }
}

TEST(Tokenizer, TextRuns) {
    // A BOM before the first tag, blank runs, and text after the last tag make no entry.
    EXPECT_EQ(shape(*doc("\xEF\xBB\xBF<p> \r\n\t</p>tail\n")), "S Op Xp F");
    // Byte 0 never belongs to a run; a run is kept untrimmed.
    auto x = doc("<p> a b </p>");
    ASSERT_EQ(x->count(), 5);
    EXPECT_EQ(x->elements[2].elementContent, " a b ");
    // Any three bytes before the first tag are dropped, not only a BOM.
    EXPECT_EQ(shape(*doc("abc<p>")), "S Op F");
    EXPECT_EQ(shape(*doc("abcd<p>")), "S Tbcd Op F");
}

TEST(Tokenizer, EndEntryAndUnfinishedTags) {
    struct Case {
        std::string input;
        int count;
        int eofByte;
    };
    const Case cases[] = {
        {"", 2, 0},
        {"<", 2, 1},
        {"<p>", 3, 2},
        {"<p>\r\n", 3, 3},
        {"<p><q", 3, 5},      // the unfinished tag makes no entry
        {"<p><!-- x >", 3, 11},
        {"<p>x<", 3, 3},      // the last byte is never tested
    };
    for (const Case& c : cases) {
        auto x = doc(c.input);
        ASSERT_EQ(x->count(), c.count) << c.input;
        EXPECT_EQ(x->elements.back().elementType, tt_eof) << c.input;
        EXPECT_EQ(x->elements.back().firstByte, c.eofByte) << c.input;
        EXPECT_EQ(x->elements.front().elementType, tt_start);
    }
    EXPECT_TRUE(doc("")->parse());
}

TEST(Tokenizer, AttributesAndStyleOfTags) {
    auto x = doc("<body><div class=\"PAGE\" id='p1' style=\"left:1in;top:2in\" hidden></div></body>");
    const TElement& div = x->elements[2];
    ASSERT_TRUE(x->attributeList(2));
    EXPECT_EQ(*x->attributeList(2), (TStringList{"class=PAGE", "id=p1", "style=left:1in;top:2in", "hidden="}));
    ASSERT_TRUE(div.elementStyle);
    EXPECT_EQ(div.elementStyle->left.v, 1);
    EXPECT_EQ(div.elementStyle->left.u, ut_inch);
    EXPECT_EQ(div.elementStyle->top.v, 2);
    // Only open and empty tags carry attributes and a style; a tag without a style attribute has a zero record.
    EXPECT_FALSE(x->elements[3].elementStyle);
    const TCStyle* body = x->elements[1].elementStyle;
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->hasStyles);
    EXPECT_EQ(body->top.u, ut_reserved);
    EXPECT_EQ(body->background_color, 0u);
    EXPECT_FALSE(x->attributeList(0));
}

TEST(Tokenizer, AttributeScan) {
    struct Case {
        const char* tag;
        bool ok;
    };
    const Case cases[] = {
        {"<a>", true},
        {"<br/>", true},
        {"<a href=\"x\"/>", true},
        {"<a b c=\"1\">", false},   // a valueless attribute before one with a value
        {"<a c=\"1\" b>", true},     // ... but last it passes
        {"<a c=1>", true},           // an unquoted value is one more name
        {"<a c=\"1>", false},        // still inside quotes... the tag ends at the first ">"
        {"<a=\"1\">", false},         // "=" right after the tag name
        {"<a c='say \"hi\"'>", true},
        {"<a/b>", false},            // a name character after "/"
        {"<a c=\"1\" ?>", false},    // a byte that is not allowed
        {"<a x:y-z_1='v'>", true},
        {"<a c = \"1\">", true},
    };
    for (const Case& c : cases) {
        auto x = doc(std::string("<r>") + c.tag + "</a></r>");
        EXPECT_EQ(x->scanAttributes(2), c.ok) << c.tag;
        EXPECT_EQ(x->flocus, c.ok ? 0 : 2) << c.tag;
    }
}

TEST(Parse, NestingErrorsAndReports) {
    struct Case {
        const char* input;
        int code;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"<body>\n<a>\n</b></body>", -3,
         {"?Unexpected closing element", "AT Line: 3 Column: 5", "\"</b>\"", "START Line: 2 Column: 4", "\"<a>\""}},
        {"x</p>", -10, {"?Closing element has no open element", "AT Line: 1 Column: 5", "\"</p>\""}},
        {"<html><body><p>x</body></html>", -3,
         {"?Unexpected closing element", "AT Line: 1 Column: 23", "\"</body>\"", "START Line: 1 Column: 15", "\"<p>\""}},
        // The match of <p> succeeded, so the origin is cleared before EOF is met.
        {"<html><p></p>\n", -1, {"?Unexpected EOF", "AT Line: 1 Column: 6", "\"<html>\""}},
        {"<html>x", -1, {"?Unexpected EOF", "AT Line: 1 Column: 6", "\"<html>\"", "START Line: 1 Column: 6", "\"<html>\""}},
        {"<r><a b c=\"1\"></a></r>", -9, {"?Attributes are badly formed", "AT Line: 1 Column: 14", "\"<a b c=\"1\">\""}},
        {"<r><br b c=\"1\"/></r>", -9, {"?Attributes are badly formed", "AT Line: 1 Column: 16", "\"<br b c=\"1\"/>\""}},
        {"<r><1a></1a></r>", -6, {"?Bad tag name", "AT Line: 1 Column: 7", "\"<1a>\""}},
    };
    for (const Case& c : cases) {
        auto x = doc(c.input);
        EXPECT_FALSE(x->parse()) << c.input;
        EXPECT_FALSE(x->fparsed);
        EXPECT_EQ(x->fclosingElement, c.code) << c.input;
        EXPECT_EQ(report(*x), c.lines) << c.input;
    }
}

// An outermost tag with a bad name is named with its place too.
TEST(Parse, BadTagNameAtTopIsReportedWhereItIs) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"<1a></1a>\n", {"?Bad tag name", "AT Line: 1 Column: 4", "\"<1a>\""}},
        {"<html></html>\n<@x>\n", {"?Bad tag name", "AT Line: 2 Column: 5", "\"<@x>\""}},
    };
    for (const auto& [input, lines] : cases) {
        auto x = doc(input);
        EXPECT_FALSE(x->parse());
        EXPECT_EQ(x->fclosingElement, -6);
        EXPECT_EQ(report(*x), lines) << input;
    }
}

TEST(Parse, RootAttributesAreNotCheckedAndReparseIsStable) {
    auto x = doc("<html lang=en x=\"1\"><body><p>x</p></body></html>\n");
    ASSERT_TRUE(x->parse());
    EXPECT_EQ(x->elements[1].elementNext, 7);
    EXPECT_EQ(x->elements[2].elementNext, 6);
    ASSERT_TRUE(x->parse());
    EXPECT_EQ(x->elements[7].elementPrevious, 1);
    EXPECT_EQ(x->elements[6].elementPrevious, 2);
}

TEST(Parse, DeepNestingDoesNotExhaustTheStack) {
    std::string s;
    const int depth = 200000;
    for (int i = 0; i < depth; ++i) s += "<d>";
    for (int i = 0; i < depth; ++i) s += "</d>";
    s += "\n";
    auto x = doc(s);
    ASSERT_TRUE(x->parse());
    EXPECT_EQ(x->elements[1].elementNext, 2 * depth);
}

TEST(Locus, LineAndColumnOfTheClosingBracket) {
    auto x = doc("\n<p>\r\n  <q>\n\n</q></p>\n");
    // Column counts from the line feed, so it is one past the ">" column.
    EXPECT_EQ(x->locusAsText(1), "Line: 1 Column: 4");  // position 0 is never counted as a line feed
    EXPECT_EQ(x->locusAsText(2), "Line: 2 Column: 6");
    EXPECT_EQ(x->locusAsText(3), "Line: 4 Column: 5");
    EXPECT_EQ(x->locusContent(2), "\"<q>\"");
    std::string longTag = "<p title='" + std::string(300, 'x') + "'>";
    auto y = doc("abc" + longTag + "</p>");
    EXPECT_EQ(y->locusContent(1), "\"" + longTag.substr(0, 254) + "\"");
    EXPECT_THROW(y->locusAsText(99), ERangeError);
}

TEST(Load, MissingFileAndRealFile) {
    try {
        TqwkXML::loadfromfile("/nonexistent/x.html");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "File does not exist - /nonexistent/x.html");
    }
    std::string path = testing::TempDir() + "uxml_load.html";
    std::ofstream(path, std::ios::binary) << "<p>x</p>";
    auto x = TqwkXML::loadfromfile(path);
    EXPECT_EQ(x->ms, "<p>x</p>");
    EXPECT_EQ(x->count(), 5);
    std::remove(path.c_str());
}
