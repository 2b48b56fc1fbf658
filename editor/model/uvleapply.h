// The properties editor's rows: what it shows for the document, a column, an image or a
// reference point, its pick lists, and Apply, which checks each row before it stores it.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "u4defs.h"

enum class TrowStyle { simple, pick, ellipsis };

struct TvleRow {
    std::string name, value;
    TrowStyle style = TrowStyle::simple;
    bool readOnly = false;
};
using TvleRows = std::vector<TvleRow>;

// A rejected row: its message; close asks the editor to close (page size, blank title).
class TvleError : public std::runtime_error {
public:
    TvleError(const std::string& message, bool close) : std::runtime_error(message), close(close) {}
    bool close;
};

// The rows of column, image or point i. expandBorder is switched on when the four borders differ.
TvleRows columnRows(const TDocument& doc, int32_t i, bool expandPadding, bool& expandBorder);
TvleRows documentRows(const TDocument& doc);
// The value of the row called name, or null.
const std::string* rowValue(const TvleRows& rows, const std::string& name);

// The pick list of row name for column i (Visibility, Left, Top, Width); empty for others.
std::vector<std::string> pickList(TDocument& doc, int32_t i, const std::string& name);

// What Apply needs from the window.
struct TvleHooks {
    // Called before any value of the document's saved state changes (the undo copy).
    std::function<void()> beforeChange;
    // The page size's numbers differ from the paper's: asks about the defaults.
    std::function<void(const TDimension& width, const TDimension& height)> pageSizeChanged;
};

// What Apply did beyond the model: the editor closes (a column deleted), pages changed.
struct TvleOutcome {
    bool close = false;
    bool pagesChanged = false;
};

// The document branch (the rows have a Title) or the column branch for column i. A rejected row
// throws TvleError; rows before it stay applied and it changes nothing itself.
TvleOutcome applyRows(TDocument& doc, int32_t i, const TvleRows& rows, const TvleHooks& hooks);

// A length as a row gives it: the part after the first "=", a bare number in pixels;
// unknown units, percentages and texts without a number throw TvleError(message).
TDimension rowLength(const std::string& text, const std::string& message);
// "NAME\nDimension and units must be specified\nformat <Number><CSS unit name>\ne.g. EXAMPLE".
std::string lengthMessage(const std::string& name, const std::string& example);

// The width that gives image d the scale s: the picture at 96 dpi scaled, plus paddings and borders.
TDimension widthForScale(const TDIV& d, double s);

// The image format dialog's two conversions. A picture file as a data URL: url is
// "data:image/EXT;base64," + the file name, mime the whole data URL. Throws TvleError with
// "File not found " + path, or the image reader's message for a file that is no picture.
struct TinlineImage {
    std::string url, mime;
};
TinlineImage inlineImage(const std::string& path);
// The file an image's url names: itself when it exists, else resolved against the document's folder.
std::string imageFile(const std::string& url, const std::string& documentName);
// The bytes a data URL carries.
std::string dataUrlBytes(const std::string& mime);
