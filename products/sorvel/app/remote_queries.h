#pragma once

// What the remote connection's replies and calibration requests read and change outside the project data:
// the scene (its primitives, displays, view controls and calibrations), the DMX manager, the cue interface
// and the show's layers. Each is a query interface named after what it stands for; the component that owns
// the real thing provides it (the scene graph, the DMX and cue subsystems, the show). Until a provider is
// installed the slot is null and the replies follow their own rules for an empty source:
//   scene     the scene list is empty: <scene_graph> and <sg_transform> list nothing, <outputs_info> has no
//             display, and the calibration requests find no display (no reply; update_output_data still
//             recolours the outputs, which live in the project data)
//   dmx       no presets and no live fixtures: <artnet_presets> with count 0, no fixture information
//   cues      no entries: <cue_list> with count 0
//   layers    no current sequence: <layer_list> is not sent
// The media names and the servers' outputs come from the project data itself.
//
// Threads: main thread (the remote connection's dispatcher); a provider takes its own locks.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

// A 3x4 transform or pose, row after row.
using remote_matrix_3x4 = std::array<double, 12>;
// A 4x4 projection matrix in its storage order.
using remote_matrix_4x4 = std::array<double, 16>;
using remote_vec3 = std::array<double, 3>;

// The scene primitive types the remote replies tell apart.
inline constexpr int32_t remote_type_virtual_camera = 1;
inline constexpr int32_t remote_type_projector = 4;
inline constexpr int32_t remote_type_led_processor = 6;
inline constexpr int32_t remote_type_moving_light = 10;

inline bool is_display_type(int32_t type)
{
    return type == remote_type_projector || type == remote_type_moving_light;
}

// One corner of a face: vertex, normal and texture indices.
struct remote_face_corner {
    int32_t vi = 0;
    int32_t ni = 0;
    int32_t ti = 0;
};

// A primitive's model (`model_3d`) as <model_3d> writes it.
struct remote_model_3d {
    std::string model_name;
    std::string display_name;
    std::vector<remote_vec3> vertices;
    std::vector<remote_vec3> normals;
    std::vector<remote_vec3> texture_coordinates;
    // Each face: its corners, walking its half-edges from the first one.
    std::vector<std::vector<remote_face_corner>> faces;
};

// A scene primitive as the replies read it.
struct remote_primitive {
    int32_t id = -1;
    int32_t type = 0;
    std::string name;
    bool rse = false;                  // reported to remote clients
    remote_matrix_3x4 own_transform{}; // composed of its component transforms
    remote_matrix_3x4 scene_transform{};
    std::optional<remote_model_3d> model;
};

// A display primitive (projector or moving light) with its presets and its current projector key.
struct remote_display {
    std::vector<std::string> preset_names;  // the animation keys, in list order
    int32_t current_preset = -1;            // -1: none
    bool has_projector_key = false;         // the current preset is a projector key
    std::vector<int32_t> view_control_refs; // the key's view controls' `prim_ref_id`, in order
    int32_t current_view_control = -1;      // index in view_control_refs; -1 none
};

// One view control's calibration, as <output_data> writes it.
struct remote_calibration {
    std::vector<remote_vec3> points; // every 3D point, active or not
    std::vector<remote_vec3> pixels;
    std::vector<bool> active;
    remote_matrix_4x4 projection{}; // for the view control's gl_near and gl_far
    remote_matrix_3x4 pose{};
};

// The scene editor's calibration display state that <output_data> reports.
struct remote_editor_state {
    bool display_grid = false;
    bool registration_mode = false;
    bool display_calib_line = false;
    bool enable_blending = false;
};

// The scene graph and its editor, as the remote connection reads and edits them.
class remote_scene_query {
public:
    virtual ~remote_scene_query() = default;

