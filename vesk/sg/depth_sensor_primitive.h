#pragma once

// depth_sensor_primitive: a depth sensor placed in the scene (kind 13; counts as its display kind and as a
// virtual camera too). The device side arrives with the depth-sensor issue through the factory hook; the
// settings are kept and saved now.
//
// XML: "<depth_sensor_primitive>\n<base>\n" the whole projector element "</base>\n" then ps_id, rps, at, tmi,
// tldt, tid, ir, ia (line form) and "\n</depth_sensor_primitive>\n".

#include "vesk/sg/projector.h"

namespace vesk::sg {

class depth_sensor_primitive : public projector {
public:
    explicit depth_sensor_primitive(const std::string& name) : projector(name) {}
    depth_sensor_primitive(const depth_sensor_primitive& other) = default;
    ~depth_sensor_primitive() override = default;

    int type() const override { return depth_sensor_type; }
    bool is_type_of(int t) const override { return t == depth_sensor_type || projector::is_type_of(t); }
    void render(const render_parameters& parameters) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;

    int32_t sensor_id = -1;                  // <ps_id>: device id in the depth-sensor manager
    double point_size = 1.0;                 // <rps>
    int32_t alignment_method = 0;            // <at>: 0 TCS, 1 ICP, 2 TCS-ICP
    int32_t alignment_iterations = 100;      // <tmi>
    double alignment_tolerance = 0.01;       // <tldt>
    double alignment_inlier_distance = 0.01; // <tid>
    double alignment_radius = 1.0;           // <ir>
    double alignment_anisotropy = 0.75;      // <ia>
};

} // namespace vesk::sg
