#pragma once

// shape_drawing_options: the colours and sizes the mask effect draws one shape with (one record per
// shape, kept beside it by the effect). Text form: shape_xml.h ("shape_drawing_options").
//
// Threads: a plain value.

#include "vesk/math/vector/vector.h"

#include <cstdint>

namespace vesk::gl::splines {

struct shape_drawing_options {
    using colour = math::vector<4, double>;

    colour inside_color{1, 1, 1, 1};     // fill and inner colour of the soft band
    colour outside_color{0, 0, 0, 0};    // outer colour of the soft band
    colour decoration_color{0, 1, 0, 1}; // outline, points, handles and centroid cross of the overlay
    colour selected_color{1, 0, 0, 1};   // selected points and segment markers of the overlay
    double fuzzyness = 0;                // soft band width in units of 0.005
    float point_size = 3.5f;
    float line_width = 1.5f;
    bool flags = false; // the overlay also shows the band's outer edge and the segment markers

    // Width of the soft band in the unit square.
    double band_width() const { return fuzzyness * 0.005; }
};

} // namespace vesk::gl::splines
