// Tokenizer and nesting check.
#include "uxml.h"
#include "ustr.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace {

bool isBlankByte(unsigned char c) { return c <= ' '; }
bool isNameByte(unsigned char c) {
    // Name bytes are ASCII letters, digits, '-', ':' and '_'; no byte of 0x80 or above is one.
    return c == '-' || c == ':' || c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}
char lowerByte(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// The tokens of the bytes in order: text(start, run) for each text run that is not blank,
// tag(lt, gt) for each finished tag. Returns the end entry's position.
template <class Text, class Tag>
size_t walkTokens(std::string_view ms, Text&& text, Tag&& tag) {
    const char* b = ms.data();
    const size_t size = ms.size();
    size_t i = 0;
    size_t close = 0;  // the previous tag's ">"
    for (;;) {
        // Jump to the next "<" that the walk would test; the last byte is never tested
        // (except in a one-byte input, where it is also the first).
        size_t lastTested = size >= 2 ? size - 2 : 0;
        // The search stops at the next-to-last byte, since a '<' on the last byte cannot begin a
        // finished tag; when no '<' is found, i lands where the walk ends.
        if (size > 0 && i <= lastTested) {
            const void* lt = memchr(b + i, '<', lastTested - i + 1);
            i = lt ? size_t(static_cast<const char*>(lt) - b) : lastTested;
        }
        if (i < size && b[i] == '<') {
            // Text run between the previous tag and this one; a BOM before the first tag is dropped.
            if (i != 3 && i >= close + 2) {
                // A run is reported only when some byte lies between the previous '>' and this '<'
                // and one of those bytes is above space. The whole run goes to text, blank ends
                // included. Text is reported only when a '<' follows it, so bytes after the last
                // '<' never form a run.
                std::string_view run(b + close + 1, i - 1 - close);
                for (unsigned char c : run)
                    if (!isBlankByte(c)) {
                        text(close + 1, run);
                        break;
                    }
            }
            // The tag runs to the first ">", or for comments and CDATA to the first
            // ">" that completes "-->" or "]]>".
            std::string_view rest(b + i, size - i);
            std::string_view closer = startsWith(rest, "<!--") ? "-->" : startsWith(rest, "<![CDATA[") ? "]]>" : ">";
            size_t gt = std::string_view::npos;
            // The search starts past the opener, and each '>' that does not complete the closer is
            // passed: in "<!-- a > b -->" the '>' at 7 is skipped.
            size_t from = closer.size() == 1 ? 0 : (closer == "-->" ? 4 : 9);
            for (;;) {
                size_t at = rest.find('>', from);
                if (at == std::string_view::npos) break;
                if (closer.size() == 1 || endsWith(rest.substr(0, at + 1), closer)) { gt = at; break; }
                from = at + 1;
            }
            if (gt == std::string_view::npos) {
                // Nothing after an unclosed '<' becomes a token, text included.
                i = size;  // unfinished tag: no entry
            } else {
                tag(i, i + gt);
                close = i + gt;
                // A '<' inside the tag, as in "<a <b>", stays part of it; the ++i below moves past
                // the '>'.
                i += gt;
            }
        }
        // With two or more bytes the walk returns the byte count after an unclosed '<', the last
        // index when a tag ends on the last byte, and the next-to-last index otherwise.
        if (i + 1 >= size - 1 || size < 2) return i;
        ++i;
    }
}

// Calls f with each byte of the attribute's name in lower case while f says go on.
template <class F>
bool eachNameByte(std::string_view ms, const TAttribute& a, F&& f) {
    for (size_t p = size_t(a.nameStart); p < size_t(a.nameEnd); ++p) {
        char c = ms[p];
        // A quoted run inside the span is skipped to its closing quote; with none, the rest of the
        // name is dropped. Other bytes that are not name bytes, such as '/', are passed without a
        // call.
        if (c == '"' || c == '\'') {
            p = ms.find(c, p + 1);  // closed before the name went on
            if (p == std::string_view::npos) break;
        } else if (isNameByte(c) && !f(lowerByte(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = lowerByte(c);
    return r;
}

bool isTagName(std::string_view name) {
    if (name.empty()) return false;
    unsigned char c = name[0];
    // The first byte must be a letter or '_', and later bytes may also be digits, '-' or ':', so
    // "h1" passes while "1h" and an empty name fail.
    if (!(c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))) return false;
    for (size_t i = 1; i < name.size(); ++i)
        if (!isNameByte(name[i])) return false;
    return true;
}

std::unique_ptr<TqwkXML> TqwkXML::loadfromfile(const std::string& fn) {
    struct stat st;
    // Any stat failure is reported as a missing file; a folder is rejected by its stat mode even
    // when the stream opened.
    if (stat(fn.c_str(), &st) != 0) throw Exception("File does not exist - " + fn);
    std::ifstream in(fn, std::ios::binary);
    if (!in || S_ISDIR(st.st_mode)) throw Exception("Cannot open file \"" + fn + "\"");
    // Block reads into a buffer sized from stat; a file that grows meanwhile (or a
    // pipe reporting 0) is read on to its end.
    std::string bytes;
    bytes.resize(S_ISREG(st.st_mode) ? size_t(st.st_size) : 0);
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // A full buffer whose next byte is end of file means the file is read; otherwise the
            // buffer grows to 64 KiB or doubles. Example: a file of 100 bytes fills a 100-byte
            // buffer, then peek sees the end. If the file has grown to 150 bytes, the buffer
            // becomes 65536, the read takes 50 bytes and hits the end.
            if (got > 0 && in.peek() == std::char_traits<char>::eof()) break;
            bytes.resize(got < 65536 ? 65536 : got * 2);
        }
        in.read(bytes.data() + got, std::streamsize(bytes.size() - got));
        got += size_t(in.gcount());
        if (!in) break;
    }
    bytes.resize(got);
    return std::make_unique<TqwkXML>(std::move(bytes));
}

std::unique_ptr<TqwkXML> TqwkXML::loadfromStream(std::string st) {
    return std::make_unique<TqwkXML>(std::move(st));
}

TqwkXML::TqwkXML(std::string bytes) : ms(std::move(bytes)) {
    if (ms.size() > size_t(INT32_MAX)) throw Exception("Document too large");
    tokenize();
}

const TElement& TqwkXML::element(int n) const {
    if (n < 0 || n >= count()) throw ERangeError("Element index out of range");
    return elements[n];
}

void TqwkXML::tokenize() {
    fparsed = false;
    // A first walk counts the entries, so that the list is made once at its size: the
    // records are most of the memory while a page document is read. Attribute names are
    // counted by their "=" (an estimate).
    const char* b = ms.data();
    // Two entries more than the walk finds: the start entry and the end entry. The second walk
    // sees the same bytes and yields exactly this count, so elements never reallocates while it is
    // filled.
    size_t entries = 2, names = 0;
    walkTokens(
        ms, [&](size_t, std::string_view) { ++entries; },
        [&](size_t lt, size_t gt) {
            ++entries;
            if (b[lt + 1] != '/' && b[lt + 1] != '!') names += size_t(std::count(b + lt, b + gt, '='));
        });
    elements.reserve(entries);
    attributeStore.reserve(names);

    TElement start;
    start.elementType = tt_start;
    elements.push_back(std::move(start));

    size_t end = walkTokens(
        ms,
        [&](size_t first, std::string_view run) {
            TElement t;
            t.elementType = tt_text;
            t.elementContent = run;
            t.firstByte = int32_t(first);
            t.id = int32_t(elements.size());
            elements.push_back(std::move(t));
        },
        [&](size_t lt, size_t gt) { addTag(lt, gt); });

    TElement eof;
    eof.elementType = tt_eof;
    eof.firstByte = int32_t(end);
    eof.id = int32_t(elements.size());
    elements.push_back(std::move(eof));
}

void TqwkXML::addTag(size_t lt, size_t gt) {
    std::string_view text(ms.data() + lt, gt - lt + 1);
    TElement e;
    e.closeBracket = int32_t(gt);
    e.firstByte = int32_t(lt);
    e.elementContent = text;
    e.id = int32_t(elements.size());
    // The tests run in this order and are case-sensitive, so any tag starting "<meta" is tt_meta
    // and is never scanned for attributes. Doctype and "<?" tags are caught before the "/>" test,
    // and "</a/>" counts as empty.
    if (startsWith(text, "<meta")) e.elementType = tt_meta;
    else if (startsWith(text, "<![CDATA[")) e.elementType = tt_cdata;
    else if (startsWith(text, "<!--")) e.elementType = tt_comment;
    else if (startsWith(text, "<!doctype") || startsWith(text, "<!DOCTYPE") || startsWith(text, "<?")) e.elementType = tt_doctype;
    else if (endsWith(text, "/>")) e.elementType = tt_emptynode;
    else if (startsWith(text, "</")) e.elementType = tt_closenode;
    else e.elementType = tt_opennode;

    if (e.elementType != tt_comment) {
        // The name skips a leading '<', '/', '!', '-' and spaces and ends at a space, '/' or '>':
        // "</Div>" gives "Div", stored as "div".
        size_t s = 0;
        while (s < text.size() && (text[s] == ' ' || text[s] == '!' || text[s] == '-' || text[s] == '/' || text[s] == '<')) ++s;
        size_t n = s;
        while (n < text.size() && text[n] != ' ' && text[n] != '/' && text[n] != '>') ++n;
        e.tag = tagName(text.substr(s, n - s));
    }
    elements.push_back(std::move(e));

    TElement& added = elements.back();
    if (added.elementType == tt_opennode || added.elementType == tt_emptynode) {
        size_t first = attributeStore.size();
        added.attributesOk = scanAttributes(added.id, attributeStore);
        // A failing scan marks the tag in flocus, which parse() later resets to 0.
        if (!added.attributesOk) flocus = added.id;
        // firstAttribute and attributeCount are set before the collection is made over this
        // element, and the style is looked up through that collection.
        added.firstAttribute = int32_t(first);
        added.attributeCount = int32_t(attributeStore.size() - first);
        TattributeCollection attrs(*this, added.id);
        added.elementStyle = styleOf(attrs);
    }
}

// Most documents write their tags in lower case: those are views into the bytes.
std::string_view TqwkXML::tagName(std::string_view written) {
    // A name with a capital is lowered once and kept in tagNames, whose nodes do not move on
    // rehash, so the view stays valid. Lower-case names stay views into ms with no copy.
    for (char c : written)
        if (c >= 'A' && c <= 'Z') return *tagNames.insert(lowerAscii(written)).first;
    return written;
}

// Pages repeat their run styles: equal style texts share one record.
const TCStyle* TqwkXML::styleOf(TattributeCollection& attrs) {
    // A single zero record is shared by every tag without a style attribute, in every document.
    static const TCStyle zeroStyle;
    int k = attrs.indexOfname("style");
    if (k < 0) return &zeroStyle;
    std::string_view text = attrs.valueView(k);
    // The key is the value's exact bytes, so "color:red" and "color: red" get separate records.
    // The deque keeps the addresses of earlier records as it grows.
    auto [at, added] = styleCache.try_emplace(text, nullptr);
    if (added) at->second = &stylePool.emplace_back(TCStyle::create(attrs));
    return at->second;
}

bool TqwkXML::scanAttributes(int n) {
    // fAttributes holds only the last scan; after a failure it keeps the names read so far.
    fAttributes.clear();
    if (scanAttributes(n, fAttributes)) return true;
    flocus = n;
    return false;
}

bool TqwkXML::scanAttributes(int n, std::vector<TAttribute>& out) const {
    const TElement& e = element(n);
    const size_t base = out.size();
    const char* b = ms.data();
    // The last "<" at or before the ">" (position 0 when there is none).
    const void* open = e.closeBracket > 0 ? memrchr(b, '<', size_t(e.closeBracket) + 1) : nullptr;
    int32_t lt = open ? int32_t(static_cast<const char*>(open) - b) : 0;
    if (b[lt] != '<' || e.closeBracket <= 0) return false;

    int32_t nameStart = -1, nameEnd = 0;  // the name under way, if any
    bool inQuote = false, ok = false, stopped = false;
    char quote = 0;
    int equals = 0;
    // A name is pushed when a blank, '=' or '>' ends it. The tag name is the first name and is
    // erased on success.
    auto addName = [&] {
        if (nameStart >= 0) out.push_back({nameStart, nameEnd, -1});
        nameStart = -1;
    };
    auto names = [&] { return out.size() - base; };
    // Each name must have had its '=' by the time a quote opens: <a href="x"> has two names and
    // one '=', and 2 == 1 + 1. A valueless attribute before a quoted one breaks this count and
    // fails the scan.
    auto namesMatch = [&] { return names() == size_t(equals) + 1; };

    for (int32_t p = lt + 1; p <= e.closeBracket && !stopped; ++p) {
        if (inQuote) {
            // Value bytes are skipped: jump to the closing quote.
            const void* close = memchr(b + p, quote, size_t(e.closeBracket - p) + 1);
            // An unclosed quote ends the loop with inQuote still set, which fails the scan.
            if (!close) break;
            p = int32_t(static_cast<const char*>(close) - b);
            inQuote = false;
            continue;
        }
        char c = b[p];
        if (c == '"' || c == '\'') {
            if (!namesMatch()) break;
            quote = c;
        }
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '=') {
            addName();
            if (c == '=') {
                // An '=' straight after the tag name, as in <a =x>, fails.
                if (names() == 1) break;
                ++equals;
            }
        } else if (quote != 0 && c == quote) {
            if (!namesMatch()) break;
            // The quote's position goes on the name before it; attributeValue later reads up to
            // the matching quote.
            out.back().quote = p;
            inQuote = true;
        } else if (c == '/') {
            // '/' marks the tag as ending. A name byte after it, as in <a/b>, stops the scan with
            // ok cleared, while <br/> passes.
            ok = true;
        } else if (c == '>') {
            ok = true;
            addName();
        } else if (isNameByte(c)) {
            if (nameStart < 0) nameStart = p;
            nameEnd = p + 1;
            if (ok) {
                ok = false;
                stopped = true;
            }
        } else {
            break;
        }
    }
    // On failure the names appended so far stay in out, the tag name included.
    if (inQuote || !ok) return false;
    if (names() > 0) out.erase(out.begin() + ptrdiff_t(base));
    return true;
}

std::string TqwkXML::attributeName(const TAttribute& a) const {
    std::string r;
    r.reserve(size_t(a.nameEnd - a.nameStart));
    eachNameByte(ms, a, [&](char c) {
        r.push_back(c);
        return true;
    });
    return r;
}

bool TqwkXML::attributeNamed(const TAttribute& a, std::string_view lowerName) const {
    const size_t span = size_t(a.nameEnd - a.nameStart);
    // Name bytes never outnumber the span, so a shorter span cannot match. lowerName must already
    // be lower case: "STYLE" matches "style", but nothing matches "Style".
    if (span < lowerName.size()) return false;
    if (span == lowerName.size()) {
        // No room for skipped bytes: a match is all name bytes.
        for (size_t k = 0; k < span; ++k) {
            char c = ms[size_t(a.nameStart) + k];
            if (!isNameByte(c) || lowerByte(c) != lowerName[k]) return false;
        }
        return true;
    }
    size_t k = 0;
    // When the span holds skipped bytes, the name bytes are compared one by one and must use up
    // lowerName exactly.
    return eachNameByte(ms, a, [&](char c) { return k < lowerName.size() && lowerName[k++] == c; }) &&
           k == lowerName.size();
}

std::string_view TqwkXML::attributeValue(const TAttribute& a) const {
    if (a.quote < 0) return {};
    std::string_view bytes = ms;
    // The value runs to the next copy of the same quote byte, or to the end of the document, and
    // is not decoded.
    size_t end = bytes.find(bytes[size_t(a.quote)], size_t(a.quote) + 1);
    if (end == std::string_view::npos) end = bytes.size();
    return bytes.substr(size_t(a.quote) + 1, end - size_t(a.quote) - 1);
}

std::optional<TStringList> TqwkXML::attributeList(int n) const {
    const TElement& e = element(n);
    if (e.elementType != tt_opennode && e.elementType != tt_emptynode) return std::nullopt;
    TStringList r;
    r.reserve(size_t(e.attributeCount));
    for (int32_t k = 0; k < e.attributeCount; ++k) {
        const TAttribute& a = attributeStore[size_t(e.firstAttribute + k)];
        std::string line = attributeName(a);
        std::string_view v = attributeValue(a);
        line.reserve(line.size() + 1 + v.size());
        line.append(1, '=').append(v);
        r.push_back(std::move(line));
    }
    return r;
}

std::optional<std::string_view> TqwkXML::attributeAsWritten(int n, std::string_view lowerName) const {
    const TElement& e = element(n);
    if (e.elementType != tt_opennode && e.elementType != tt_emptynode) return std::nullopt;
    for (int32_t k = 0; k < e.attributeCount; ++k) {
        const TAttribute& a = attributeStore[size_t(e.firstAttribute + k)];
        // The first match in tag order wins. An attribute present without a value gives an empty
        // view, not nullopt.
        if (attributeNamed(a, lowerName)) return attributeValue(a);
    }
    return std::nullopt;
}

int32_t TqwkXML::matchElement(int32_t start) {
    // Iterative form of the recursive match: a stack of open tags under way.
    std::vector<int32_t> open;
    auto enter = [&](int32_t s) -> bool {
        flocusOrigin = s;
        if (!isTagName(elements[s].tag)) return false;
        if (flocus == 0) flocus = s;
        open.push_back(s);
        return true;
    };
    if (!enter(start)) return xe_badTagName;
    int32_t i = start + 1;
    for (;;) {
        TElement& e = elements[i];
        int32_t top = open.back();
        switch (e.elementType) {
        case tt_opennode:
            if (!e.attributesOk) {
                flocus = i;
                return xe_badAttributes;
            }
            if (!enter(i)) return xe_badTagName;
            ++i;
            continue;
        case tt_closenode:
            // Tags compare by bytes and both are lower case, so <DIV> closes with </div>. A match
            // links the open tag and its close, which nextSibling relies on.
            if (e.tag == elements[top].tag) {
                elements[top].elementNext = i;
                e.elementPrevious = top;
                flocusOrigin = 0;
                open.pop_back();
                if (open.empty()) return i;
                ++i;
                continue;
            }
            // There is no recovery: the first close that does not match the innermost open tag
            // ends the match, with that open tag as origin.
            flocus = i;
            flocusOrigin = top;
            return xe_unexpectedClosing;
        // The end entry always closes the list, so the walk stops here at the latest.
        case tt_eof:
            return xe_unexpectedEOF;
        default:
            ++i;
            continue;
        }
    }
}

bool TqwkXML::parse() {
    fparsed = false;
    flocus = 0;
    int depth = 0;
    // An open tag matched inside an enclosing match gives the same result again; skip the rework.
    std::vector<uint8_t> matched(elements.size(), 0);
    for (int32_t i = 0; i < count() && elements[i].elementType != tt_eof; ++i) {
        TElement& e = elements[i];
        if (e.elementType == tt_closenode) {
            // depth counts open tags minus closing ones in document order, so "</a><a></a>" fails
            // at its first entry with xe_noOpenElement.
            if (--depth < 0) {
                fclosingElement = xe_noOpenElement;
                flocus = i;
                break;
            }
        } else if (e.elementType == tt_opennode) {
            // Example: for <a>, <b>, </b>, </a> at entries 1 to 4, matching entry 1 marks entries
            // 1 and 2, and entry 2 takes its close, entry 3, from elementNext.
            if (matched[i]) {
                fclosingElement = e.elementNext;
                flocusOrigin = 0;
            } else {
                fclosingElement = matchElement(i);
                if (fclosingElement < 0) break;
                for (int32_t k = i; k <= fclosingElement; ++k)
                    if (elements[k].elementType == tt_opennode) matched[k] = 1;
            }
            ++depth;
        } else if (e.elementType == tt_emptynode) {
            // Empty tags have their attributes checked here, because matchElement passes over
            // them.
            if (!e.attributesOk) {
                fclosingElement = xe_badAttributes;
                flocus = i;
                break;
            }
        }
    }
    // The result is whatever fclosingElement holds after the loop. Each error branch leaves a
    // negative code there; with no open tag it keeps its earlier value.
    if (fclosingElement < 0) return false;
    fparsed = true;
    return true;
}

std::string TqwkXML::locusAsText(int n) const {
    // The place is the element's '>'; entries without one, such as text, report byte 0.
    size_t c = size_t(element(n).closeBracket);
    size_t p = c;
    while (p > 0 && ms[p] != '\n') --p;
    // The column is the distance from the preceding newline, plus one. The line is one more than
    // the newlines from there back to byte 1.
    size_t s = c - p;
    size_t f = 0;
    for (size_t k = p; k >= 1; --k)
        if (ms[k] == '\n') ++f;
    return "Line: " + std::to_string(f + 1) + " Column: " + std::to_string(s + 1);
}

std::string TqwkXML::locusContent(int n) const {
    std::string q(1, '"');
    return q.append(element(n).elementContent.substr(0, 254)).append(1, '"');
}

void TqwkXML::error(TStringList& narrative) {
    // A bad name on an outermost tag leaves flocus unset; the tag itself is the place.
    if (flocus == 0 && fclosingElement == xe_badTagName) flocus = flocusOrigin;
    if (flocus == 0) return;
    // These two codes have no open tag to show, so only the AT lines are added.
    if (fclosingElement == xe_noOpenElement || fclosingElement == xe_badAttributes) flocusOrigin = 0;
    // For a bad name the place is the tag itself, which enter left in flocusOrigin, rather than
    // the first tag that flocus may hold.
    if (fclosingElement == xe_badTagName) {
        flocus = flocusOrigin;
        flocusOrigin = 0;
    }
    switch (fclosingElement) {
    case xe_unexpectedEOF: narrative.push_back("?Unexpected EOF"); break;
    case xe_unexpectedClosing: narrative.push_back("?Unexpected closing element"); break;
    case xe_badTagName: narrative.push_back("?Bad tag name"); break;
    case xe_badAttributes: narrative.push_back("?Attributes are badly formed"); break;
    case xe_noOpenElement: narrative.push_back("?Closing element has no open element"); break;
    default: narrative.push_back("?Unknown error"); break;
    }
    auto quoted = [&](int k) {
        std::string q(1, '"');
        return q.append(element(k).elementContent.substr(0, 255)).append(1, '"');
    };
    // The lines added are the message, "AT" with line and column, and the element quoted to at
    // most 255 bytes.
    narrative.push_back("AT " + locusAsText(flocus));
    narrative.push_back(quoted(flocus));
    // flocusOrigin is set for a wrong closing tag, holding its innermost open tag, and for EOF
    // when the last step entered a tag.
    if (flocusOrigin != 0) {
        narrative.push_back("START " + locusAsText(flocusOrigin));
        narrative.push_back(quoted(flocusOrigin));
    }
}
