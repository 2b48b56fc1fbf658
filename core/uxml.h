// The markup tokenizer: an HTML or XML document as a flat list of elements,
// nesting checked by parse(), and read access through element and attribute
// collections.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

#include "qwerror.h"
#include "uutf.h"
#include "uxml_style.h"

using TStringList = std::vector<std::string>;

enum TelementType : uint8_t {
    tt_unk, tt_meta, tt_doctype, tt_comment, tt_opennode, tt_closenode, tt_emptynode, tt_text, tt_eof, tt_start, tt_cdata
};

// Nesting error codes left in fclosingElement.
enum : int32_t {
    xe_unexpectedEOF = -1,
    xe_unexpectedClosing = -3,
    xe_badTagName = -6,
    xe_badAttributes = -9,
    xe_noOpenElement = -10,
};

// One token. Kept small: a page document has tens of thousands of them, alive while the
// reader builds its letters.
struct TElement {
    int32_t closeBracket = 0;
    int32_t elementNext = 0;
    int32_t elementPrevious = 0;
    int32_t id = 0;
    int32_t firstByte = 0;
    // The attribute scan's result when tokenized (open and empty tags): its names in
    // TqwkXML::attributeStore from firstAttribute on, so that every collection answers
    // for its own element. TqwkXML::attributeList gives them as "name=value" lines.
    int32_t firstAttribute = 0;
    int32_t attributeCount = 0;
    TelementType elementType = tt_unk;
    bool attributesOk = false;
    // Bytes of the document (one character per byte); a view into TqwkXML::ms.
    std::string_view elementContent;
    // Lower case: a view into TqwkXML::ms, or into its name pool when written with capitals.
    std::string_view tag;
    // Owned by the document; tags without a style attribute share one zero record.
    const TCStyle* elementStyle = nullptr;
    // Bytes the template filler puts in place of the element; none after tokenizing.
    std::unique_ptr<std::string> replacement;
};

// An attribute name's bytes in TqwkXML::ms, from its first name byte to its last. A quoted
// run or "/" the scan passed over inside the name lies between them and is not part of it;
// TqwkXML::attributeName gives the name in lower case.
struct TAttribute {
    int32_t nameStart = 0;
    int32_t nameEnd = 0;
    int32_t quote = -1;  // byte position of the value's opening quote; -1 without a value
};

class TqwkXML {
public:
    int32_t flocus = 0;
    int32_t flocusOrigin = 0;
    int32_t fclosingElement = 0;
    bool fparsed = false;
    // Left by the last scanAttributes call; collections read attributeStore instead.
    std::vector<TAttribute> fAttributes;
    const std::string ms;
    std::vector<TElement> elements;
    std::vector<TAttribute> attributeStore;  // every open and empty tag's names, in order
    std::deque<TCStyle> stylePool;  // the records elementStyle points to
    std::unordered_map<std::string_view, const TCStyle*> styleCache;
    std::unordered_set<std::string> tagNames;  // lower-cased tags written with capitals

    static std::unique_ptr<TqwkXML> loadfromfile(const std::string& fn);
    static std::unique_ptr<TqwkXML> loadfromStream(std::string st);

    // Views point into ms: never copied or moved.
    explicit TqwkXML(std::string bytes);
    TqwkXML(const TqwkXML&) = delete;
    TqwkXML& operator=(const TqwkXML&) = delete;

    bool parse();
    void error(TStringList& narrative);
    std::string locusAsText(int n) const;
    std::string locusContent(int n) const;

    int count() const { return int(elements.size()); }
    const TElement& element(int n) const;
    // The index after element n and, for an open tag, its whole subtree.
    int nextSibling(int n) const {
        const TElement& e = elements[size_t(n)];
        return e.elementType == tt_opennode && e.elementNext > n ? e.elementNext + 1 : n + 1;
    }
    bool scanAttributes(int n);
    // The scan's names appended to out (the tag name dropped when it passes); flocus untouched.
    bool scanAttributes(int n, std::vector<TAttribute>& out) const;

    // An attribute's name in lower case, whether it is `lowerName`, and its value's bytes.
    std::string attributeName(const TAttribute& a) const;
    bool attributeNamed(const TAttribute& a, std::string_view lowerName) const;
    std::string_view attributeValue(const TAttribute& a) const;
    // Open and empty tags: their tokenized attributes as "name=value" lines (name in lower
    // case, value as written); other entries have none.
    std::optional<TStringList> attributeList(int n) const;
    // The value as written of an open or empty tag's first attribute called `lowerName`.
    std::optional<std::string_view> attributeAsWritten(int n, std::string_view lowerName) const;

private:
    void tokenize();
    void addTag(size_t lt, size_t gt);
    std::string_view tagName(std::string_view written);
    const TCStyle* styleOf(TattributeCollection& attrs);
    int32_t matchElement(int32_t start);
};

bool isTagName(std::string_view name);
// ASCII lower case; other bytes stay (the text may hold UTF-8).
std::string lowerAscii(std::string_view s);

class TattributeCollection {
public:
    TattributeCollection(TqwkXML& qwkXML, int index);
    int count() const { return fCount; }
    bool scanOk() const { return fScanOk; }
    std::string name(int index) const;
    std::string value(int index) const;
    std::string value(std::string_view attributeNname) const;
    int indexOfname(std::string_view attribute) const;
    TStringList list() const;

    // The value's bytes in the document (no copy).
    std::string_view valueView(int index) const;

private:
    const TAttribute& at(int index, const char* what) const;

    TqwkXML* xml;
    // Tags scanned when tokenized are read from the document's store; other entries
    // are scanned into own.
    std::vector<TAttribute> own;
    int32_t first = 0;
    int32_t fCount = 0;
    bool fScanOk = false;
};

class TelementCollection {
public:
    static std::unique_ptr<TelementCollection> create(TqwkXML& xml);
    static std::unique_ptr<TelementCollection> range(TqwkXML& xml, int start, int ends);

    int count() const { return ftotal; }
    TqwkXML& source() const { return *xml; }
    int index(int i) const;  // element index of view entry i

    std::string_view nodeName(int i) const;
    int nodeID(int i) const;
    TelementType nodeType(int i) const;
    std::u16string nodeContent(int i) const;
    std::optional<TStringList> nodeAttributeList(int i) const;
    const TCStyle* nodeStyle(int i) const;
    std::unique_ptr<TattributeCollection> nodeAttributes(int i) const;
    std::unique_ptr<TelementCollection> getChildren(int i) const;
    std::unique_ptr<TelementCollection> xpath(std::string_view path, const TStringList& selection) const;
    std::unique_ptr<TelementCollection> xpath(std::string_view path, std::string_view selection = {}) const;

private:
    explicit TelementCollection(TqwkXML& x) : xml(&x) {}
    const TElement& at(int i, const char* op) const;

    int32_t ftotal = 0;
    std::vector<int32_t> view;
    TqwkXML* xml;
};

// UTF-8 bytes to UTF-16, then the entity replacements of element content.
std::u16string decodeContent(std::string_view bytes);
