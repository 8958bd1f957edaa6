#pragma once

// Small value records that primitives embed, with their XML forms: the vector and matrix names of the scene, a
// tracker point (ps_item), the tracking-hub
// and automation settings of a primitive (varnix_automation_data, automation_data) and the projector-array
// settings of a virtual camera (projector_array).
//
// Readers follow the tag convention of vesk/core/xml_utils.h: when the first token is not the record's
// opening tag the stream is put back and nothing is read; tags come in any order, unknown tokens are skipped, a
// wrong closing tag is reported and reading goes on. Writers put non-finite numbers as 0.
//
// Threads: plain values; no locking.

#include "vesk/math/matrix.h"
#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk::sg {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;
// Affine: rows of four doubles, the linear part in the first three columns, the translation in the fourth.
using matrix3x4 = math::matrix<3, 4, double>;

// A tracker point of a primitive, in the primitive's local frame.
struct ps_item {
    int32_t id = -1; // light-tracker id, -1 for a point without identity
    vector3 position{{0.0, 0.0, 0.0}};
    double extra_a = 0.0; // filled by the Corvax primitive only
    double extra_b = 0.0;
    bool operator==(const ps_item&) const = default;
};

// The tracked motion of one rigid point (run-time, not saved; deformation.h): displacements in the primitive's
// space and times in ms of the engine clock.
struct rigid_point_state {
    vector3 current{{0.0, 0.0, 0.0}};
    vector3 start{{0.0, 0.0, 0.0}};
    vector3 target{{0.0, 0.0, 0.0}};
    vector3 previous_target{{0.0, 0.0, 0.0}};
    int64_t last_seen = 0;
    int64_t run_start = 0;
    bool lost = true;
};

// Tracking-hub automation settings of a primitive ("<varnix_automation_data>").
struct varnix_automation_data {
    bool active = false;
    int32_t protocol = 5;
    int32_t id_version = 1;
    int32_t lt[4] = {0, 0, 0, 0};           // <lt_1> .. <lt_4>
    std::vector<int32_t> light_tracker_ids; // run-time copy of the tracker points' ids (not saved)
    std::vector<vector3> rigid_points;      // run-time (not saved)
    double max_error = 10.0;
    double smoothness = 0.0;
    double responsiveness = 1.0;
    double extp = 0.0;
    int32_t rt_ref_id = -1;
    double rt_smoothness = 0.0;
    double rt_responsiveness = 1.0;
    double rt_extp = 0.0;
    bool rt_remove_outliers = false;
    double rt_max_pose_error = 1.0;
    bool auto_fade = true;
    double fade_time = 0.5;
    double rigid_smoothness = 0.0;
    double rigid_max_speed = 0.0;
    int32_t rigid_body_rotation_dofs = 3;
    int32_t rigid_body_translation_dofs = 7;
    int32_t rigid_body_scale_dofs = 0;
    int32_t lt_id = -1;
    bool operator==(const varnix_automation_data&) const = default;
};
void write_varnix_automation_data(std::ostream& out, const varnix_automation_data& value);
std::istream& read_varnix_automation_data(std::istream& in, varnix_automation_data& value);

// A control point of an automation entry's interpolation curve, with its two Bezier handles.
struct automation_curve_point {
    vector2 position{{0.0, 0.0}};
    vector2 handle_in{{0.0, 0.0}};
    vector2 handle_out{{0.0, 0.0}};
    bool operator==(const automation_curve_point&) const = default;
};

// One automation binding of a primitive (an external axis mapped onto a channel).
struct automation_data {
    // Every construction draws a fresh entry id from a process-wide counter (the first entry gets 1).
    automation_data();
    automation_data(const automation_data&) = default;
    automation_data& operator=(const automation_data&) = default;

    double src_v1 = 0.0;  // input minimum
    double src_v2 = 1.0;  // input maximum
    double axis_v1 = 0.0; // output minimum
    double axis_v2 = 1.0; // output maximum
    double axis_value = 0.0;
    double extra_a = 0.0;
    double extra_b = 0.0;
    int32_t axis = -1; // negative: unbound
    int32_t id = 0;    // target channel
    int32_t ad_id = 0; // entry id
    bool active = true;
    bool curve_interpolation_enable = false;
    std::vector<automation_curve_point> curve;
    bool clamp_enable = false;
    bool operator==(const automation_data&) const = default;
};
// "<automation_data>" element (written inside "<adl_iter>" by the primitive writer).
void write_automation_data(std::ostream& out, const automation_data& value);
std::istream& read_automation_data(std::istream& in, automation_data& value);

// Settings that make one projector a regular array of identical projectors.
struct projector_array {
    int32_t aw = 1; // members per row
    int32_t ah = 1; // rows
    int32_t ad = 0; // 0 grid vertical, 1 grid horizontal, 2 circle, 3 arc
    double awo = 1.0;
    double aho = 1.0;
    double z_offset = 1.0; // kept and copied, never saved
    double atl = 2.0;
    bool alt = false;
    bool operator==(const projector_array&) const = default;
};
// "<pda>\n<da>\n ... </da>\n</pda>\n"
void write_projector_array(std::ostream& out, const projector_array& value);
// Reads a "<da>" element (the caller has consumed "<pda>").
std::istream& read_projector_array(std::istream& in, projector_array& value);

} // namespace vesk::sg
