// Paragraphs, text runs, anchors, rules and line breaks of a text column.
#include <algorithm>
#include <cmath>

#include "ureader_impl.h"
#include "ustr.h"
#include "utextlayout.h"

namespace {

constexpr double maxRulePixels = 960;  // ten inches

bool hasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool isBlank(std::string_view s) {
    for (char c : s)
        if ((unsigned char)c > ' ') return false;
    return true;
}

// The first byte after an element, its subtree included.
size_t endOf(const TqwkXML& xml, int id) {
    const TElement& e = xml.elements[size_t(id)];
    if (e.elementType == tt_text) return size_t(e.firstByte) + e.elementContent.size();
    if (e.elementType == tt_opennode && e.elementNext > id) return size_t(xml.elements[size_t(e.elementNext)].closeBracket) + 1;
    return size_t(e.closeBracket) + 1;
}

// Whether letters from..to-1 begin (step 1) or end (step -1) with something
// other than a line break, the zero-width marks that <br/> leaves aside.
bool openAt(const std::vector<Tletter>& L, size_t from, size_t to, int step) {
    for (size_t n = from < to ? to - from : 0, k = step > 0 ? from : to - 1; n-- > 0; k += size_t(step))
        if (L[k].letter != zeroWidthSpace) return !L[k].isLineBreak();
    return false;
}

// Whole points; absurd sizes become 0, which the metrics refuse.
int pointsOf(const TDimension& size) {
    const double points = std::nearbyint(convertDimension(size, ut_pt));
    return points > 1000 || points < -1000 || !(points == points) ? 0 : int(points);
}

// Whether a style attribute has a declaration of that name.
bool declares(std::string_view style, std::string_view name) {
    for (size_t from = 0; from < style.size();) {
        size_t semi = style.find(';', from);
        if (semi == std::string_view::npos) semi = style.size();
        const std::string_view decl = style.substr(from, semi - from);
        if (lowerAscii(trimView(decl.substr(0, decl.find(':')))) == name) return true;
        from = semi + 1;
    }
    return false;
}

}  // namespace

Treader::Tblock Treader::beginBlock(tFillMode mode) {
    TDIV& d = *focusedTextColumn();
    d.fillMode = mode;
    return {d.content.size(), openAt(d.content, 0, d.content.size(), -1)};
}

// Paragraphs are blocks: a browser starts each on a line of its own. The
// writer puts a break at the end of one paragraph or the start of the next;
// a hand-made file may have neither. The break added then ends the paragraph
// before, in its mode and font, where the writer puts it: at the start of the
// next one it would be written as a <br/> there, which shows an empty line.
void Treader::endBlock(const Tblock& b) {
    TDIV& d = doc.divs[size_t(doc.focusedDiv)];
    if (!b.openLine || !openAt(d.content, b.before, d.content.size(), 1)) return;
    const Tletter last = d.content[b.before - 1];
    d.divCursor.insPos = int32_t(b.before);
    addLetter(doc, lmInsert, doc.focusedDiv, 13, last.face, last.features, last.pointSize, last.fontcolor, 0);
    doc.divs[size_t(doc.focusedDiv)].content[b.before].justification = last.justification;
}

// Text outside runs has the font a browser gives it.
const TrunFont& Treader::plainFont() {
    static const TrunFont plain{"Times New Roman", {}, 12, 0};
    return plain;
}

void Treader::paragraph(int element) {
    const TCStyle& st = styleOf(element);
    if (!st.hasStyles) fail("Paragraph style not specified", element);
    if (st.textAlign == taUnknown) fail("Paragraph style alignment not specified", element);
    const Tblock block = beginBlock(st.textAlign == taLeft     ? fmLJ
                                    : st.textAlign == taCentre  ? fmCJ
                                    : st.textAlign == taJustify ? fmFill
                                                                : fmRJ);
    const TElement& open = el(element);
    for (int i = element + 1; i < open.elementNext; i = xml.nextSibling(i)) {
        const TElement& e = el(i);
        if ((e.elementType == tt_opennode || e.elementType == tt_emptynode) && className(i) == "text")
            run(i);
        else
            inlineNode(i, plainFont(), 0);
    }
    endBlock(block);
}

void Treader::run(int element) {
    const TCStyle& st = styleOf(element);
    if (!st.hasStyles) fail("TEXT style not specified", element);
    TrunFont font;
    font.face = st.fontName;
    font.features = st.fontStyle;
    font.pointSize = pointsOf(st.fontSize);
    font.colour = st.color;
    placed(element, [&] { inlineNodes(element, font, 0); });
}

// The direct children of an element in order. White space between two tags is
// no text node for the tokenizer, but a run written with only spaces needs it:
// such a gap is read as text when it holds no line end (indentation does).
void Treader::inlineNodes(int element, const TrunFont& font, int tag) {
    const TElement& open = el(element);
    if (open.elementType != tt_opennode || open.elementNext <= element) return;
    // Deeper than any written document nests, the texts are read in order without recursion.
    if (inlineDepth >= maxInlineDepth) {
        for (int i = element + 1; i < open.elementNext; ++i)
            if (el(i).elementType == tt_text) text(decodeContent(el(i).elementContent), font, tag, tag != 0);
        return;
    }
    struct Tdeeper {
        int& depth;
        explicit Tdeeper(int& d) : depth(++d) {}
        ~Tdeeper() { --depth; }
    } deeper(inlineDepth);
    auto gap = [&](size_t from, size_t to) {
        if (to <= from) return;
        const std::string_view g = std::string_view(xml.ms).substr(from, to - from);
        if (isBlank(g) && !hasLineEnd(g)) text(decodeContent(g), font, tag, tag != 0);
    };
    size_t pos = size_t(open.closeBracket) + 1;
    for (int i = element + 1; i < open.elementNext; i = xml.nextSibling(i)) {
        const TElement& e = el(i);
        gap(pos, size_t(e.firstByte));
        pos = endOf(xml, i);
        inlineNode(i, font, tag);
    }
    gap(pos, size_t(el(open.elementNext).firstByte));
}

