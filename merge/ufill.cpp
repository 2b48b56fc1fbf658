// Template filler.
#include "ufill.h"

#include "ucss.h"
#include "ufieldmarker.h"
#include "ufile.h"
#include "ustr.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

bool isPageElement(const TqwkXML& xml, const TElement& e) {
    // A page is a div whose class is written exactly "PAGE", with the case as shown.
    return startsWithNoCase(e.elementContent, "<div") && xml.attributeAsWritten(e.id, "class") == "PAGE";
}

bool isPageField(std::string_view name) {
    // "PAGE1__" and "PAGE__" qualify; "PAGE_" is too short.
    return name.size() >= 6 && name.substr(0, 4) == "PAGE" && name.substr(name.size() - 2) == "__";
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void appendHexDecoded(std::string_view hex, std::string& out) {
    // Pairs are read from left to right, and a trailing odd digit is dropped. A pair with a
    // non-hex digit becomes a space: "41" gives 'A', "4G" gives ' '.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        out.push_back(hi < 0 || lo < 0 ? ' ' : char(hi * 16 + lo));
    }
}

}  // namespace

// ---- tufill

void tufill::adopt(std::unique_ptr<TqwkXML> x) {
    qwk = std::move(x);
    // errorState 2 marks a parse failure; status() then lists the parser's messages.
    errorState = qwk->parse() ? 0 : 2;
}

std::unique_ptr<tufill> tufill::create(const std::string& filename) {
    auto f = std::make_unique<tufill>();
    try {
        f->adopt(TqwkXML::loadfromfile(filename));
    } catch (const Exception&) {
        f->qwk.reset();
        // A file that cannot be loaded leaves no document and errorState 1.
        f->errorState = 1;
    }
    // Links are indexed only for a parsed document; fromBytes indexes none.
    if (f->errorState == 0) f->links.index(*f->qwk, filename);
    return f;
}

std::unique_ptr<tufill> tufill::fromBytes(std::string bytes) {
    auto f = std::make_unique<tufill>();
    f->adopt(TqwkXML::loadfromStream(std::move(bytes)));
    return f;
}

std::string tufill::status() const {
    if (errorState == 0) return {};
    if (errorState == 1) return "?File not found";
    TStringList lines;
    qwk->error(lines);
    std::string r;
    // Lines are joined with "\n", without a trailing newline.
    for (const std::string& l : lines) r += (r.empty() ? "" : "\n") + l;
    return r;
}

int tufill::findTAG(std::string_view tag) const {
    // The first element carrying the tag is returned, whatever its element type.
    for (int i = 0; i < qwk->count(); ++i)
        if (qwk->elements[i].tag == tag) return i;
    return -1;
}

// Script and style text holds no elements: an attribute written there is not found.
int tufill::findAttribute(std::string_view attribute, std::string_view value) const {
    std::string name = lowerAscii(attribute);
    int found = -1;
    eachTag(*qwk, [&](int i) {
        // Replaced elements are passed over. Returning true ends eachTag, so the first match in
        // document order wins.
        if (!qwk->elements[size_t(i)].replacement && qwk->attributeAsWritten(i, name) == value) found = i;
        return found >= 0;
    });
    return found;
}

void tufill::replaceElement(int id, std::string s) {
    // Indices below 2 or past the end are ignored.
    if (id < 2 || id >= qwk->count()) return;
    // A replaced open element stands for everything up to its close, since walk jumps to
    // elementNext.
    qwk->elements[id].replacement = std::make_unique<std::string>(std::move(s));
}

void tufill::setTitle(const std::string& s) {
    int t = findTAG("title");
    // The title changes only when the element right after it is text; a title with nothing between
    // its tags stays as it is.
    if (t >= 0 && t + 1 < qwk->count() && qwk->elements[t + 1].elementType == tt_text) replaceElement(t + 1, s);
}

// Only the page rule changes; a template without one stays as it is.
void tufill::setPageSize(std::string_view w, std::string_view h) {
    TDimension dw{1.0, ut_unknown}, dh{1.0, ut_unknown};
    textToDimension(h, dh);
    textToDimension(w, dw);
    // If either dimension cannot be read, nothing changes.
    if (dw.u == ut_unknown || dh.u == ut_unknown) return;
    int s = findTAG("style");
    if (s < 0 || s + 1 >= qwk->count() || qwk->elements[s + 1].elementType != tt_text) return;
    const std::string_view text = qwk->elements[s + 1].elementContent;
    const std::optional<TcssBlock> rule = pageRule(text);
    if (!rule) return;
    // body is the rule's text between its braces.
    const std::string_view body = text.substr(rule->open + 1, rule->close - rule->open - 1);
    const std::string sized = setDeclaration(setDeclaration(body, "height", dimensionToText(dh)), "width", dimensionToText(dw));
    // The text up to and including the opening brace, and from the closing brace on, is kept, so
    // only the declarations change.
    replaceElement(s + 1, std::string(text.substr(0, rule->open + 1)) + sized + std::string(text.substr(rule->close)));
}

