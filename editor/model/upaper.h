// Paper sizes by name: the page width and height shared by all pages.
#pragma once

#include <string>
#include <string_view>

#include "uxml_style.h"

enum pOrient { ptPortrait, ptLandscape };

struct TpaperSize {
    const char* name;
    double width, height;  // inches, portrait
};
// The 28 known sizes in search order.
extern const TpaperSize paperSizes[28];

class TPAPER {
public:
    TDimension width{0, ut_inch}, height{0, ut_inch};
    std::string paperName;

    // Unknown names raise "Paper size name not known " + name.
    TPAPER(std::string_view name, pOrient orienation);
};
