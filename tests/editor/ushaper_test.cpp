/*
 * Checks the arrow outline that Tarrow builds from two points, a thickness and a resolution. The
 * outline runs from the tip round the head and down the shaft. The tests also cover the
 * half-thickness step, the direction angle, the shaft length, the relative SVG path, and
 * recomputing when an input changes.
 */
#include <gtest/gtest.h>

#include "ushaper.h"

namespace {

TEST(ArrowShaper, WorkedExample) {
    Tarrow a(96);
    // From (100,100) to (100,200) with thickness 10: step is 5, the tip is the end point, and the
    // head corners sit 15 back and 10 to each side. The 10-wide shaft reaches back to the start
    // point.
    const TarrowPath& p = *a.transformPath({100, 100}, {100, 200}, 10, 96);
    const TarrowPath expected = {{{100, 200}, {110, 185}, {105, 185}, {105, 100}, {95, 100}, {95, 185}, {90, 185}}};
    EXPECT_EQ(a.arrow, expected);
    EXPECT_EQ(p, expected);
    EXPECT_EQ(a.angle, 0);
    EXPECT_EQ(a.step, 5);
    EXPECT_EQ(a.vectorLength, 100);
    // svgPath walks from the tip in relative moves, so "l 10 -15" reaches (110,185).
    EXPECT_EQ(a.svgPath(), "l 10 -15 l -5 0 l 0 -85 l -10 0 l 0 85 l -5 0 z");
}

TEST(ArrowShaper, HalfThicknessRoundsToEven) {
    // Half the thickness rounds halves to even: 2.5→2, 3.5→4, 1.5→2 and 0.5→0.
    for (auto [thickness, step] : {std::pair{5, 2}, {7, 4}, {3, 2}, {1, 0}}) {
        Tarrow a(96);
        a.transformPath({0, 0}, {0, 50}, thickness, 96);
        EXPECT_EQ(a.step, step) << thickness;
    }
}

TEST(ArrowShaper, AnglesFollowScreenDirections) {
    // Angle 0 points down the screen (y growing), 90 towards +x, 180 up and 270 towards -x.
    EXPECT_EQ(arrowAngle(0, 5), 0);
    EXPECT_EQ(arrowAngle(0, -5), 180);
    EXPECT_EQ(arrowAngle(5, 0), 90);
    EXPECT_EQ(arrowAngle(-5, 0), 270);
    EXPECT_DOUBLE_EQ(arrowAngle(5, 5), 45);
}

TEST(ArrowShaper, CachesUntilAnInputChanges) {
    Tarrow a(96);
    a.transformPath({0, 0}, {100, 0}, 10, 96);
    const std::string first = a.svgPath();
    EXPECT_EQ(first, "l -15 -10 l 0 5 l -85 0 l 0 10 l 85 0 l 0 5 z");
    a.transformPath({0, 0}, {100, 0}, 11, 96);  // round(5.5) = 6: recomputed
    EXPECT_NE(a.svgPath(), first);
    a.transformPath({0, 0}, {100, 0}, 10, 96);
    const TarrowPath screen = a.arrowatResolution;
    // At 192 the path text is unchanged, but the offsets in arrowatResolution double.
    a.transformPath({0, 0}, {100, 0}, 10, 192);
    EXPECT_EQ(a.resolution, 192);
    EXPECT_EQ(a.svgPath(), first);
    EXPECT_EQ(a.arrowatResolution[1].x - a.arrowatResolution[0].x, 2 * (screen[1].x - screen[0].x));
}

TEST(ArrowShaper, CoincidingPointsGiveAZeroLengthShaft) {
    Tarrow a(96);
    // Equal points give length 0 and angle 0, and both shaft ends sit at y 40.
    a.transformPath({40, 40}, {40, 40}, 4, 96);
    EXPECT_EQ(a.vectorLength, 0);
    EXPECT_EQ(a.angle, 0);
    EXPECT_EQ(a.arrow[3].y, 40);
    EXPECT_EQ(a.arrow[4].y, 40);
}

}  // namespace