// Walks elements from `from`, writing replacements or element bytes. An element's bytes
// run to the next element; a tag always keeps its own ">" (also at the very end).
void tufill::walk(int from, StopAt stop, TMemoryStream& out) const {
    const auto& els = qwk->elements;
    const int n = qwk->count();
    for (int i = from; i >= 0 && i < n; ++i) {
        const TElement& e = els[i];
        bool isBody = e.tag == "body";
        // beforeBodyClose stops at the first unreplaced element tagged body, without writing it.
        if (stop == StopAt::beforeBodyClose && isBody && !e.replacement) return;
        if (e.replacement) {
            out.data += *e.replacement;
            // After writing a replaced open element, i jumps to its close element, and ++i moves
            // past it.
            if (e.elementType == tt_opennode && e.elementNext > i) i = e.elementNext;
        } else if (i + 1 < n) {
            int32_t end = els[i + 1].firstByte;
            // An element's bytes run to the next element's start, but a tag reaches at least past
            // its own '>'. A tag at 10 with its '>' at 20, followed by an element at 18, copies
            // bytes 10 through 20.
            if (e.elementType != tt_text && e.elementType != tt_start) end = std::max(end, e.closeBracket + 1);
            // The last element writes nothing unless it was replaced.
            if (end > e.firstByte) links.copy(qwk->ms, size_t(e.firstByte), size_t(end - e.firstByte), out);
        }
        // afterBodyOpen stops right after writing the first element tagged body.
        if (stop == StopAt::afterBodyOpen && isBody) return;
    }
}

int tufill::firstPage() const {
    for (int i = 0; i < qwk->count(); ++i)
        if (isPageElement(*qwk, qwk->elements[i])) return i;
    return -1;
}

void tufill::savePrologue(TMemoryStream& ms) const {
    ms.clear();
    walk(0, StopAt::afterBodyOpen, ms);
}

// Starts at the first page even when it was replaced, so a replaced first page is written.
void tufill::saveBody(TMemoryStream& ms) const {
    int p = firstPage();
    if (p >= 0) walk(p, StopAt::beforeBodyClose, ms);
}

// The epilogue is fixed text, not taken from the template.
void tufill::saveEpilogue(TMemoryStream& ms) const { ms.data += "</body>\r\n</html>\r\n"; }

void tufill::savetoStream(TMemoryStream& ms) const { walk(0, StopAt::nothing, ms); }

void tufill::savetofile(const std::string& filename) const {
    TMemoryStream ms;
    savetoStream(ms);
    writeStream(filename, ms);
}

void tufill::Reset() {
    for (TElement& e : qwk->elements) e.replacement.reset();
}

// ---- TfillType

void TfillType::addRun(int32_t start, int32_t end, std::string fieldName) {
    // A run whose end lies before its start copies nothing but still carries its field.
    layout.push_back({start, std::max<int32_t>(0, end - start), std::move(fieldName)});
}

// Only field markers and pages are fields; every other element, links included, is copied.
void TfillType::fillIndex() {
    layout.clear();
    const int32_t size = int32_t(ms.size());
    // Where the elements before k end, so that a marker's end never points back into the template.
    auto endBefore = [&](int k) -> int32_t {
        // For text this is its end; for eof or start it is the first byte; for a tag it is one
        // past the '>'.
        const TElement& e = elements[size_t(k - 1)];
        if (e.elementType == tt_text) return e.firstByte + int32_t(e.elementContent.size());
        return e.elementType == tt_eof || e.elementType == tt_start ? e.firstByte : e.closeBracket + 1;
    };
    int32_t a = 0, skipTo = 0;
    eachTag(*this, [&](int i) {
        const TElement& e = elements[size_t(i)];
        // Tags inside a marker are counted as neither pages nor markers.
        if (i < skipTo) return;  // inside a marker
        if (isPageElement(*this, e)) {
            // A page run copies through the div's '>' and then fills the field named after its id:
            // id "PAGE3" gives "PAGE3__", which mailmerge hex-decodes.
            addRun(a, e.closeBracket + 1, std::string(attributeAsWritten(i, "id").value_or("")) + "__");
            a = std::max(a, e.closeBracket + 1);
        } else if (isFieldMarkerTag(*this, e)) {
            // A marker run stops before the marker's '<', so the marker is never copied; only its
            // field's value takes its place.
            addRun(a, e.firstByte, std::string(*attributeAsWritten(i, "data-lmfield")));
            skipTo = markerEnd(*this, i);
            // The next run begins where the marker's last element ends, cut to the stream size;
            // max keeps a from moving back.
            a = std::max(a, std::min(size, endBefore(skipTo)));
        }
    });
    // The last run copies the rest of the stream and fills no field.
    addRun(a, size, {});
}

