#pragma once

// tree_graph_curve: the curve of a tree-graph link from an output anchor P0 to an input anchor P3, the same
// for drawing, hit tests and the link drawn while dragging. With d = P3 - P0 the control points are
// P1 = P0 + (dx / 4, dy / 1.5) and P2 = P3 - (dx / 4, dy / 1.5); the cubic Bezier passes through P0 and P3.
// Sampling for hit tests: n = the chord length truncated, points at t = i / n for i = 0 .. n.
//
// Threads: a plain value.

#include "vesk/gl/ui/vglui/vglui_types.h"

#include <array>
#include <cmath>
#include <vector>

namespace vesk::vglui {

class tree_graph_curve {
public:
    using vec = std::array<double, 2>;

    tree_graph_curve(point from, point to)
    {
        const double dx = double(to.x) - from.x;
        const double dy = double(to.y) - from.y;
        p0_ = {double(from.x), double(from.y)};
        p1_ = {from.x + dx / 4.0, from.y + dy / 1.5};
        p2_ = {to.x - dx / 4.0, to.y - dy / 1.5};
        p3_ = {double(to.x), double(to.y)};
        chord_ = std::sqrt(dx * dx + dy * dy);
    }

    const vec& p0() const { return p0_; }
    const vec& p1() const { return p1_; }
    const vec& p2() const { return p2_; }
    const vec& p3() const { return p3_; }

    vec at(double t) const
    {
        const double u = 1.0 - t;
        const double a = u * u * u;
        const double b = 3.0 * u * u * t;
        const double c = 3.0 * u * t * t;
        const double d = t * t * t;
        return {a * p0_[0] + b * p1_[0] + c * p2_[0] + d * p3_[0], a * p0_[1] + b * p1_[1] + c * p2_[1] + d * p3_[1]};
    }

    // n + 1 samples for a chord of n units; a zero-length link gives its one point.
    std::vector<vec> samples() const
    {
        const auto n = static_cast<unsigned>(chord_);
        std::vector<vec> out;
        out.reserve(n + 1);
        if (n == 0) {
            out.push_back(p0_);
            return out;
        }
        for (unsigned i = 0; i <= n; ++i)
            out.push_back(at(double(i) / double(n)));
        return out;
    }

private:
    vec p0_{};
    vec p1_{};
    vec p2_{};
    vec p3_{};
    double chord_ = 0.0;
};

} // namespace vesk::vglui
