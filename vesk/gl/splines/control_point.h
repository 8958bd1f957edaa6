#pragma once

// control_point: one Bezier point of a curve or a mask shape, in N dimensions (2 or 3).
//
// The same record serves two owners with different readings of the handles:
//   - curves and the curve editor keep ease_in / ease_out as ABSOLUTE positions;
//   - mask shapes keep them as OFFSETS from position.
// draw_ease_in / draw_ease_out are where an editor draws the handle knobs (the curve editor keeps them in
// widget pixels, the shapes copy the handles there).
//
// Element text ("control_point"): nine children, each "<name>\n" value "\n</name>\n" and an empty line:
// position, ease_in, ease_out, draw_ease_in, draw_ease_out (components separated by one blank, a
// non-finite component as 0), ease_angle, selected (0/1), interpolation_type, id. The three flags are not
// part of the text. Numbers use the stream's own formatting (6 significant digits by default).
//
// Threads: a plain value.

#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <iosfwd>
#include <numbers>

namespace vesk {
class xml_reader;
}

namespace vesk::gl::splines {

// Which part of a point a pick or a selection refers to.
enum point_part : int32_t {
    part_none = -1,
    part_position = 0,
    part_ease_in = 1,
    part_ease_out = 2,
};

// interpolation_type values: 0 default Bezier (the curve editor leaves its handles alone), 1 Bezier with
// handles placed by the curve editor, 2 hold (the segment keeps its start point's y).
inline constexpr int32_t interpolation_bezier = 0;
inline constexpr int32_t interpolation_auto_bezier = 1;
inline constexpr int32_t interpolation_hold = 2;

template <int dimension_t = 2>
struct control_point {
    static_assert(dimension_t == 2 || dimension_t == 3, "curves have 2 or 3 dimensions");
    using vector_type = math::vector<dimension_t, double>;

    vector_type position{};
    vector_type ease_in{};       // handle of the segment that ends here
    vector_type ease_out{};      // handle of the segment that starts here
    vector_type draw_ease_in{};  // where the in-handle's knob is drawn
    vector_type draw_ease_out{}; // where the out-handle's knob is drawn
    double ease_angle = std::numbers::pi;
    bool selected = false;
    int32_t interpolation_type = interpolation_bezier; // of the segment that starts here
    int32_t id = -1;                                   // unique within one curve; -1 not assigned
    bool ease_in_enabled = true;                       // the in-handle is shown and counts in bounding boxes
    bool ease_out_enabled = true;
    bool enabled = true; // the point takes part in drawing

    // Any field differs; doubles compare as doubles, so a NaN always differs.
    bool operator!=(const control_point& other) const;
    bool operator==(const control_point& other) const { return !(*this != other); }
};

using control_point_2d = control_point<2>;
using control_point_3d = control_point<3>;

// Writes the "control_point" element (the opening line first, the closing line "</control_point>\n" last).
template <int dimension_t>
void write_control_point(std::ostream& out, const control_point<dimension_t>& point);

// Reads a "control_point" element into point: children by name in any order, unknown children skipped,
// absent ones left as they are; the flags are not touched. False when the next element is not a
// control point (the stream is put back) or when a value could not be read (the stream is then failed).
template <int dimension_t>
bool read_control_point(xml_reader& reader, control_point<dimension_t>& point);

extern template struct control_point<2>;
extern template struct control_point<3>;
extern template void write_control_point(std::ostream&, const control_point<2>&);
extern template void write_control_point(std::ostream&, const control_point<3>&);
extern template bool read_control_point(xml_reader&, control_point<2>&);
extern template bool read_control_point(xml_reader&, control_point<3>&);

// The components separated by one blank, a non-finite one as 0, in the stream's formatting.
template <int dimension_t>
void write_components(std::ostream& out, const math::vector<dimension_t, double>& value);
extern template void write_components(std::ostream&, const math::vector<2, double>&);
extern template void write_components(std::ostream&, const math::vector<3, double>&);

} // namespace vesk::gl::splines