    // The scene list: every primitive except virtual cameras and LED processors, in the graph's order.
    virtual std::vector<int32_t> get_non_display_primitive_ids() const = 0;
    // Every primitive in the graph's flat order (index 0 to count - 1).
    virtual std::vector<int32_t> get_primitive_ids() const = 0;
    virtual std::optional<remote_primitive> find_primitive(int32_t id) const = 0;
    // The display's presets and key; nothing unless the primitive is a projector or a moving light.
    virtual std::optional<remote_display> find_display(int32_t id) const = 0;
    // The calibration of the display's current projector key for that reference; nothing when there is no
    // such key or view control.
    virtual std::optional<remote_calibration> find_calibration(int32_t id, int32_t sg_id) const = 0;
    virtual remote_editor_state editor_state() const = 0;

    // Sets or clears the primitive's remote mark.
    virtual void set_remote_mark(int32_t id, bool marked) = 0;
    // Makes the preset with that index current; an index outside the list changes nothing.
    virtual void set_current_preset(int32_t id, int32_t index) = 0;
    // The current key appends a fresh view control for the reference and makes it current (re-expressed
    // relative to the reference when the scene has it).
    virtual void add_view_control(int32_t id, int32_t sg_id) = 0;
    // The current key removes every view control of the reference, keeps its current index, and appends a
    // default one when none is left.
    virtual void delete_view_controls(int32_t id, int32_t sg_id) = 0;

    // Calibration edits of the view control for (id, sg_id) (each does nothing when it is missing).
    // The number of active points.
    virtual size_t active_point_count(int32_t id, int32_t sg_id) const = 0;
    // The projection of a 3D point by the calibration.
    virtual std::optional<remote_vec3> project_point(int32_t id, int32_t sg_id, const remote_vec3& point) const = 0;
    // Takes the three lists as its points, pixels and active flags (the calibration checks their lengths).
    virtual void set_calibration_lists(int32_t id, int32_t sg_id, const std::vector<remote_vec3>& points,
                                       const std::vector<remote_vec3>& pixels, const std::vector<bool>& active) = 0;
    // Makes point `index` current, stores the pixel as its pixel and marks it active, then sets its active flag
    // (re-placing it at fallback when it cannot be projected).
    virtual void set_current_point(int32_t id, int32_t sg_id, int32_t index, const remote_vec3& pixel, bool activate,
                                   const remote_vec3& fallback) = 0;
    // The view control applies its calibration, composed with the primitive's parent transform.
    virtual void apply_calibration(int32_t id, int32_t sg_id) = 0;
    // Pan and tilt of the fixture linked to a moving light's current key, normalised to 0..1.
    virtual std::optional<std::array<double, 2>> fixture_pan_tilt(int32_t id) const = 0;
    // Sets that fixture's pan and tilt from 0..1 values (the fixture clamps them).
    virtual void set_fixture_pan_tilt(int32_t id, double pan, double tilt) = 0;
};

// The DMX manager: its presets and live fixtures, each list read under its fixture mutex.
class remote_dmx_query {
public:
    virtual ~remote_dmx_query() = default;
    virtual std::vector<std::string> preset_names() const = 0;
    virtual int32_t current_preset() const = 0;
    virtual std::vector<std::string> fixture_names() const = 0;
    // The XML description of live fixture `index` when it is a "barco_dml_1200" or "fixture_template";
    // nothing for other types or an index outside the list.
    virtual std::optional<std::string> fixture_info(int32_t index) const = 0;
};

// The cue interface: the entry names of one cue list (none for an id that names no list).
class remote_cue_query {
public:
    virtual ~remote_cue_query() = default;
    virtual std::vector<std::string> cue_entry_names(int32_t cue_list_id) const = 0;
};

// The show: the names of every layer of every screen of the current sequence, screen by screen; nothing
// when there is no current sequence.
class remote_layer_query {
public:
    virtual ~remote_layer_query() = default;
    virtual std::optional<std::vector<std::string>> current_sequence_layer_names() const = 0;
};

// The providers the model installs (null: none yet).
struct remote_queries {
    remote_scene_query* scene = nullptr;
    remote_dmx_query* dmx = nullptr;
    remote_cue_query* cues = nullptr;
    remote_layer_query* layers = nullptr;
};

} // namespace sorvel
