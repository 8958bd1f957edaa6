#pragma once

// corvax_primitive: the Corvax camera-tracking system in the scene (kind 3; one per scene). It keeps the
// tracking grid's display settings; the live tracker points and the coverage grid come with the camera
// tracking component, which registers its fuller kind through the primitive factory's hook.
//
// XML: "<corvax_primitive>" around "<base>" (the base element), then grid_opacity, grid_resolution,
// hide_rigid_points, show_trackers_ids, use_dynamic_rigid_points, lfi (line form). The older element
// "<varnix_object>" is recognised and skipped whole with one warning (its reader belongs to camera tracking).

#include "vesk/sg/primitive.h"

#include <set>

namespace vesk::sg {

class corvax_primitive : public primitive {
public:
    explicit corvax_primitive(const std::string& name) : primitive(name) {}
    corvax_primitive(const corvax_primitive& other) = default;
    ~corvax_primitive() override = default;

    int type() const override { return corvax_primitive_type; }
    bool is_type_of(int t) const override { return t == corvax_primitive_type; }
    void render(const render_parameters& parameters) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;

    std::set<int32_t> coverage_cells; // run-time, never saved
    double grid_opacity = 0.0;
    uint32_t grid_resolution = 10;
    bool hide_rigid_points = false;
    bool show_trackers_ids = true;
    bool use_dynamic_rigid_points = false;
    int32_t lfi = -1;
};

} // namespace vesk::sg
