// The interchange reader: a document in the interchange format into the model.
#pragma once

#include <functional>
#include <string>

#include "usvgpoints.h"

class TDocument;
class TWeb;

// What a read may tell and fetch; each empty member has the default given.
// QUENWICK_CONFINE_PICTURES=1 in the environment.
bool picturesConfinedByEnvironment();

struct TreadOptions {
    // Where notices that do not stop reading go (a missing picture, a web picture that did not
    // answer 200): standard error by default; the window shows them in boxes.
    std::function<void(const std::string& text, const std::string& caption)> notice;
    // Fetches an http(s) picture: TWeb::webRead by default.
    std::function<int(TWeb&)> webRead;
    // Whether each text column is laid out as it ends, so that its letters carry their lines
    // and offsets; a caller that lays every page out again (printing) leaves it to that.
    bool settle = true;
    // For servers that fill templates they did not write: no web pictures, and files only
    // from the document's own folder (a link out of it counts as outside). On by default
    // where QUENWICK_CONFINE_PICTURES is set to 1.
    bool confinePictures = picturesConfinedByEnvironment();
};

// Reads fileName, or stream when given (fileName then still names the
// document for its title and relative paths), into doc. Returns the number of
// pages read plus one, 0 when the body has no page. Failures raise Exception
// with the reader's message; what was added to doc before stays.
int readDocument(TDocument& doc, const std::string& fileName, const std::string* stream = nullptr,
                 const TreadOptions& options = {});

// Longest path data, in coordinate pairs.
constexpr int maxPathPairs = int(maxGraphicPoints);
