#pragma once

// The four colour curves of a colour-correction record (red, green, blue, master), each a list of control
// points (x, y), with the identity flag. The look-up picture the shaders sample comes with the colour
// correction's render pass; until then update() keeps the points and the flag only.
//
// Text form <ccc>: "<ccc>\n<ctrl_pts>\n", per curve its point count then " x y" per point and one blank,
// "\n</ctrl_pts>\n\n</ccc>\n". A damaged count never makes a reader take more than max_points per curve.
//
// Threads: a value; its owner serialises access.

#include <array>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace vesk::color {

struct color_curves {
    using point = std::pair<double, double>;
    // The most control points one curve keeps when read; the curve editor places a handful.
    static constexpr size_t max_points = 1024;

    color_curves(); // four identity curves

    // Gives each curve with fewer than two points the points (0,0) and (1,1) and records whether all four
    // are exactly that identity.
    void update();
    // Empties the four curves.
    void clear();

    std::array<std::vector<point>, 4> curves;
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
