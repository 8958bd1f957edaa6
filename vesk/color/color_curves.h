#pragma once

// The four colour curves of a colour-correction record (red, green, blue, master), each a list of control
// points (x, y), with the identity flag and the look-up picture the shaders sample: 256 x 1 RGBA floats,
// channel k of pixel i holding curve k at x = i / 255.
//
// Text form <ccc>: "<ccc>\n<ctrl_pts>\n", per curve its point count then " x y" per point and one blank,
// "\n</ctrl_pts>\n\n</ccc>\n". A damaged count never makes a reader take more than max_points per curve,
// nor more pairs than the text holds before its next word that is not a number.
//
// Threads: a value; its owner serialises access.

#include <array>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace vesk::color {

// One cubic Bezier node of a curve: the point and its two handles.
struct curve_node {
    using point = std::pair<double, double>;
    point position;
    point in;
    point out;
};

// The Bezier nodes through control points sorted by x: handles a third of the neighbouring x interval away,
// along a tangent weighting the two neighbouring secant slopes by the opposite interval widths; with three
// or more points the end handles aim at their neighbours' handles. Two points give a straight segment.
std::vector<curve_node> build_curve_nodes(const std::vector<curve_node::point>& points);

struct color_curves {
    using point = std::pair<double, double>;
    static constexpr int lut_width = 256;
    // The most control points one curve keeps when read; the curve editor places a handful.
    static constexpr size_t max_points = 1024;

    color_curves(); // four identity curves

    // Gives each curve with fewer than two points the points (0,0) and (1,1), records whether all four
    // are exactly that identity and rebuilds the look-up picture.
    void update();
    // Empties the four curves.
    void clear();
    // Gives all four curves these points ((0,0), (1,1) when there are none) and updates.
    void set_curves(const std::vector<point>& points);

    std::array<std::vector<point>, 4> curves;
    // lut_width RGBA pixels; a copy carries it, so a copied record renders without rebuilding.
    std::vector<float> lut;
    bool is_identity = true;

    bool operator==(const color_curves&) const = default;
};

// Reads the part of a <ctrl_pts> element after its opening tag: up to four curves, each a point count (a
// token that is not a number counts as 0, a negative one as 0) followed by that many pairs x y; a count
// above max_points is reported and only max_points pairs are kept (the others are read and dropped, and a
// count beyond what the stream holds ends at the end of the stream). Leaves the stream after "</ctrl_pts>"
// (checked through the assertion handler with source_file).
void read_control_points(std::istream& in, color_curves& curves, const char* source_file);

// Peek-reads one <ccc> element into the curves (emptied first, then updated).
std::istream& read_color_curves_ccc(std::istream& in, color_curves& curves);
std::ostream& write_color_curves_ccc(std::ostream& out, const color_curves& curves);

} // namespace vesk::color
