// Element views, the path language, attributes and decoded content.
#include <cctype>
#include <charconv>

#include "uxml.h"
#include "uxml_entities.h"
#include "ustr.h"

// ---- attributes

TattributeCollection::TattributeCollection(TqwkXML& qwkXML, int index) : xml(&qwkXML) {
    // Open and empty nodes use the attributes already held in the shared attributeStore, from
    // first for fCount entries. Any other element is scanned into own.
    const TElement& e = xml->element(index);
    if (e.elementType == tt_opennode || e.elementType == tt_emptynode) {
        first = e.firstAttribute;
        fCount = e.attributeCount;
        fScanOk = e.attributesOk;
    } else {
        fScanOk = xml->scanAttributes(index, own);
        fCount = int32_t(own.size());
    }
}

const TAttribute& TattributeCollection::at(int index, const char* what) const {
    if (index < 0 || index >= fCount) throw ERangeError(std::string(what) + " - index out of range");
    // An empty own means the shared store is used. With fCount 0 the range check throws before
    // either is touched.
    return own.empty() ? xml->attributeStore[size_t(first + index)] : own[size_t(index)];
}

std::string TattributeCollection::name(int index) const { return xml->attributeName(at(index, "Name")); }

std::string_view TattributeCollection::valueView(int index) const { return xml->attributeValue(at(index, "Value")); }

std::string TattributeCollection::value(int index) const { return std::string(valueView(index)); }

int TattributeCollection::indexOfname(std::string_view attribute) const {
    // The wanted name is trimmed and lowercased. With duplicate names the first match wins, and -1
    // means no match.
    std::string want = lowerAscii(trimView(attribute));
    for (int k = 0; k < fCount; ++k)
        if (xml->attributeNamed(at(k, "Name"), want)) return k;
    return -1;
}

std::string TattributeCollection::value(std::string_view attributeNname) const {
    int k = indexOfname(attributeNname);
    if (k < 0) return {};
    std::string v = value(k);
    // A missing attribute gives an empty string. The value is lowercased unless the name asked for
    // is exactly "src", compared as passed.
    return attributeNname == "src" ? v : lowerAscii(v);
}

TStringList TattributeCollection::list() const {
    TStringList r;
    r.reserve(size_t(fCount));
    for (int k = 0; k < fCount; ++k) {
        std::string line = name(k);
        std::string_view v = valueView(k);
        line.reserve(line.size() + 1 + v.size());
        // Each line is "name=value", with the value as stored.
        line.append(1, '=').append(v);
        r.push_back(std::move(line));
    }
    return r;
}

// ---- views

std::unique_ptr<TelementCollection> TelementCollection::create(TqwkXML& xml) {
    // range's ends is exclusive: n is the smaller of ends and count().
    return range(xml, 0, xml.count() - 1);
}

std::unique_ptr<TelementCollection> TelementCollection::range(TqwkXML& xml, int start, int ends) {
    if (!xml.fparsed) throw Exception("Call PARSE method before creating element collection");
    std::unique_ptr<TelementCollection> c(new TelementCollection(xml));
    // Stops at the end of the list too, so that a stretch that ends inside a folded subtree cannot run away.
    int32_t i = std::max(start, 0);
    const int32_t n = std::min(ends, xml.count());
    // The view holds one level. When an open node has a later elementNext, the view takes the open
    // node and the element at elementNext, then continues after it, skipping everything between
    // them. If elementNext is at or past n, the walk stops there.
    while (i < n) {
        c->view.push_back(i);
        const TElement& e = xml.elements[i];
        if (e.elementType == tt_opennode && e.elementNext > i) {
            i = e.elementNext;
            if (i >= n) break;
            c->view.push_back(i);
        }
        ++i;
    }
    // ftotal is fixed here, and at() checks every view position against it.
    c->ftotal = int32_t(c->view.size());
    return c;
}

const TElement& TelementCollection::at(int i, const char* op) const {
    // i is a position in the view, and view maps it to the document's element index.
    if (i < 0 || i >= ftotal) throw ERangeError(std::string(op) + " - element index out of range");
    return xml->elements[view[i]];
}

int TelementCollection::index(int i) const { return at(i, "index").id; }
std::string_view TelementCollection::nodeName(int i) const { return at(i, "nodeName").tag; }
int TelementCollection::nodeID(int i) const { return at(i, "nodeID").id; }
TelementType TelementCollection::nodeType(int i) const { return at(i, "nodeType").elementType; }
std::u16string TelementCollection::nodeContent(int i) const { return decodeContent(at(i, "nodeContent").elementContent); }
std::optional<TStringList> TelementCollection::nodeAttributeList(int i) const {
    return xml->attributeList(at(i, "nodeAttributeList").id);
}
const TCStyle* TelementCollection::nodeStyle(int i) const { return at(i, "nodeStyle").elementStyle; }

