#pragma once

// curve_entry: one curve kept by the curve editor, keyed by its id. A plain value, copied member-wise
// between the editor's table and its widget.

#include "vesk/gl/splines/curve_interface.h"
#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <string>

namespace vesk::gl::splines {

struct curve_entry {
    bool enabled = false; // editable in the widget and drawn at full brightness
    int32_t id = -1;      // the key; -1 is invalid
    std::string name;     // used in warnings
    math::vector<4, double> color{1, 1, 1, 1};
    curve_interface<2> curve;
};

} // namespace vesk::gl::splines