void TfillType::mailmerge(const TStringList& dictionary, std::string& memstream) const {
    TMemoryStream out;
    // The string is swapped in and out, so its bytes are not copied; the output is appended to
    // what memstream already held.
    out.data.swap(memstream);
    mailmerge(dictionary, out);
    memstream.swap(out.data);
}

void TfillType::mailmerge(const TStringList& dictionary, TMemoryStream& out) const {
    std::unordered_map<std::string, std::string_view> values;
    for (const std::string& line : dictionary) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Keys match without regard to case. emplace keeps the first line of a repeated key, and a
        // line without '=' is skipped.
        values.emplace(lowerAscii(std::string_view(line).substr(0, eq)), std::string_view(line).substr(eq + 1));
    }
    for (const Tfill& f : layout) {
        if (f.length > 0) links.copy(ms, size_t(f.start), size_t(f.length), out);
        if (f.fieldName.empty()) continue;
        auto it = values.find(lowerAscii(f.fieldName));
        // A field with no dictionary entry gets no text, so its marker vanishes from the output.
        if (it == values.end()) continue;
        if (isPageField(f.fieldName)) appendHexDecoded(it->second, out.data);
        else out.data += it->second;
    }
}

namespace {

size_t findNoCase(const std::string& s, std::string_view what, size_t from = 0) {
    // The search ignores ASCII case and starts at from; a from past the end gives npos.
    auto it = std::search(s.begin() + std::ptrdiff_t(std::min(from, s.size())), s.end(), what.begin(), what.end(),
                          [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
    return it == s.end() ? std::string::npos : size_t(it - s.begin());
}

void setDocumentTitle(std::string& doc, std::string_view title) {
    size_t open = findNoCase(doc, "<title");
    size_t text = open == std::string::npos ? open : doc.find('>', open);
    size_t close = text == std::string::npos ? text : findNoCase(doc, "</title", text);
    if (close == std::string::npos) return;  // a template without a title keeps none
    // Everything between the '>' of the first "<title" and the next "</title" is replaced:
    // "<title>Old</title>" becomes "<title>New</title>".
    doc.replace(text + 1, close - text - 1, title);
}

// A meta element at the end of the head; none in a document without one.
void addMeta(std::string& doc, std::string_view name, std::string_view content) {
    size_t head = findNoCase(doc, "</head");
    if (head == std::string::npos) return;
    std::string quoted;
    for (char c : content) quoted += c == '"' ? std::string("&quot;") : std::string(1, c);
    // The meta is inserted just before the first "</head", so it comes last in the head.
    doc.insert(head, "<meta name=\"" + std::string(name) + "\" content=\"" + quoted + "\"/>\n");
}

}  // namespace

void addRecordMark(std::string& doc, long record, uint32_t sequence, long shard, long shards) {
    // Record 4, sequence 2 and shard 1 of 3 give the content "4 2 1/3".
    addMeta(doc, "lmrecord",
            std::to_string(record) + " " + std::to_string(sequence) + " " + std::to_string(shard) + "/" +
                std::to_string(shards));
}

void applyDocumentFields(const TStringList& dictionary, std::string& doc) {
    for (const std::string& line : dictionary) {
        // Every document passes here: only keys of the two lengths are looked at closer.
        size_t eq = line.find('=');
        // "title__" has 7 characters and "pdf__" 5, and keys are lowercased, so "TITLE__" matches
        // too. Each matching line is applied in turn, so a later title__ overrides an earlier one.
        if (eq != 5 && eq != 7) continue;
        std::string key = lowerAscii(std::string_view(line).substr(0, eq));
        std::string_view value = std::string_view(line).substr(eq + 1);
        if (key == "title__") setDocumentTitle(doc, value);
        // An empty pdf__ value adds no meta.
        if (key == "pdf__" && !value.empty()) addMeta(doc, "lmpdf", value);
    }
}

// Replaced whole or not at all: a full disk leaves the old file as it was.
void writeFileBytes(const std::string& filename, std::string_view bytes) {
    TAtomicFile f(filename);
    if (!f.ok()) throw EFCreateError("Cannot create file \"" + filename + "\". " + f.error());
    if (!f.write(bytes) || !f.commit()) throw EFCreateError("Cannot write file \"" + filename + "\". " + f.error());
}

void writeStream(const std::string& filename, const TMemoryStream& ms) {
    // With no URLs recorded, the bytes are written as they are.
    if (ms.urls.empty()) return writeFileBytes(filename, ms.data);
    const std::string folder = realFolderOf(filename);
    // A folder that does not exist fails the write; until then the URLs stay absolute.
    writeFileBytes(filename, rebasedBytes(ms, folder));
}
