// The editor's document model: columns and their letters as plain data.
// Positions are integers in document pixels; letter metrics are centipixels
// (1/100 CSS pixel, 9600 per inch). Widgets and fonts live elsewhere; the
// model only holds handles to them.
#pragma once

#include <QImage>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "upaper.h"
#include "ushaper.h"
#include "uxml_style.h"

class QFont;
class THTMLmetric;

// A screen font handed out by a metric; the metric keeps it alive.
using HFONT = const QFont*;

enum tFillMode : uint8_t { fmFill, fmLJ, fmRJ, fmCJ };

enum tlFlag : uint8_t { lfUnknown, lfOKInsertPos, lfSelected };

// Set of tlFlag, one bit each.
struct tlFlags {
    uint8_t bits = 0;
    bool has(tlFlag f) const { return bits & (1u << f); }
    void include(tlFlag f) { bits |= uint8_t(1u << f); }
    void exclude(tlFlag f) { bits &= uint8_t(~(1u << f)); }
    bool operator==(const tlFlags&) const = default;
};

// Width of a line-break letter: 50 inches, wider than any column.
constexpr double lineBreakWidth = 480000;
constexpr char16_t ruleLetter = 0x90;
constexpr char16_t noBreakSpace = 0x00A0;
constexpr char16_t zeroWidthSpace = 0x200B;

// A font face name, one copy for every letter that uses it: a letter holds a pointer to
// the shared text (a long column holds hundreds of thousands of letters in a few faces).
class TfaceName {
public:
    TfaceName() : p(&intern(std::string_view())) {}
    TfaceName(std::string_view s) : p(&intern(s)) {}
    TfaceName(const std::string& s) : p(&intern(s)) {}
    TfaceName(const char* s) : p(&intern(s)) {}
    operator const std::string&() const { return *p; }
    const std::string& str() const { return *p; }
    const char* c_str() const { return p->c_str(); }
    bool empty() const { return p->empty(); }
    size_t size() const { return p->size(); }
    friend bool operator==(const TfaceName& a, const TfaceName& b) { return a.p == b.p; }
    friend bool operator==(const TfaceName& a, std::string_view b) { return *a.p == b; }
    friend bool operator==(const TfaceName& a, const std::string& b) { return *a.p == b; }
    friend bool operator==(const TfaceName& a, const char* b) { return *a.p == b; }

private:
    static const std::string& intern(std::string_view s);
    const std::string* p;
};

// Members ordered by size: a document holds one of these per letter. Metrics are floats
// (a float keeps a place in a column to far below the browser's 1/64 pixel). The layout copies and compares
// fontMetric..font and width..features as bytes: keep each stretch together.
struct Tletter {
    TfaceName face;
    THTMLmetric* fontMetric = nullptr;  // shared, owned by the metrics cache
    HFONT font = nullptr;               // owned by fontMetric
    float descent = 0;  // top of line to baseline
    float height = 0;   // line height
    float hoffs = 0;
    float width = 0;
    TColor fontcolor = 0;
    int32_t line = 0;
    int32_t element = 0;  // run index of the last layout
    int32_t tagNumber = 0;
    int16_t pointSize = 0;
    char16_t letter = 0;
    tFillMode justification = fmLJ;
    TfontFeatures features;
    tlFlags flags;

    bool isSpace() const { return letter == 32; }
    bool isLineBreak() const { return letter == 32 && width == lineBreakWidth; }
};
static_assert(sizeof(Tletter) == 64);

struct TanimateCursor {
    double snaptoX = 0, snaptoY = 0, lineGap = 0;
    int32_t insPos = 0;
    int32_t screenX = 0, screenY = 0, screenHeight = 0;
};

// A grip or sizer handle as numbers; the window makes the widget from it.
struct THandleBox {
    int32_t left = 0, top = 0, width = 10, height = 10;
    bool visible = true;
    std::string hint;  // a reference point's name
};

