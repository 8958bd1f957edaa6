#pragma once

// curve_interface<dimension_t>: an editable curve, an ordered list of control points joined by cubic
// Bezier segments (handles ABSOLUTE positions). The 2D curve is drawn by the colour-curve editor, the tree
// graph and the keyframe editor and edited by the curve editor; the 3D curve is the path of the scene's
// curve primitive.
//
// Text form (operator<< / operator>>, or write / read):
//   <curve_interface>
//   <control_points_size> N</control_points_size>
//   <control_point_iter> <control_point>  ...element lines...  </control_point>
//    </control_point_iter>                (once per point)
//   </curve_interface>
// Only the points are stored. Numbers use the stream's formatting (6 significant digits by default).
//
// Reading outside text: a foreign or missing opening tag leaves curve and stream as they were (true); a
// size outside 0 .. max_points, a value that does not read or an overlong token is logged as an error,
// ends the reading (what was read stays) and gives false. Closing-tag mismatches are reported through
// VESK_ASSERT and reading goes on.
//
// Threads: a plain value; drawing needs the caller's GL context (compatibility profile).

#include "vesk/gl/splines/control_point.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace vesk::gl::splines {

template <int dimension_t = 2>
class curve_interface {
public:
    using point_type = control_point<dimension_t>;
    using vector_type = typename point_type::vector_type;

    // The largest point count a reader accepts.
    static constexpr int32_t max_points = 65536;

    std::vector<point_type> control_points;
    int32_t selected_point = -1; // index of the selected point, -1 none
    int32_t selected_part = -1;  // point_part of the selection, -1 none
    bool flag = true;            // kept and copied with the curve; nothing here reads it

    // Appends a point at position with handles (0.05, -0.05) / (-0.05, 0.05) (further components 0) and
    // the next free id; it becomes the selected point.
    void add_point(const vector_type& position);
    // Appends a copy of point with the next free id; it becomes the selected point.
    void add_point(const point_type& point);
    // The smallest non-negative id no point carries.
    int32_t next_free_id() const;
    // The point whose position, ease_in or ease_out is nearest to position (first wins ties); index -1
    // (part -1) when the curve is empty or the nearest is farther than 0.01. Returns the index.
    int32_t pick(const vector_type& position, int32_t& index, int32_t& part) const;
    void clear() { control_points.clear(); }

    // Sets selected_point / selected_part to the point whose position or handle is nearest to q's
    // position (best distance starting at 1000); selected_point -1 (part unchanged) when the curve is empty
    // or the nearest is farther than 0.01.
    void find_nearest(const point_type& q);

    // Draws the curve as line strips (samples_per_unit samples per unit of chord length, at least 4 per
    // segment); segments between two enabled points get the colour, others cyan; a hold segment
    // (interpolation_type 2 at its start) keeps its start's y and steps at its end. Optionally the handles
    // of selected points and the points themselves. Keeps and restores line width, point size, colour,
    // multisampling and smoothing; clears the depth buffer.
    void draw(double red, double green, double blue, double line_width, bool draw_points, bool draw_handles,
              double alpha, double samples_per_unit) const;

    void write(std::ostream& out) const;
    bool read(std::istream& in);

private:
    void add_point_with_id(const vector_type& position, int32_t id);
};

// The point of a 2D curve at abscissa x: the first segment i with x(i) <= x < x(i+1), its parameter found
// by solve_bezier_parameter (t from 0, previous 1, tolerance 0.001); (-1, -1) when there is no such
// segment or the search fails.
math::vector<2, double> evaluate(const std::vector<control_point<2>>& points, double x);

template <int dimension_t>
std::ostream& operator<<(std::ostream& out, const curve_interface<dimension_t>& curve);
template <int dimension_t>
std::istream& operator>>(std::istream& in, curve_interface<dimension_t>& curve);

extern template class curve_interface<2>;
extern template class curve_interface<3>;
extern template std::ostream& operator<<(std::ostream&, const curve_interface<2>&);
extern template std::ostream& operator<<(std::ostream&, const curve_interface<3>&);
extern template std::istream& operator>>(std::istream&, curve_interface<2>&);
extern template std::istream& operator>>(std::istream&, curve_interface<3>&);

} // namespace vesk::gl::splines