std::unique_ptr<TattributeCollection> TelementCollection::nodeAttributes(int i) const {
    return std::make_unique<TattributeCollection>(*xml, at(i, "nodeAttributes").id);
}

std::unique_ptr<TelementCollection> TelementCollection::getChildren(int i) const {
    const TElement& e = at(i, "getChildren");
    // Returns null for a node that is not open, and for an open node with nothing between it and
    // its elementNext. Otherwise the children are the range from id+1 up to elementNext,
    // exclusive.
    if (e.elementType != tt_opennode || e.elementNext <= e.id + 1) return nullptr;
    return range(*xml, e.id + 1, e.elementNext);
}

std::unique_ptr<TelementCollection> TelementCollection::xpath(std::string_view path, std::string_view selection) const {
    TStringList sel;
    // Only the selection's first line is used.
    if (!selection.empty()) sel.emplace_back(selection.substr(0, selection.find_first_of("\r\n")));
    return xpath(path, sel);
}

std::unique_ptr<TelementCollection> TelementCollection::xpath(std::string_view path, const TStringList& selection) const {
    std::string selName, selValue;
    bool selecting = false;
    if (!selection.empty()) {
        // The selection "name=value" has both sides lowercased. Without "=" there is no filtering.
        size_t eq = selection[0].find('=');
        if (eq != std::string::npos) {
            selecting = true;
            selName = lowerAscii(selection[0].substr(0, eq));
            selValue = lowerAscii(selection[0].substr(eq + 1));
        }
    }
    if (path.empty()) return nullptr;

    std::string p;
    // "body[0]/div[2]" becomes "body=0/div=2"; the brackets only mark the number.
    for (char c : path)
        if (c == '[') p += '=';
        else if (c != ']') p += c;
    std::vector<std::string_view> steps;
    for (size_t s = 0;;) {
        size_t slash = p.find('/', s);
        steps.push_back(std::string_view(p).substr(s, slash == std::string::npos ? std::string::npos : slash - s));
        if (slash == std::string::npos) break;
        s = slash + 1;
    }

    std::unique_ptr<TelementCollection> owned;
    const TelementCollection* cur = this;
    for (size_t k = 0; k < steps.size(); ++k) {
        size_t eq = steps[k].find('=');
        // Every step must carry an index. A step without one, or with an empty tag, returns null.
        if (eq == std::string_view::npos) return nullptr;
        std::string tag = lowerAscii(steps[k].substr(0, eq));
        if (tag.empty()) return nullptr;
        std::string_view num = steps[k].substr(eq + 1);
        int n = 0;
        // n is 0-based. An unreadable index or trailing text gives 0, so "div[x]" means the first
        // div.
        if (std::from_chars(num.data(), num.data() + num.size(), n).ptr != num.data() + num.size()) n = 0;
        bool last = k + 1 == steps.size();
        int found = -1;
        for (int i = 0, matches = 0; i < cur->ftotal; ++i) {
            const TElement& e = xml->elements[cur->view[i]];
            if (e.elementType != tt_opennode || e.tag != tag) continue;
            // The attribute filter applies only at the last step. value() lowercases the attribute
            // unless it is "src", and it is compared with the lowercased selValue.
            if (last && selecting && TattributeCollection(*xml, e.id).value(selName) != selValue) continue;
            if (matches++ == n) {
                found = i;
                break;
            }
        }
        if (found < 0) return nullptr;
        // Each step descends into its match's children. The result is the children of the last
        // match, or null if a step finds no match or its match has no children.
        auto next = cur->getChildren(found);
        if (!next) return nullptr;
        owned = std::move(next);
        cur = owned.get();
    }
    return owned;
}

// ---- text

static void replaceAll(std::u16string& s, std::u16string_view from, std::u16string_view to) {
    // One pass only; replaced text is not rescanned, so replacing "&amp;" in "&amp;amp;" gives
    // "&amp;".
    size_t at = s.find(from);
    if (at == std::u16string::npos) return;
    std::u16string r;
    r.reserve(s.size());
    size_t prev = 0;
    for (; at != std::u16string::npos; at = s.find(from, prev)) {
        r.append(s, prev, at - prev).append(to);
        prev = at + from.size();
    }
    r.append(s, prev);
    s = std::move(r);
}

