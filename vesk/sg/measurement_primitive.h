#pragma once

// measurement_primitive: a measuring tape in the scene (kind 11): start and final point, and with line_broken an
// angle point between them. Each point may be attached to a vertex of another primitive's mesh. Its drawing and
// labels come with the importers' measurement tool through the factory hook.
//
// The unit system (0 metres, 1 feet) is one value for the whole program, saved in every measurement element.
//
// XML: "<measurement_primitive>" around "<base>", then unit_system, for start, final and angle in this order the
// position and its "<..._info>" block (linked id, vertex index), then line_broken and render. Exactly three
// points are always written: a list that holds fewer (a hand-made one) is padded with default points.

#include "vesk/sg/primitive.h"

#include <vector>

namespace vesk::sg {

struct measurement_point {
    int32_t linked_id = -1;
    vector3 position{{0.0, 0.0, 0.0}};
    uint32_t vertex_index = 0;
    bool operator==(const measurement_point&) const = default;
};

class measurement_primitive : public primitive {
public:
    explicit measurement_primitive(const std::string& name) : primitive(name) {}
    measurement_primitive(const measurement_primitive& other) = default;
    ~measurement_primitive() override = default;

    int type() const override { return measurement_type; }
    bool is_type_of(int t) const override { return t == measurement_type; }
    void render(const render_parameters& parameters) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;
    // The measured points stand in for a model's vertices (local, and through the world matrix).
    std::vector<vector3> get_transformed_model_vertices(bool apply_freeze) const override;
    std::vector<vector3> get_world_model_vertices() const override;

    // Program-wide unit system (0 metres, 1 feet). Main thread only.
    static int32_t unit_system;

    bool line_broken = false;
    bool render_enabled = false; // saved as <render>
    // [0] start, [1] final, [2] angle.
    std::vector<measurement_point> points = std::vector<measurement_point>(3);
};

} // namespace vesk::sg
