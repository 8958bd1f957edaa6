#pragma once

// The text form of mask shapes and their drawing options (the mask effect stores, per shape, "type",
// then write_shape_base, then write_drawing_options):
//
//   <shape_base>                    <shape_drawing_options>
//   <num_cp> count                  <inside_color> <color> r,g,b,a </color> </inside_color>
//   <centroid> x y                  outside_color, decoration_color, selected_color the same
//   <selection> <point_selection>   <fuzzyness> <point_size> <line_width>
//     <id> (all bits set: none)     <flags> (bit 0)
//     <type>
//   <points> control_point ...
//   </shape_base>
//   then the kind's own element (bezier_shape: <bezier_shape> <closed>).
// Each simple child is "<name>\n" value "\n</name>\n"; numbers in the stream's formatting, colours with 6
// significant digits and no blanks.
//
// Readers take children by name in any order; absent children leave fields as they are. Bad input (a
// value that is not a number, a colour of fewer than four parts, a point count above
// shape_max_points) is logged as an error and gives false, never a crash or an unbounded allocation.
// "points" must follow "num_cp" (as written): control points beyond the count are read and dropped.
//
// Threads: the thread that owns the shape and the stream.

#include "vesk/gl/splines/shape.h"
#include "vesk/gl/splines/shape_drawing_options.h"

#include <iosfwd>

namespace vesk::gl::splines {

inline constexpr uint64_t shape_max_points = 65536;

void write_shape_base(const shape& s, std::ostream& out);
// Reads "shape_base" (when it is next; otherwise the stream is put back), then the kind's own element.
bool read_shape_base(shape& s, std::istream& in);
void write_drawing_options(const shape_drawing_options& options, std::ostream& out);
bool read_drawing_options(shape_drawing_options& options, std::istream& in);

} // namespace vesk::gl::splines
