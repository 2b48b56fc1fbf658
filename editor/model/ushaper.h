// The arrow shaper: a seven-point outline (shaft and head) from two end
// points and a thickness, at a requested resolution and as an SVG path of
// relative moves in CSS pixels. The last result is cached.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TPoint {
    int32_t x = 0, y = 0;
    bool operator==(const TPoint&) const = default;
};

using TarrowPath = std::array<TPoint, 7>;
using PTarrowPath = const TarrowPath*;

class Tarrow {
public:
    TPoint fromPoint, toPoint;
    int32_t step = 0;
    int32_t vectorLength = 0;
    double angle = 0;
    int32_t ppi;
    TarrowPath arrow{};
    int32_t resolution = -1;
    TarrowPath arrowatResolution{};
    TarrowPath arrowCSS{};

    explicit Tarrow(int32_t screenPPI) : ppi(screenPPI) {}
    PTarrowPath transformPath(TPoint origin, TPoint destination, int32_t thickNess, int32_t reso);
    const std::string& svgPath() const { return svg; }

private:
    void shape();
    void scaleAndRotate(TarrowPath& out, double factor) const;
    void buildSvg();

    std::string svg;
};

// Direction in degrees with y growing downwards: straight down 0, right 90.
double arrowAngle(double dx, double dy);
