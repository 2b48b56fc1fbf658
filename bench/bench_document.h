// The generated 200-page document of the benchmarks (about 2 MB: 40,000 letters in
// three faces and the four fill modes, an inline picture and four graphics a page).
#pragma once

#include <QBuffer>
#include <QImage>
#include <random>
#include <string>

#include "UHTMLout.h"
#include "u4defs.h"
#include "utextlayout.h"

namespace benchdoc {

// Each page gets two text columns (k = 1 and k = 3) of 100 letters, so 200 pages carry 200 × 2 ×
// 100 = 40,000 letters.
inline constexpr int pageCount = 200, lettersPerColumn = 100;
inline const std::u16string prose =
    u"Now is the time for all good men to come to the aid of the party. The quick brown fox jumps over "
    u"the lazy dog & sphinx of black quartz judges my vow < pack my box with five dozen liquor jugs > ";

// A noisy picture compresses badly, so that the data URLs carry most of the bytes.
inline std::string pictureData() {
    // A fixed seed of 1 makes the picture, and so the whole document, the same bytes on every run;
    // the 0xFFFFFF mask keeps only the three colour channels of each random value.
    QImage img(48, 40, QImage::Format_RGB32);
    std::mt19937 rng(1);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, rng() & 0xFFFFFF);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png.toBase64().toStdString();
}

inline void textColumn(TDocument& doc, int page, int k, int& letter) {
    // The column's top follows its page: page 3 with k = 1 starts at 2 × pageStride + 86.
    const int d = doc.newColumn(72, (page - 1) * doc.pageStride() + 96 * k - 10);
    TDIV& div = doc.divs[size_t(d)];
    div.width = {3.5, ut_inch};
    const tFillMode modes[] = {fmFill, fmLJ, fmRJ, fmCJ};
    // (page + k) % 4 gives page 1 fmRJ (k = 1) and fmFill (k = 3), and page 2 fmCJ and fmLJ, so
    // every fill mode recurs every two pages.
    div.fillMode = modes[(page + k) % 4];
    for (int i = 0; i < lettersPerColumn; ++i, ++letter) {
        // Letter 60 of each column is a carriage return instead of prose.
        const char16_t c = i == 60 ? u'\r' : prose[size_t(letter) % prose.size()];
        // `letter` runs across columns, so bold comes in runs of 17 letters out of every 51, and
        // the size steps through 10, 11 and 12 pt every 40 letters.
        const bool bold = (letter / 17) % 3 == 0;
        TfontFeatures f;
        if (bold) f.include(ffBold);
        addLetter(doc, lmInsert, d, c, bold ? "Times New Roman" : "Arial", f, 10 + (letter / 40) % 3, bold ? 0x203040 : 0, 0);
        // Keeps the insertion position in step with the letters inserted so far.
        ++div.divCursor.insPos;
    }
    // Each column is laid out and placed once, after all its letters are in.
    TcolumnLayout layout;
    layout.layout(doc, d);
    layout.place();
}

// Page-relative coordinates, shifted by the page's offset in the document and 10 to the right.
inline int pointAt(TDocument& doc, int page, int x, int y) { return doc.makePoint(x + 10, (page - 1) * doc.pageStride() + y); }

inline void graphics(TDocument& doc, int page) {
    const int a = pointAt(doc, page, 72, 700), b = pointAt(doc, page, 700, 700), c = pointAt(doc, page, 300, 900);
    TSVG line;
    line.page = page;
    line.fromPoint = a;
    line.toPoint = b;
    doc.addGraphic(line);
    // Each graphic starts as a copy of the line, so it keeps the page and points, and changes only
    // what makes it another kind.
    TSVG rect = line;
    rect.element = TSOT_RECTANGLE;
    rect.topleft = a;
    rect.bottomRight = c;
    doc.addGraphic(rect);
    TSVG arrow = line;
    arrow.element = TSOT_ARROW;
    arrow.arrowfromPoint = c;
    arrow.arrowtoPoint = b;
    arrow.arrowWidth = {0.1, ut_inch};
    arrow.arrow.emplace(doc.screenDPI());
    doc.addGraphic(arrow);
    TSVG caption = line;
    caption.element = TSOT_TEXT;
    caption.textorigin = c;
    caption.rotation = 15;
    caption.labelText = "Page " + std::to_string(page);
    caption.textFontCSS = TCStyle::createfromString("font:bold 12pt 'Arial';");
    doc.addGraphic(caption);
}

// A document of `pages` such pages, for a file named name (its pictures are inline).
inline std::string makeDocument(const char* name, int pages) {
    TDocument doc;
    doc.newDocument();
    doc.filename = name;
    doc.documentTitle = "Benchmark";
    const std::string png = pictureData();
    // One counter for the whole document, so prose and styling continue from column to column
    // instead of restarting.
    int letter = 0;
    for (int p = 1; p <= pages; ++p) {
        if (p > 1) doc.overlays.emplace_back(p);
        textColumn(doc, p, 1, letter);
        textColumn(doc, p, 3, letter);
        const int d = doc.newColumn(400, (p - 1) * doc.pageStride() + 500);
        // The url carries only a label per page; the data URL itself is in mime, and every page
        // shares the one picture.
        doc.divs[size_t(d)].url = "data:image/png;base64,Picture " + std::to_string(p);
        doc.divs[size_t(d)].mime = "data:image/png;base64," + png;
        doc.divs[size_t(d)].width = {2, ut_inch};
        graphics(doc, p);
    }
    return savetomemory(doc);
}

// The 200-page document's text, made once.
inline const std::string& generatedDocument(const char* name) {
    // Built on the first call only; a later call with another name still gets the text made for
    // the first name.
    static const std::string text = makeDocument(name, pageCount);
    return text;
}

}  // namespace benchdoc

using benchdoc::generatedDocument;
using benchdoc::pageCount;
