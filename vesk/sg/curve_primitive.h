#pragma once

// curve_primitive: a path through its child primitives (kind 12). The control points are ordinary children,
// saved with the scene tree; the element keeps the editor's current position along the path and the axis a
// placed object follows. Path evaluation and drawing come with the importers issue through the factory hook.
//
// XML: "<curve_primitive>\n<base>\n" base element "</base>\n<ct>\n" current_position "\n</ct>\n<da>\n"
// direction_axis "\n</da>\n\n</curve_primitive>\n".

#include "vesk/sg/primitive.h"

namespace vesk::sg {

class curve_primitive : public primitive {
public:
    explicit curve_primitive(const std::string& name) : primitive(name) {}
    curve_primitive(const curve_primitive& other) = default;
    ~curve_primitive() override = default;

    int type() const override { return curve_type; }
    bool is_type_of(int t) const override { return t == curve_type; }
    void render(const render_parameters& parameters) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;

    double current_position = 0.0; // <ct>, fraction of the path length
    int32_t direction_axis = 0;    // <da>: 0 X, 1 Y, 2 Z, 3..5 the same inverted
};

} // namespace vesk::sg