bool Treader::isInline(int i) const {
    const TElement& e = el(i);
    if (e.elementType == tt_text) return true;
    if (e.elementType == tt_emptynode) return startsWith(e.elementContent, "<hr") || e.elementContent == "<br/>";
    return e.elementType == tt_opennode && (e.tag == "a" || phraseFeature(e.tag) >= 0);
}

int Treader::phraseFeature(std::string_view tag) {
    if (tag == "b" || tag == "strong") return ffBold;
    if (tag == "i" || tag == "em") return ffItalic;
    if (tag == "u") return ffUnderline;
    return tag == "span" ? spanPhrase : -1;
}

// A nested span's own font declarations, or the feature of b, strong, i, em and u.
TrunFont Treader::phraseFont(int i, const TrunFont& outer) const {
    TrunFont f = outer;
    const int feature = phraseFeature(el(i).tag);
    if (feature != spanPhrase) {
        f.features.include(TfontFeature(feature));
        return f;
    }
    const TCStyle& st = styleOf(i);
    if (!st.hasStyles) return f;
    if (!st.fontName.empty()) {  // a font shorthand names its family
        f.face = st.fontName;
        if (st.fontSize.u != ut_unknown) f.pointSize = pointsOf(st.fontSize);
        f.features.bits |= st.fontStyle.bits;
    }
    if (declares(attribute(i, "style"), "color")) f.colour = st.color;
    return f;
}

// One node inside a run (or outside runs, in the plain font).
void Treader::inlineNode(int i, const TrunFont& font, int tag) {
    const TElement& e = el(i);
    if (e.elementType == tt_text) {
        text(decodeContent(e.elementContent), font, tag, tag != 0);
    } else if (e.elementType == tt_opennode && e.tag == "a") {
        // An anchor inside an anchor: its text belongs to the outer one.
        if (tag == 0)
            anchorNode(i, font);
        else
            inlineNodes(i, font, tag);
    } else if (e.elementType == tt_emptynode && startsWith(e.elementContent, "<hr")) {
        rule(i, font, tag);
    } else if (e.elementType == tt_emptynode && e.elementContent == "<br/>") {
        lineBreak(font, tag);
        addLetter(doc, lmInsert, doc.focusedDiv, zeroWidthSpace, font.face, font.features, font.pointSize, font.colour, tag);
    } else if (e.elementType == tt_opennode && phraseFeature(e.tag) >= 0) {
        inlineNodes(i, phraseFont(i, font), tag);
    } else if (e.elementType == tt_opennode || e.elementType == tt_emptynode) {
        notKept(i);
    }
}

void Treader::text(std::u16string_view chars, const TrunFont& font, int tag, bool inAnchor) {
    for (char16_t c : chars) {
        if (c == u'\n') continue;
        if (c == u'\r') {
            if (inAnchor) lineBreak(font, tag);
            continue;
        }
        addLetter(doc, lmAppend, doc.focusedDiv, c, font.face, font.features, font.pointSize, font.colour, tag);
    }
}

// One mark-up tag per anchor; its text, line breaks and rules carry the tag.
void Treader::anchorNode(int element, const TrunFont& font) {
    TattributeCollection attrs(xml, element);
    std::string list;
    for (int a = 0; a < attrs.count(); ++a) {
        std::string name = attrs.name(a);
        if (startsWith(name, "data-")) name.erase(0, 5);
        list += name + "=" + attrs.value(a) + "\n";
    }
    doc.tagTexts.push_back(std::move(list));
    inlineNodes(element, font, int(doc.tagTexts.size()));
}

void Treader::lineBreak(const TrunFont& font, int tag) {
    TDIV& d = doc.divs[size_t(doc.focusedDiv)];
    d.divCursor.insPos = int32_t(d.content.size());
    addLetter(doc, lmInsert, doc.focusedDiv, 13, font.face, font.features, font.pointSize, font.colour, tag);
}

void Treader::rule(int element, const TrunFont& font, int tag) {
    const TCStyle& st = styleOf(element);
    TColor colour = 0;
    double thickness = 2;
    if (st.hasStyles) {
        colour = st.background_color;
        thickness = convertDimension(st.height, ut_px);
        if (thickness == 0 || !std::isfinite(thickness)) thickness = 2;
        thickness = std::clamp(thickness, -maxRulePixels, maxRulePixels);
    }
    lineBreak(font, tag);
    TDIV& d = doc.divs[size_t(doc.focusedDiv)];
    d.divCursor.insPos = int32_t(d.content.size());
    TfontFeatures hr;
    hr.include(ffHR);
    addLetter(doc, lmInsert, doc.focusedDiv, ruleLetter, font.face, hr, font.pointSize, font.colour, tag);
    Tletter& l = doc.divs[size_t(doc.focusedDiv)].content[size_t(d.divCursor.insPos)];
    l.height = l.descent = thickness * 100;
    l.fontcolor = colour;
    lineBreak(font, tag);
}
