#pragma once

// depth_sensor_mesher: a mesh built from depth sensors (kind 14; counts as an object too). Its meshing and
// drawing arrive with the depth-sensor issue through the factory hook; its settings are kept and saved now.
//
// XML: "<depth_sensor_mesher>\n<base>\n" the whole object element "</base>\n" then rps, mintl, maxtl, minvn, mre,
// urm, urb, psb, mrpi, umci (line form) and "\n</depth_sensor_mesher>\n".

#include "vesk/sg/mesher_render.h"
#include "vesk/sg/object.h"

namespace vesk::sg {

class depth_sensor_mesher : public object {
public:
    explicit depth_sensor_mesher(const std::string& name) : object(name) {}
    // Settings are copied; run-time state (none yet) starts cleared.
    depth_sensor_mesher(const depth_sensor_mesher& other) = default;
    ~depth_sensor_mesher() override = default;

    int type() const override { return depth_sensor_mesher_type; }
    bool is_type_of(int t) const override { return t == depth_sensor_mesher_type || t == default_object_type; }
    void render(const render_parameters& parameters) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;

    double point_size = 1.0;            // <rps>
    double max_points_sample = 0.0;     // <mintl>
    double max_triangle_length = 1.0;   // <maxtl>; 0 or less draws every triangle
    int32_t min_neighbours = 0;         // <minvn>
    bool triangulation_enabled = false; // <mre>
    bool uv_resize = true;              // <urm>
    double uv_smoothness = 0.0;         // <urb>
    double points_smoothness = 0.0;     // <psb>
    int32_t source_id = -1;             // <mrpi>
    int32_t camera_id = -1;             // <umci>
    mesher_arrays mesh;                 // run-time (mesher_render.h), never saved
};

} // namespace vesk::sg
