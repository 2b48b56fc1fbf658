// Two pictures of a page compared by their ink: of the pixels inked in either
// picture, the share the other picture does not match within one pixel (anti-
// aliasing moves an edge by a pixel). A blank page against a drawn one differs
// in all of its ink, however little of the page the ink covers.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace qwtest {

// A channel within this of the other picture's agrees; darker than white by more is ink.
constexpr int inkTolerance = 64;

// p(x, y, channel) gives 0..255 of a picture.
template <class P>
bool inkedAt(const P& p, int x, int y) {
    for (int c = 0; c < 3; ++c)
        if (p(x, y, c) < 255 - inkTolerance) return true;
    return false;
}

// Whether q, w x h pixels, has p's pixel (x, y) at that place or one pixel beside it.
template <class P, class Q>
bool matchedNear(const P& p, const Q& q, int x, int y, int w, int h) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            bool same = true;
            for (int c = 0; c < 3 && same; ++c) same = std::abs(p(x, y, c) - q(nx, ny, c)) <= inkTolerance;
            if (same) return true;
        }
    return false;
}

struct TinkCount {
    int64_t inked = 0, differing = 0;
    // 0..1; no ink at all is no difference.
    double share() const { return inked ? double(differing) / double(inked) : 0; }
};

template <class A, class B>
TinkCount inkDifference(const A& a, const B& b, int w, int h) {
    TinkCount n;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!inkedAt(a, x, y) && !inkedAt(b, x, y)) continue;
            ++n.inked;
            n.differing += !matchedNear(a, b, x, y, w, h) || !matchedNear(b, a, x, y, w, h);
        }
    return n;
}

}  // namespace qwtest