// "&#" reference body with "0" in front: hexadecimal after x/X, else decimal; 63 when unreadable.
static uint32_t referenceValue(std::u16string_view body) {
    // "x41" and "65" both give 65. An "x" alone, a non-digit, or a value above 0xFFFFFFFF (hex) or
    // 0x7FFFFFFF (decimal) gives 63. An empty decimal body gives 0.
    bool hex = !body.empty() && (body[0] == u'x' || body[0] == u'X');
    if (hex) body.remove_prefix(1);
    if (hex && body.empty()) return 63;
    uint64_t v = 0;
    for (char16_t c : body) {
        int d = c >= u'0' && c <= u'9' ? c - u'0' : hex && (c | 0x20) >= u'a' && (c | 0x20) <= u'f' ? (c | 0x20) - u'a' + 10 : -1;
        if (d < 0) return 63;
        v = v * (hex ? 16 : 10) + uint64_t(d);
        if (v > (hex ? 0xFFFFFFFFull : 0x7FFFFFFFull)) return 63;
    }
    return uint32_t(v);
}

// The character a numeric reference names, whole (a surrogate pair above U+FFFF); what is
// no character (NUL, a surrogate, past U+10FFFF) becomes U+FFFD as invalid UTF-8 does.
static void appendReferenced(std::u16string& out, uint32_t code) {
    // A referenced "&" is written "&amp;", so it cannot start another reference before the final
    // replaceAll. Above U+FFFF the character becomes a surrogate pair: 0x1F600 gives D83D DE00.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
    if (code == u'&') {
        out.append(u"&amp;");
    } else if (code >= 0x10000) {
        code -= 0x10000;
        out.push_back(char16_t(0xD800 + (code >> 10)));
        out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
    } else {
        out.push_back(char16_t(code));
    }
}

// Named references, left to right; unknown ones stay. An "&" they name is written "&amp;",
// which goes last, so that it cannot start another reference.
static void replaceNamed(std::u16string& s) {
    std::u16string out;
    size_t i = 0;
    for (size_t a = s.find(u'&'); a != std::u16string::npos; a = s.find(u'&', a + 1)) {
        size_t semi = a + 1;
        std::string name;
        // The name collects up to longestReferenceName + 1 ASCII letters and digits after "&".
        for (; semi < s.size() && semi - a <= longestReferenceName + 1 && s[semi] < 0x80 && std::isalnum(s[semi]); ++semi)
            name += char(s[semi]);
        // Only a name followed directly by ";" is looked up whole.
        std::u16string_view text = semi < s.size() && s[semi] == u';' ? namedReference(name) : std::u16string_view();
        size_t end = semi + 1;
        // Else the longest name a browser takes without ";" ("&copy2026", "&notit;" is "¬it;").
        for (size_t n = name.size(); text.empty() && n >= 2; --n)
            if (legacyReference(std::string_view(name).substr(0, n))) {
                text = namedReference(name.substr(0, n));
                end = a + 1 + n;
            }
        if (text.empty()) continue;
        out.append(s, i, a - i).append(text == u"&" ? u"&amp;" : text);
        i = end;
        // Scanning resumes at end, so an "&" inside the replacement text is not seen again.
        a = end - 1;
    }
    // i stays 0 only when nothing was replaced, and then s is kept as it is.
    if (i == 0) return;
    out.append(s, i);
    s = std::move(out);
}

std::u16string decodeContent(std::string_view bytes) {
    std::u16string s = utf8ToUtf16(bytes);
    if (s.find(u'&') == std::u16string::npos) return s;
    replaceNamed(s);
    // Numeric references, left to right. The text before the first "&#" never changes
    // again; a new "&#" can only appear where a replaced "#" follows an "&".
    if (s.find(u"&#") != std::u16string::npos) {
        std::u16string out;
        out.reserve(s.size());
        size_t i = 0;
        for (;;) {
            // A junction is output ending in "&#" because a reference produced "#" after a literal
            // "&". Its body is read from i: "&&#35;65;" first gives "&#", then "65;" turns it into
            // "A".
            bool junction = out.size() >= 2 && out[out.size() - 2] == u'&' && out.back() == u'#';
            size_t a = junction ? i : s.find(u"&#", i);
            if (a == std::u16string::npos) break;
            size_t bodyStart = junction ? i : a + 2;
            size_t semi = s.find(u';', bodyStart);
            // With no ";" left after "&#", the rest of the text is copied unchanged.
            if (semi == std::u16string::npos) break;
            if (junction) out.resize(out.size() - 2);
            else out.append(s, i, a - i);
            appendReferenced(out, referenceValue(std::u16string_view(s).substr(bodyStart, semi - bodyStart)));
            i = semi + 1;
        }
        out.append(s, i);
        s = std::move(out);
    }
    // This runs last, so every "&amp;" from the source or from a reference becomes "&" exactly
    // once: "&amp;lt;" ends as "&lt;", not "<".
    replaceAll(s, u"&amp;", u"&");
    return s;
}
