// The editor's document model: columns and their letters as plain data.
// Positions are integers in document pixels; letter metrics are centipixels
// (1/100 CSS pixel, 9600 per inch). Widgets and fonts live elsewhere; the
// model only holds handles to them.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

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

struct Tletter {
    tFillMode justification = fmLJ;
    std::string face;
    int32_t pointSize = 0;
    TfontFeatures features;
    THTMLmetric* fontMetric = nullptr;  // shared, owned by the metrics cache
    HFONT font = nullptr;               // owned by fontMetric
    TColor fontcolor = 0;
    char16_t letter = 0;
    double width = 0;
    double descent = 0;  // top of line to baseline
    double height = 0;   // line height
    int32_t line = 0;
    double hoffs = 0;
    tlFlags flags;
    int32_t element = 0;  // run index of the last layout
    int32_t tagNumber = 0;

    bool isSpace() const { return letter == 32; }
    bool isLineBreak() const { return letter == 32 && width == lineBreakWidth; }
};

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
    int32_t xhomePage = 1;
    double lastlinegap = 0;
    double scale = 1.0;
    std::string url;
    std::string mime;
    std::string identification;
    std::string userId;
    std::vector<Tletter> content;
};

// Document-level values.
extern std::vector<TDIV> divs;
extern int32_t screenDPI;  // display pixels per inch; 96 when headless
