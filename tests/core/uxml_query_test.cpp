/*
 * Tests the parsed-document views: TqwkXML built from bytes, TelementCollection views over its
 * element list, TattributeCollection over one element's attributes, and decodeContent. An element
 * view can only be made from a parsed document. It gives child views and xpath selections, and an
 * index outside the view throws an Exception whose message names the operation. Attribute
 * collections are built from a document and an element index, also on documents not parsed. Later
 * collections or scans leave earlier ones unchanged. Names are looked up lower-cased, while
 * attributeAsWritten keeps values as written. decodeContent turns UTF-8 and character references
 * into UTF-16 text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "uxml.h"

namespace {

// A small page with CRLF line ends and a doctype and comment before <html>. Three divs carry the
// class "page" in different letter cases, with one "COLUMN" div between the first two.
const char* const page =
    "\xEF\xBB\xBF<!DOCTYPE html>\r\n"
    "<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n"
    "<html><head><title>Invoice &amp; more</title></head>\r\n"
    "<body>\r\n"
    "<div class=\"Page\" id=\"PAGE1\"><p>one</p></div>\r\n"
    "<div class=\"COLUMN\"><p>x</p></div>\r\n"
    "<div class=\"PAGE\" id=\"PAGE2\"><p>two</p><img src=\"data:image/PNG;base64,AbC=\"/></div>\r\n"
    "<div class=\"page\" id=\"PAGE3\"></div>\r\n"
    "</body></html>\r\n";

// Fails the test if parsing fails but still returns the document, so the caller can go on.
std::unique_ptr<TqwkXML> parsed(std::string bytes) {
    auto x = TqwkXML::loadfromStream(std::move(bytes));
    EXPECT_TRUE(x->parse());
    return x;
}

// Lists a view's entries by name, writing "#" for text. Close tags appear under the same name as
// their open tags.
std::vector<std::string> names(const TelementCollection& c) {
    std::vector<std::string> r;
    for (int i = 0; i < c.count(); ++i) r.emplace_back(c.nodeType(i) == tt_text ? "#" : c.nodeName(i));
    return r;
}

}  // namespace

TEST(ElementCollection, TopLevelViewFoldsSubtrees) {
    auto x = parsed(page);
    auto top = TelementCollection::create(*x);
    // Each top-level subtree shows only as its open and close tag: html appears twice with nothing
    // from inside it.
    EXPECT_EQ(names(*top), (std::vector<std::string>{"", "doctype", "", "html", "html"}));
    EXPECT_EQ(top->nodeType(0), tt_start);
    EXPECT_EQ(top->nodeType(2), tt_comment);
    // A view refers back to the document it was made from, not to a copy.
    EXPECT_EQ(&top->source(), x.get());
}

// Without parse() there is no element tree, so create must throw with this exact message.
TEST(ElementCollection, RefusesAnUnparsedDocument) {
    auto x = TqwkXML::loadfromStream("<p>x</p>");
    try {
        TelementCollection::create(*x);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Call PARSE method before creating element collection");
    }
}

TEST(ElementCollection, IndexOutsideTheViewNamesTheOperation) {
    auto x = parsed("<p>x</p>");
    auto top = TelementCollection::create(*x);
    // Runs op and requires it to throw an Exception carrying exactly the given message.
    auto expectRange = [](auto op, const char* message) {
        try {
            op();
            FAIL() << message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), message);
        }
    };
    // The view of "<p>x</p>" has fewer than four entries, so index 3 is outside it, and so is -1.
    expectRange([&] { top->nodeName(3); }, "nodeName - element index out of range");
    expectRange([&] { top->nodeID(-1); }, "nodeID - element index out of range");
    expectRange([&] { top->nodeType(3); }, "nodeType - element index out of range");
    expectRange([&] { top->nodeContent(3); }, "nodeContent - element index out of range");
    expectRange([&] { top->nodeAttributeList(3); }, "nodeAttributeList - element index out of range");
    expectRange([&] { top->nodeStyle(3); }, "nodeStyle - element index out of range");
    expectRange([&] { top->getChildren(3); }, "getChildren - element index out of range");
    expectRange([&] { top->nodeAttributes(3); }, "nodeAttributes - element index out of range");
}

TEST(ElementCollection, GetChildren) {
    auto x = parsed("<r><e></e><f>t<g/></f></r>\n");
    auto top = TelementCollection::create(*x);
    // Entry 1 of the top view is <r>; its children are the entries between <r> and </r>, with f's
    // contents folded.
    auto r = top->getChildren(1);
    ASSERT_TRUE(r);
    EXPECT_EQ(names(*r), (std::vector<std::string>{"e", "e", "f", "f"}));
    EXPECT_FALSE(r->getChildren(0));  // empty pair
    EXPECT_FALSE(r->getChildren(1));  // a close tag
    auto f = r->getChildren(2);
    ASSERT_TRUE(f);
    EXPECT_EQ(names(*f), (std::vector<std::string>{"#", "g"}));
    // nodeID gives the index in the document's element list, not in the view. One entry comes
    // before <r>, which is 1; e is 2 and 3, f is 4, the text 5 and g 6.
    EXPECT_EQ(f->nodeID(1), 6);
    EXPECT_FALSE(f->getChildren(1));  // an empty tag
}

// Each path step is a name with a position among the matching siblings. The selection "attr=value"
// decides which siblings are counted, comparing both sides lower-cased.
TEST(Xpath, PathsAndSelections) {
    auto x = parsed(page);
    auto top = TelementCollection::create(*x);

    auto title = top->xpath("html[0]/head[0]/title[0]", "");
    ASSERT_TRUE(title);
    ASSERT_EQ(title->count(), 1);
    // The title's content comes back decoded, with "&amp;" as "&".
    EXPECT_EQ(title->nodeContent(0), u"Invoice & more");

    struct Case {
        const char* path;
        const char* selection;
        const char* firstText;  // content of the first text in the selected element, or null for none
    };
    const Case cases[] = {
        {"html[0]/body[0]/div[0]", "class=PAGE", "one"},   // class="Page" matches: both sides lower-cased
        {"html[0]/body[0]/div[1]", "class=PAGE", "two"},   // the COLUMN div is not counted
        {"html[0]/body[0]/div[1]", "", "x"},
        {"HTML[0]/BODY[0]/DIV[1]", "CLASS=column", nullptr},  // only one COLUMN div
        {"html[0]/body[0]/div[2]", "class=page", nullptr},  // PAGE3 has no children
        {"html[0]/body[0]/div[x]", "class=page", "one"},    // not a number reads as 0
        {"html/body", "", nullptr},                         // steps without a position match nothing
        {"html[0]/body[0]/div[0]", "class", "one"},         // a selection without "=" tests nothing
        {"html[0]//div[0]", "", nullptr},
        {"", "", nullptr},
        {"html[1]", "", nullptr},
    };
    // A case without text expects a null result. Otherwise the test takes the selected element's
    // children and reads the content of the first.
    for (const Case& c : cases) {
        auto v = top->xpath(c.path, c.selection);
        if (!c.firstText) {
            EXPECT_FALSE(v) << c.path << " " << c.selection;
            continue;
        }
        ASSERT_TRUE(v) << c.path << " " << c.selection;
        auto p = v->getChildren(0);
        ASSERT_TRUE(p) << c.path;
        EXPECT_EQ(utf16ToUtf8(p->nodeContent(0)), c.firstText) << c.path << " " << c.selection;
    }
}

// Entry 2 of the selected div's view is the img.
TEST(Attributes, NamesValuesAndLookups) {
    auto x = parsed(page);
    auto top = TelementCollection::create(*x);
    auto div = top->xpath("html[0]/body[0]/div[1]", "class=page");
    ASSERT_TRUE(div);
    auto a = div->nodeAttributes(2);  // the img
    ASSERT_EQ(a->count(), 1);
    EXPECT_EQ(a->name(0), "src");
    EXPECT_EQ(a->value(0), "data:image/PNG;base64,AbC=");
    EXPECT_EQ(a->value("src"), "data:image/PNG;base64,AbC=");
    EXPECT_EQ(a->value("SRC"), "data:image/png;base64,abc=");
    EXPECT_EQ(a->value("alt"), "");
    // indexOfname trims spaces and ignores case; a missing name gives -1 and value() gives an
    // empty string.
    EXPECT_EQ(a->indexOfname(" SrC "), 0);
    EXPECT_EQ(a->indexOfname("alt"), -1);
    EXPECT_THROW(a->name(1), Exception);
    // The out-of-range messages differ by accessor: "Value" for value and "Name" for name.
    try {
        a->value(-1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Value - index out of range");
    }
    try {
        a->name(5);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Name - index out of range");
    }
}

TEST(Attributes, QuotingAndValuelessNames) {
    auto x = parsed("<r><a t='say \"hi\"' e=\"\" n=\"MiXed\" flag></a></r>");
    // Element 2 is <a>; the document was parsed, and the collection's list must equal the
    // document's own attributeList for it.
    TattributeCollection a(*x, 2);
    // Quotes are removed and names lower-cased. An empty value and a valueless name both come out
    // as "name=".
    EXPECT_EQ(a.list(), (TStringList{"t=say \"hi\"", "e=", "n=MiXed", "flag="}));
    // value by name gives this value lower-cased.
    EXPECT_EQ(a.value("n"), "mixed");
    EXPECT_EQ(*x->attributeList(2), a.list());
}

// A name goes on over a quoted run or a "/" met inside it; the bytes skipped are not part of it.
TEST(Attributes, NamesSplitByQuotesOrSlash) {
    struct Case {
        const char* doc;
        TStringList list;
        bool ok;
        const char* wanted;
        int at;
    };
    const Case cases[] = {
        {"<r><a X\"1\"Y=\"2\"></a></r>", {"xy=2"}, true, "XY", 0},
        {"<r><a b/\"q\"></a></r>", {"b="}, true, "b", 0},  // the quote went to the tag name
        // A failed scan keeps the tag name (which took the first value).
        {"<r><a P\"1\"q c=\"2\" ?></a></r>", {"a=1", "pq=", "c="}, false, "PQ", 1},
        {"<r><meta N\"v\"ame=\"x\"></r>", {"name=x"}, true, "NAME", 0},  // scanned when asked
    };
    // Each case loads without parse(). The lookups use the wanted name in upper case to show that
    // case is folded. Appending "x" or dropping the first letter must find nothing, so only whole
    // names match.
    for (const Case& c : cases) {
        auto x = TqwkXML::loadfromStream(c.doc);
        TattributeCollection a(*x, 2);
        EXPECT_EQ(a.list(), c.list) << c.doc;
        EXPECT_EQ(a.scanOk(), c.ok) << c.doc;
        EXPECT_EQ(a.indexOfname(c.wanted), c.at) << c.doc;
        EXPECT_EQ(a.indexOfname(std::string(c.wanted) + "x"), -1) << c.doc;
        EXPECT_EQ(a.indexOfname(std::string(c.wanted).substr(1)), -1) << c.doc;
    }
}

// The filler and the template check read values as written, by lower-case name.
TEST(Attributes, ValueAsWrittenOfTheFirstOfItsName) {
    // Elements: 1 is <r>, 2 the DIV, 3 its text, 4 </DIV>, 5 <br/> and 6 <meta>.
    auto x = TqwkXML::loadfromStream("<r><DIV Class=\"PAGE\" id='P1' CLASS=\"x\" hidden>t</DIV><br/><meta id=\"m\"></r>");
    struct Case {
        int element;
        const char* name;
        std::optional<std::string_view> value;
    };
    const Case cases[] = {
        {2, "class", "PAGE"}, {2, "id", "P1"}, {2, "hidden", ""}, {2, "lang", std::nullopt},
        {2, "Class", std::nullopt},  // the name asked for is lower case
        {4, "id", std::nullopt},     // a close tag
        {3, "class", std::nullopt},  // text
        {5, "id", std::nullopt},     // an empty tag without attributes
        {6, "id", std::nullopt},     // meta is not tokenized as a tag with attributes
    };
    // The first attribute of the name wins and keeps its case. A valueless attribute gives an
    // empty string and an absent one gives nullopt.
    for (const Case& c : cases) EXPECT_EQ(x->attributeAsWritten(c.element, c.name), c.value) << c.element << c.name;
    // Tag names are stored lower-cased for both the open and the close tag.
    EXPECT_EQ(x->elements[2].tag, "div");
    EXPECT_EQ(x->elements[4].tag, "div");
    EXPECT_EQ(*x->attributeList(2), (TStringList{"class=PAGE", "id=P1", "class=x", "hidden="}));
    // An empty tag has an empty list, while a close tag has no list at all.
    EXPECT_EQ(*x->attributeList(5), TStringList{});
    EXPECT_FALSE(x->attributeList(4));
}

TEST(Attributes, AnOlderCollectionKeepsAnsweringForItsOwnElement) {
    auto x = parsed("<r><a p=\"1\" Q='2'></a><b z=\"9\"></b><br x=\"5\"/></r>");
    TattributeCollection a(*x, 2);
    TattributeCollection b(*x, 4);
    TattributeCollection br(*x, 6);
    // Scanning another element directly must not disturb collections made earlier.
    ASSERT_TRUE(x->scanAttributes(6));  // a direct scan in between changes nothing either
    EXPECT_EQ(a.count(), 2);
    EXPECT_EQ(a.list(), (TStringList{"p=1", "q=2"}));
    EXPECT_EQ(a.value("q"), "2");
    EXPECT_EQ(a.indexOfname("z"), -1);
    // a holds only its own two attributes, so index 2 is out of range.
    EXPECT_THROW(a.name(2), Exception);
    EXPECT_EQ(b.list(), (TStringList{"z=9"}));
    EXPECT_EQ(br.list(), (TStringList{"x=5"}));
    // Views hand out collections that stay right after later ones are made.
    auto top = TelementCollection::create(*x);
    // Entry 1 of the top view is <r>. In its children view, entry 0 is <a> and entry 2 is <b>.
    auto kids = top->getChildren(1);
    ASSERT_TRUE(kids);
    auto first = kids->nodeAttributes(0);
    auto second = kids->nodeAttributes(2);
    EXPECT_EQ(first->value("p"), "1");
    EXPECT_EQ(second->value("z"), "9");
}

// Only open and empty tags are scanned, and a meta tag counts as one here. Text, a close tag and a
// comment give an empty list and scanOk false; the comment's c="1" is not read as an attribute.
TEST(Attributes, EntriesOtherThanOpenAndEmptyTags) {
    struct Case {
        const char* doc;
        int element;
        TStringList list;
        bool ok;
    };
    const Case cases[] = {
        {"<r><meta charset=\"utf-8\"></r>", 2, {"charset=utf-8"}, true},
        {"<r>text</r>", 2, {}, false},
        {"<r><a></a></r>", 3, {}, false},  // a close tag
        {"<r><!-- c=\"1\" --></r>", 2, {}, false},
    };
    for (const Case& c : cases) {
        auto x = TqwkXML::loadfromStream(c.doc);
        TattributeCollection a(*x, c.element);
        EXPECT_EQ(a.list(), c.list) << c.doc;
        EXPECT_EQ(a.scanOk(), c.ok) << c.doc;
    }
}

TEST(Content, Decoding) {
    struct Case {
        const char* bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"A&#66;&#x43;&amp;lt;", u"ABC&lt;"},
        {"&#x26;", u"&"},
        {"&#38;lt;", u"&lt;"},
        {"\xC3\xA9", u"\u00E9"},
        {"a&nbsp;b&copy;&lt;&gt;", u"a\u00A0b\u00A9<>"},
        {"&NBSP;&eacute;", u"&NBSP;\u00E9"},      // names are case-sensitive
        {"&quot;Hi&quot; &apos;x&apos;", u"\"Hi\" 'x'"},
        {"5&nbsp;&euro; &copy;&reg;&trade;", u"5\u00A0\u20AC \u00A9\u00AE\u2122"},
        {"&ndash;&mdash;&hellip;&bdquo;&ldquo;&rsquo;&laquo;&raquo;", u"\u2013\u2014\u2026\u201E\u201C\u2019\u00AB\u00BB"},
        {"&szlig;&Ouml;&oelig;&alpha;&Omega;&times;&deg;&frac12;", u"\u00DF\u00D6\u0153\u03B1\u03A9\u00D7\u00B0\u00BD"},
        {"&rarr;&check;&hearts;&shy;&zwj;", u"\u2192\u2713\u2665\u00AD\u200D"},
        {"&unknown; &quot &;", u"&unknown; \" &;"},  // unknown stays; HTML 4's names need no ";"
        {"&notit; &notin; &copy2026 &ampx &Abreve;&Afr;&ApplyFunction;", u"\u00ACit; \u2209 \u00A92026 &x \u0102\U0001D504\u2061"},
        {"&AMP;#65; &fjlig;", u"&#65; fj"},
        {"&amp;quot;", u"&quot;"},                 // "&amp;" goes last: no double decoding
        {"&quot;&#38;quot;", u"\"&quot;"},
        {"&#zz;", u"?"},
        {"&#;", u"\uFFFD"},             // NUL is no character
        {"&#x1F600;", u"\U0001F600"},   // whole above U+FFFF
        {"&#x1D11E;&#119070;", u"\U0001D11E\U0001D11E"},
        {"&#x10000;&#x10FFFF;", u"\U00010000\U0010FFFF"},
        {"&#x110000;&#xD800;&#57343;&#0;", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"&#99999999999;", u"?"},
        {"&#65", u"&#65"},               // no ";" stops the replacements
        {"&&#35;65;", u"A"},             // a replaced "#" can start a new reference
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a\xFF" "b", u"a\uFFFDb"},
    };
    // Each case's input is printed on failure, since many differ by a single reference.
    for (const Case& c : cases) EXPECT_EQ(decodeContent(c.bytes), c.text) << c.bytes;
    // U+00E9 takes two UTF-8 bytes, and U+1F600 takes four bytes from its surrogate pair.
    EXPECT_EQ(utf16ToUtf8(u"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
}

namespace {

// "&NAME": { "codepoints": [A, B], ... } rows of WHATWG's table.
struct Treference {
    // The reference as written, starting with "&" and ending with ";" when the table lists it so.
    std::string name;
    // The expected decoded text, in UTF-16.
    std::u16string text;
};

// Reads the fixture line by line, by the positions of quotes and brackets rather than with a JSON
// parser. A line without a quoted "&" name or a "[" is skipped.
std::vector<Treference> whatwgReferences() {
    std::ifstream in(CORE_FIXTURES "/html-named-references.json");
    std::vector<Treference> rows;
    for (std::string line; std::getline(in, line);) {
        // For a line `  "&amp;": ...`, q is 2 and q2 is 8, so substr(3, 5) gives "&amp;". open and
        // close bound the comma-separated code points.
        const size_t q = line.find("\"&"), q2 = line.find('"', q + 1), open = line.find('['), close = line.find(']');
        if (q == std::string::npos || open == std::string::npos) continue;
        Treference r{line.substr(q + 1, q2 - q - 1), {}};
        std::istringstream codes(line.substr(open + 1, close - open - 1));
        for (std::string code; std::getline(codes, code, ',');) {
            const uint32_t c = uint32_t(std::stoul(code));
            // Code points above U+FFFF become a surrogate pair. For 0x1F600, 0xF600 >> 10 is 0x3D,
            // giving 0xD83D, and 0xF600 & 0x3FF is 0x200, giving 0xDE00.
            if (c >= 0x10000) {
                r.text += char16_t(0xD800 + ((c - 0x10000) >> 10));
                r.text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                r.text += char16_t(c);
            }
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

TEST(Content, EveryNamedReferenceOfTheHtmlTableIsRead) {
    const std::vector<Treference> rows = whatwgReferences();
    // Pinning the row count makes a missing or cut-short fixture fail instead of passing with no
    // checks.
    ASSERT_EQ(rows.size(), 2231u);
    size_t withSemicolon = 0;
    for (const Treference& r : rows) {
        // A space follows each name without ";" in the input, and the expected text keeps that
        // space.
        const bool semicolon = r.name.back() == ';';
        withSemicolon += semicolon;
        // After a letter too: a browser reads the longest name, with or without ";".
        EXPECT_EQ(decodeContent("x" + r.name + (semicolon ? "" : " ")), u"x" + r.text + (semicolon ? u"" : u" ")) << r.name;
    }
    // 2125 of the 2231 names end in ";", which leaves 106 names read without one.
    EXPECT_EQ(withSemicolon, 2125u);
}

}  // namespace
