// The reader's shared state and its local routines, split over a few files.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "qwerror.h"
#include "u4defs.h"
#include "ureader.h"
#include "utextlayout.h"
#include "uxml.h"

class Table;

struct TrunFont {
    std::string face;
    TfontFeatures features;
    int pointSize = 0;
    TColor colour = 0;
};

class Treader {
public:
    Treader(TDocument& doc, TqwkXML& x, std::string fileName, const TreadOptions& options);
    int read();

    TDocument& doc;
    TqwkXML& xml;
    const TreadOptions& options;
    TcolumnLayout scratch;  // reused for every column read
    int inlineDepth = 0;
    static constexpr int maxInlineDepth = 64;
    const std::string fileName, folder;
    TCStyle s;  // style of the last column-like element
    bool hasS = false;
    int32_t k = 0;  // page index
    // Reference points by grip position (left, top): the first in divs order.
    std::unordered_map<uint64_t, int32_t> points;
    // Inline pictures by their base64 text: a logo repeated on every page is decoded once
    // (QImage shares the pixels).
    std::unordered_map<std::string, QImage> inlinePictures;

    // Element checks: message, " at ", locus and a quotation of the element.
    [[noreturn]] void fail(const std::string& message, int element) const;
    std::string located(const std::string& message, int element) const;
    void unreadable(const std::string& why, int element);
    // Whether the picture file at path may be read (confinePictures keeps reading to the folder).
    bool mayRead(const std::string& path) const;
    // Runs work; a failure that does not say where (the metrics', the layout's) is placed at element.
    template <class F>
    void placed(int element, F&& work) {
        try {
            work();
        } catch (const Exception& e) {
            if (std::string_view(e.what()).find("Line: ") != std::string_view::npos) throw;
            fail(e.what(), element);
        }
    }
    const TElement& el(int id) const { return xml.elements[size_t(id)]; }
    std::string attribute(int id, std::string_view name) const;
    bool hasAttribute(int id, std::string_view name) const;
    std::string className(int id) const { return attribute(id, "class"); }
    const TCStyle& styleOf(int id) const;
    // Raw bytes between an open tag and its closing tag.
    std::string_view inner(int id) const;

    // ureader.cpp
    void frame(const TelementCollection& top);
    void readOverlays(const TelementCollection& body);
    void readPages(const TelementCollection& body);
    void pageSize(std::string_view styleText);
    void pageNode(const TelementCollection& page, int i);
    void createColumn(const TCStyle& st, int element, int32_t topPx, int32_t leftPx);
    void keepPaperLeft(TDIV& d, const TDimension& left) const;
    void columnContent(int element);
    void columnEnd();
    TDIV* focusedTextColumn() const;
    void settle(int32_t divIndex);

    // ureader_content.cpp
    struct Tblock {
        size_t before;  // letters before the block
        bool openLine;  // they end in the middle of a line
    };
    Tblock beginBlock(tFillMode mode);
    void endBlock(const Tblock& b);
    static const TrunFont& plainFont();
    static constexpr int spanPhrase = 100;
    // The feature of a phrase element (b, strong, i, em, u), spanPhrase for a span, -1 for others.
    static int phraseFeature(std::string_view tag);
    TrunFont phraseFont(int i, const TrunFont& outer) const;
    bool isInline(int i) const;
    void inlineNode(int i, const TrunFont& font, int tag);
    // Content the model cannot keep: the first such element is named in doc.notKept.
    void notKept(int element);
    void paragraph(int element);
    void run(int element);
    void inlineNodes(int element, const TrunFont& font, int tag);
    void text(std::u16string_view chars, const TrunFont& font, int tag, bool inAnchor);
    void anchorNode(int element, const TrunFont& font);
    void rule(int element, const TrunFont& font, int tag);
    void lineBreak(const TrunFont& font, int tag);

    // ureader_pictures.cpp
    void picture(int element);

    // ureader_graphics.cpp
    void svgBlock(int element);
    void caption(int id);
    void group(int id);
    int32_t pointAt(const TDimension& x, const TDimension& y);

    // ureader_tables.cpp
    void classTable(int element);
    void tableElement(int element);
};

// The key of a grip position in Treader::points.
uint64_t gripKey(int32_t left, int32_t top);
// Paddings and borders of a column from a style.
void takeBox(TDIV& d, const TCStyle& st);
