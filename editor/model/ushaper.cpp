/*
 * Builds a seven-point arrow outline (tip, two head corners, two shaft shoulders, two tail
 * corners) from two end points and a thickness. transformPath drives it in a fixed order: shape()
 * fills arrow and angle, scaleAndRotate() reads both to produce the screen-resolution and CSS
 * copies, and buildSvg() reads the CSS copy. The results stay in the object, so a call with
 * unchanged inputs returns the cached path.
 */
#include "ushaper.h"

#include "u4defs.h"

#include <cmath>
#include <cstdint>
#include <numbers>

double arrowAngle(double dx, double dy) {
    constexpr double deg = 180 / std::numbers::pi;
    // Right half: dx=1, dy=1 gives 90-45=45, between down and right; dy=0 gives 90.
    if (dx > 0) return 90 - std::atan(dy / dx) * deg;
    // Left half: dx=-1, dy=0 gives 270; dx=-1, dy=1 gives 270+45=315.
    if (dx < 0) return 270 - std::atan(dy / dx) * deg;
    // Vertical vectors, where atan(dy/dx) would divide by zero: up gives 180, down or zero length
    // gives 0.
    return dy < 0 ? 180 : 0;
}

PTarrowPath Tarrow::transformPath(TPoint origin, TPoint destination, int32_t thickNess, int32_t reso) {
    // The cache compares this half thickness, so thicknesses that round to the same step reuse the
    // previous path.
    const int32_t s = toPixels(thickNess / 2.0);
    // resolution starts at -1, so the first call with a real resolution always builds the path.
    if (origin == fromPoint && destination == toPoint && reso == resolution && s == step) return &arrowatResolution;
    fromPoint = origin;
    toPoint = destination;
    step = s;
    resolution = reso;
    shape();
    scaleAndRotate(arrowCSS, 96.0 / ppi);
    scaleAndRotate(arrowatResolution, double(resolution) / ppi);
    buildSvg();
    return &arrowatResolution;
}

// The outline pointing down, tail above the tip.
void Tarrow::shape() {
    // Differences are taken in 64 bits so extreme coordinates cannot overflow before squaring.
    const int64_t dx = int64_t(toPoint.x) - fromPoint.x, dy = int64_t(toPoint.y) - fromPoint.y;
    vectorLength = toPixels(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
    angle = arrowAngle(double(dx), double(dy));
    const int64_t X = toPoint.x, Y = toPoint.y, s = step, L = vectorLength;
    // Built around the tip (X, Y) with the tail straight above; with s=2, L=20 and tip (100,100)
    // the points are (100,100), (104,94), (102,94), (102,80), (98,80), (98,94), (96,94).
    const int64_t xy[7][2] = {{X, Y},         {X + 2 * s, Y - 3 * s}, {X + s, Y - 3 * s},    {X + s, Y - L},
                              {X - s, Y - L}, {X - s, Y - 3 * s},     {X - 2 * s, Y - 3 * s}};
    for (size_t k = 0; k < arrow.size(); ++k) arrow[k] = {toPixels(double(xy[k][0])), toPixels(double(xy[k][1]))};
}

void Tarrow::scaleAndRotate(TarrowPath& out, double factor) const {
    // Scaling is about the origin, so the tip moves as well and becomes the rotation centre.
    for (size_t k = 0; k < out.size(); ++k) out[k] = {toPixels(arrow[k].x * factor), toPixels(arrow[k].y * factor)};
    // A negative angle turns the downward outline to face the vector: for angle 90 the tail at
    // (0,-L) from the tip moves to (-L,0), so the arrow points right.
    const double theta = -angle * std::numbers::pi / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    const TPoint centre = out[0];
    // Point 0 is the centre, so only points 1 to 6 are rotated.
    for (size_t k = 1; k < out.size(); ++k) {
        const double x = out[k].x - centre.x, y = out[k].y - centre.y;
        out[k] = {toPixels(centre.x + std::nearbyint(x * c - y * s)), toPixels(centre.y + std::nearbyint(x * s + y * c))};
    }
}

void Tarrow::buildSvg() {
    svg.clear();
    for (size_t k = 1; k < arrowCSS.size(); ++k) {
        if (k > 1) svg += ' ';
        // Each segment is the relative move from the previous point, giving six moves; the final z
        // closes back to the tip.
        svg += "l " + std::to_string(int64_t(arrowCSS[k].x) - arrowCSS[k - 1].x) + " " +
               std::to_string(int64_t(arrowCSS[k].y) - arrowCSS[k - 1].y);
    }
    svg += " z";
}
