/*
 * Lists the point indices each graphic kind hangs on, in field order, and checks that all of them
 * exist and are not deleted; polylines and shapes are also checked against the point limit, with
 * the refusal message built from the graphic's name.
 */
#include "usvgpoints.h"

std::vector<int32_t> graphicPoints(const TSVG& g) {
    switch (g.element) {
    case TSOT_LINE: return {g.fromPoint, g.toPoint};
    case TSOT_CIRCLE: return {g.center};
    case TSOT_RECTANGLE: return {g.topleft, g.bottomRight};
    case TSOT_ROUNDRECTANGLE: return {g.rrtopleft, g.rrbottomRight};
    case TSOT_POLYLINE:
    case TSOT_SHAPE: return g.polydrawlist;
    case TSOT_ARROW: return {g.arrowfromPoint, g.arrowtoPoint};
    case TSOT_TEXT: return {g.textorigin};
    }
    // Any other element gives no points, so it counts as live.
    return {};
}

bool graphicPointsLive(const TDocument& doc, const TSVG& g) {
    for (int32_t q : graphicPoints(g))
        if (q < 0 || size_t(q) >= doc.divs.size() || doc.divs[size_t(q)].visibility == visibility_deleted) return false;
    return true;
}

bool tooManyPoints(const TSVG& g) {
    return (g.element == TSOT_POLYLINE || g.element == TSOT_SHAPE) && g.polydrawlist.size() > maxGraphicPoints;
}

std::string tooManyPointsMessage(const TSVG& g) {
    return "Graphic " + g.name + " has more than " + std::to_string(maxGraphicPoints) + " points";
}
