// The page painter: draws pages (background, overlay picture, guides, grid,
// page numbers, shadow) and every column and graphic in z-order onto any
// QPainter. The window, --render, PDF output and the viewer all draw through
// here; the window adds only its handles, caret and rubber band on top.
#pragma once

#include "urenderlimits.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <string>
#include <vector>

#include "u4defs.h"
#include "utextlayout.h"

// A document colour (0x00BBGGRR) as Qt's.
inline QColor qcolor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// One text layout per column of a shown document, owned by whoever shows it.
class TcolumnLayouts {
public:
    // The layout of column i, made when missing; the tables may be stale.
    TcolumnLayout& at(TDocument& doc, int i);
    // Lays out, justifies and renders column i when its work image is stale.
    void refresh(TDocument& doc, int i);
    // Lays out and justifies column i when stale, without rendering its work
    // image: for text drawn as text.
    void refreshLayout(TDocument& doc, int i);
    // The size of column i's work image, or of the one render would make.
    QSize workSize(TDocument& doc, int i);
    // Lays out, justifies and renders column i now (after an edit).
    void relayout(TDocument& doc, int i);
    // Height in pixels of column i's work image; lays out but does not render
    // a column that was not rendered yet.
    int32_t workHeight(TDocument& doc, int i);
    // Column i's work image with its white transparent (kept until the image changes).
    const QImage& transparent(TDocument& doc, int i);
    // Frees column i's layout but keeps its height for clipping: for pages printed one
    // after another, where a column above the page is only asked how far down it reaches.
    // The document must not change meanwhile; painting the column lays it out again.
    void retire(TDocument& doc, int i);
    // Whether column i holds a layout that retire would free.
    bool holds(int i) const;
    void clear() {
        entries.clear();
        rendered.clear();
        laidOut.clear();
        keyed.clear();
        retiredHeight.clear();
    }

private:
    struct Tkeyed {
        qint64 key = 0;
        QImage image;                 // a view of pixels
        std::vector<QRgb> pixels;     // with rows to spare: a column grows a line at a time
    };
    std::vector<TcolumnLayout> entries;
    std::vector<bool> rendered;
    std::vector<bool> laidOut;  // since the last render: the work image is not the column's
    std::vector<Tkeyed> keyed;
    std::vector<int32_t> retiredHeight;  // by column; 0: not retired
};

// Page k (1-based) in window pixels at the view's scroll positions.
struct TpageRect {
    int32_t x0 = 0, y0 = 0, pw = 0, ph = 0;
};
TpageRect pageRect(const TDocument& doc, int page);

// Every grip's and sizer's window position from the absolute positions and the
// view's scroll positions, as the scroll handlers place them.
void placeHandles(TDocument& doc);

// Graphic areas kept while many pages of an unchanging document are painted: a page's
// scroll moves every point alike, so each area is found once and moved with the view.
class TgraphicAreas {
public:
    QRectF at(const TDocument& doc, int ni);

private:
    std::vector<QRectF> fAreas;  // the view's scroll taken out
    std::vector<uint8_t> fKnown;
};

struct TpaintOptions {
    bool grid = false;         // Align to grid: dots at gridStep
    bool pageNumbers = true;   // the numbers beside each page
    QRect clip;                // window area to paint; empty: everything
    bool guides = true;        // page edges, margin guides and shadow: the window's, not the paper's
    bool vectorText = false;   // text columns drawn as text (PDF, printing), not as their work images
    int hidden = -1;           // a column left out for a moment (the properties editor's blink)
    TgraphicAreas* graphicAreas = nullptr;  // kept areas (pages of paper); null: found each time
    // Per z-order entry, 1 where it paints nothing any more: pages of paper go down the document.
    const std::vector<uint8_t>* passed = nullptr;
};

// The window's paint handler without the window-only parts.
void paintDocument(QPainter& p, TDocument& doc, TcolumnLayouts& layouts, const TpaintOptions& options);
void drawdiv(QPainter& p, TDocument& doc, TcolumnLayouts& layouts, int i);
// drawdiv with a text column's letters drawn as text instead of its work image.
void drawdivWith(QPainter& p, TDocument& doc, TcolumnLayouts& layouts, int i, bool vectorText);
void drawsvg(QPainter& p, const TDocument& doc, int ni);
// drawsvg leaving pen, brush, font and hints as the graphic set them (the
// transform is kept): a run of graphics in one style changes no state.
void drawsvgKeeping(QPainter& p, const TDocument& doc, int ni);
// Where graphic ni may paint in window pixels; empty where it paints nothing.
QRectF graphicArea(const TDocument& doc, int ni);

// Column i's painted area (selection, borders included) in window pixels.
QRect columnArea(TDocument& doc, TcolumnLayouts& layouts, int i);
// Whether a z-order entry may paint inside clip.
bool inClip(TDocument& doc, TcolumnLayouts& layouts, const TZorderElement& z, const QRect& clip,
            TgraphicAreas* areas = nullptr);

// A caption of g at origin (baseline), with its font, rotation and anchor.
void drawCaption(QPainter& p, const TDocument& doc, const TSVG& g, QPoint origin);
QFont captionFont(const TDocument& doc, const TSVG& g);

// Handle shapes, each in its own 10 x 10 (16 x 16 for a point) coordinates.
void paintGripShape(QPainter& p, const TDIV& column, bool hasUserId);
void paintResizeShape(QPainter& p);
void paintMarginShape(QPainter& p);
// The same with the window's smallDown picture on top.
void paintMarginShape(QPainter& p, const QImage& smallDown);

// The page's size in pixels at doc's screenDPI, and whether renderPage can paint it.
QSizeF renderSize(const TDocument& doc);
bool renderable(const TDocument& doc);

// Page (1-based) painted alone, as the window paints it without handles,
// for a document read at doc's screenDPI. Null image for a page out of range
// or too large to render.
QImage renderPage(TDocument& doc, int page);
// The page as PNG bytes (RGB, 8 bits); empty when it cannot be encoded.
std::string pagePNG(const QImage& page);