struct TDIV {
    int32_t zo = 0;
    Tvisibilty visibility = visibility_visible;
    tFillMode fillMode = fmLJ;
    TDimension width{0, ut_inch};
    double xheight = 0;
    TDimension columnHeight{0, ut_unknown};
    TDimension dCellTop{0, ut_px};
    TDimension dpadding_Top{0, ut_inch}, dpadding_Right{0, ut_inch}, dpadding_Bottom{0, ut_inch},
        dpadding_Left{0, ut_inch};
    TBorder dborder_Top{{0, ut_inch}}, dborder_Right{{0, ut_inch}}, dborder_Bottom{{0, ut_inch}},
        dborder_Left{{0, ut_inch}};
    TColor dbackGround_Color = clNone;
    QImage xbmp;  // image column: the picture; text column: the rendered text
    HFONT currentFont = nullptr;
    bool down = false, sizerDown = false;
    THandleBox grip;
    bool svgSelected = false;
    THandleBox sizer;
    TanimateCursor divCursor;
    int32_t storX = 0, storY = 0;
    int32_t selectionRange = 0;
    int32_t gripAbsoluteX = 0, gripAbsoluteY = 0;
    // Where the content's left edge was read, less its whole pixels, in the browser's 1/64
    // pixel: paper puts text there while the grip stays where it was read (paperGripX).
    double paperShiftX = 0;
    int32_t paperGripX = INT32_MIN;
    int32_t xhomePage = 1;
    double lastlinegap = 0;
    double scale = 1.0;
    std::string url;
    std::string mime;
    std::string identification;
    std::string userId;
    std::vector<Tletter> content;
    // Bumped by every change of letters, fonts, width or fill mode that the
    // layout makes; a layout entry made at another revision is stale.
    uint32_t revision = 0;
};

enum TZorderElementType : uint8_t { ZO_DIV, ZO_SVG };

// One entry of the paint order: a column or point (ZO_DIV) or a graphic (ZO_SVG).
class TZorderElement {
public:
    TZorderElementType ZO;
    int32_t entry;
    TZorderElement(int32_t index, TZorderElementType type) : ZO(type), entry(index) {}
};

// od_status marks.
constexpr uint8_t od_hasOverlay = 4, od_deleted = 2;

// One page's background overlay.
class ToverlayDef {
public:
    uint8_t od_status = 0;
    std::string od_url;
    int32_t od_backgroundPage = 0;
    std::string od_backgroundSource;
    int32_t od_originalpage = 0;
    QImage od_BMP;          // null when not loaded
    std::string od_source;  // the page body when the pages dialog handles it
    std::string od_documentname;

    explicit ToverlayDef(int32_t originalpage);
    bool hasOverlay() const { return od_status & od_hasOverlay; }
};

enum TSvgObjectType : uint8_t {
    TSOT_LINE, TSOT_CIRCLE, TSOT_RECTANGLE, TSOT_ROUNDRECTANGLE, TSOT_POLYLINE, TSOT_SHAPE, TSOT_ARROW, TSOT_TEXT
};

// One vector graphic; point fields are indices into divs of reference points.
struct TSVG {
    std::string name;
    bool flagUP = false;
    int32_t page = 1;
    Tvisibilty visibility = visibility_visible;
    TColor stroke = 0;
    TDimension stroke_width{1, ut_px};
    TColor fill = clNone;
    std::string labelText;
    int32_t zo = 0;
    std::string idss;
    TSvgObjectType element = TSOT_LINE;
    // TSOT_LINE
    int32_t fromPoint = -1, toPoint = -1;
    int32_t dashStyle = 0;  // 0 solid, 1 dashed, 2 dotted
    // TSOT_CIRCLE
    int32_t center = -1;
    TDimension radius{0, ut_px};
    // TSOT_RECTANGLE
    int32_t topleft = -1, bottomRight = -1;
    // TSOT_ROUNDRECTANGLE
    int32_t rrtopleft = -1, rrbottomRight = -1;
    TDimension rrcorner{0, ut_px};
    // TSOT_POLYLINE, TSOT_SHAPE
    std::vector<int32_t> polydrawlist;
    // TSOT_ARROW
    int32_t arrowfromPoint = -1, arrowtoPoint = -1;
    TDimension arrowWidth{0, ut_px};
    std::optional<Tarrow> arrow;
    // TSOT_TEXT
    int32_t textorigin = -1;
    int32_t rotation = 0;  // degrees, counter-clockwise
    TAnchorType Anchor = AT_Start;
    TCStyle textFontCSS;
};

// Document pixels from a CSS-unit quantity: rounded half to even, NaN to 0, and
// saturated at ±2^28 so that sums of a few of them (positions, sizes, strides)
// stay within int32 whatever a file says. Every pixel rounding goes through here.
constexpr double pixelLimit = double(1 << 28);
inline int32_t toPixels(double v) {
    v = std::nearbyint(v);
    if (!(v == v)) return 0;
    return int32_t(v > pixelLimit ? pixelLimit : v < -pixelLimit ? -pixelLimit : v);
}

// How text is measured and broken into lines: as the browser does (shaped
// advances, Unicode line breaks, its fixed-point positions), or by the
// GDI-derived rules of whole-pixel widths and breaks at spaces.
enum class TlayoutProfile : uint8_t { browser, gdi };

// The window's numbers: what a document shown in it needs from the view.
// Headless code keeps these defaults (96 dpi, nothing scrolled).
struct TView {
    int32_t screenDPI = 96;       // display pixels per inch
    int32_t gridStep = 96 / 4;
    int32_t downX = 0, downY = 0;  // window position where the next column's grip goes
    int32_t clientTopMemo = 0;     // window y of document row 0
    TDimension leftMargin{0.25, ut_inch}, rightMargin{0.25, ut_inch};
    int32_t hScrollPos = 0, vScrollPos = 0;
    TlayoutProfile layoutProfile = TlayoutProfile::browser;
};

// One document: every document-level value. Entries of the arrays are only
// appended or marked deleted, so indices stay valid for the z-order, graphics,
// tags and undo snapshots. Positions are pixels at the view's screenDPI.
class TDocument {
public:
    TDocument();                      // headless: a view of its own with the defaults
    explicit TDocument(TView& view);  // shown in a window, which owns view
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;

    std::vector<TDIV> divs;
    std::vector<TSVG> svgs;
    std::vector<TZorderElement> zorderList;
    std::vector<ToverlayDef> overlays;
    std::vector<std::string> tagTexts;  // tag n is entry n-1
    TPAPER paper{"A4", ptPortrait};
    std::string documentTitle = ".";
    int32_t focusedDiv = -1;
    int64_t loadedFileAge = 0;
    int32_t pages = 3;
    std::string filename;
    bool changed = false;
    // The first content the last read could not keep, with its locus; empty when it kept all.
    std::string notKept;

    TView& view() const { return *fView; }
    int32_t screenDPI() const { return fView->screenDPI; }

    // Document pixels between the tops of two pages.
    int32_t pageStride() const;
    int32_t inchesToPixels(double inches) const { return toPixels(inches * fView->screenDPI); }
    int32_t dimToPixels(const TDimension& d) const { return inchesToPixels(convertDimension(d, ut_inch)); }

    // Bounds-checked access; an index outside the arrays is a fault of the caller.
    TDIV& divAt(int32_t index);
    const TDIV& divAt(int32_t index) const;
    TSVG& svgAt(int32_t index);
    const TSVG& svgAt(int32_t index) const;

    // The new-column command's effect on the model, for a grip at window
    // position (x, y + 10). Returns the new index, which is also focusedDiv.
    int32_t newColumn(int32_t x, int32_t y);
    // A reference point made as a column at (x, y), then turned into a point.
    int32_t makePoint(int32_t x, int32_t y);
    // Appends a graphic with its z-order entry; returns its index.
    int32_t addGraphic(TSVG graphic);
    // Home pages and identifications of every column.
    void validateIDs();
    // The New command's model part: empty document of one page.
    void newDocument();

private:
    int32_t homePage(int32_t gripAbsoluteY) const;
    std::string identify(int32_t index) const;

    std::unique_ptr<TView> ownView;
    TView* fView;
};

bool isPoint(const TDIV& d);
bool isImage(const TDIV& d);
