#pragma once

// projector: a virtual camera that stands for a physical display device (kind 4 projector, 5 camera, 10 moving
// light); the views of a projector become the server's outputs. Its views are those of its projector keys
// (the current key's current view control, else its own view); it carries a device model, the settings of a
// projector array, moving-light settings and three fades used by fixture tracking (tracking_fade.cpp).
//
// XML "<projector>": the camera items of virtual_camera.h, then type, calib_view, view_flip, view_rotation,
// brightness, contrast, the moving-light values, "<bmn>" (device model name), "<pda>" and "<version>" 3. Older
// elements are upgraded when read: without a version the `ipt` flag is set, below version 3 every view takes
// its pose from its calibration (view_control::apply_calibration); `<cam_mode>` is the older kind. A device
// model name the database lacks keeps its name (with the default model's type and file, logged once), so
// saving again loses nothing.
//
// Fixture pan and tilt come from the DMX fixture data (calibration_tools::fixture_data_source); without one,
// get_fixture_pan_tilt answers (0, 0) and logs once. A fixture whose range has equal ends gives 0 for that
// axis instead of dividing by zero.
//
// Threads: edits on the main thread; the drawing thread reads.

#include "vesk/gl/texture_rectangle.h"
#include "vesk/sg/value_ramp.h"
#include "vesk/sg/virtual_camera.h"

#include <string>
#include <vector>

namespace vesk::sg {

class projector_animation_key;

class projector : public virtual_camera {
public:
    explicit projector(const std::string& name);
    projector(const projector& other);
    ~projector() override;

    int type() const override { return display_type; }
    bool is_type_of(int t) const override { return t == display_type || t == virtual_camera_type; }
    void render(const render_parameters& parameters) override;

    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;

    // The current projector key's current view control, else the projector's own view.
    view_control& get_view_control() override;
    const view_control& get_view_control() const override;
    void apply_current_view_position() override;
    // Places the children on the array's cells (display_primitive.h); true when laid out or when the array is
    // 1 x 1, false (nothing moved) when the children do not fill the cells exactly.
    bool layout_array() override;
    // The view's pose becomes the primitive's (translation; also into the current key unless locked).
    void apply_view(const view_control& view);

    // Kind 4, 5 or 10 with its defaults (model, colour, aspect, field of view, resolution, device model); a
    // label equal to the model name follows the kind's name ("Projector", "Camera", "Moving Light"); any
    // other kind is reported and changes nothing (display_primitive.cpp).
    void set_display_kind(int t);
    // The factory's and the editor's name for set_display_kind.
    void set_type(int kind) { set_display_kind(kind); }
    int32_t get_input_device_id() const { return linked_camera_data_id; }
    // True when the primitive's id is among the current key's visibility ids (blockers when asked).
    bool shows_primitive(const primitive* p, bool include_blockers) const;

    // --- Tracking fades ---------------------------------------------------------------------------------------
    double get_tracking_factor(int64_t now_ms) const;
    double get_tracking_factor() const;
    bool is_blocker_fading_in(int64_t now_ms) const;
    bool is_tracker_fading_in(int64_t now_ms) const;
    std::string get_tracking_status_text(int64_t now_ms) const;
    std::string get_tracking_status_text() const;

    // --- Fields (declaration order; defaults of the named constructor) ------------------------------------------
    int32_t display_type = projector_type; // saved as <type>
    gl::texture_rectangle static_blend_texture;
    bool static_blend_dirty = true;
    int32_t view_flip = 0;     // 0 front, 4 flip, 5 flop
    int32_t view_rotation = 0; // 0, 1 (90), 2 (180), 3 (270)
    bool calib_view = true;
    bool calibration_selected = false; // never saved
    double brightness = 0.0;
    double contrast = 1.0;
    double mlvi = 1.0;
    double mlf = 0.1;
    int32_t mlgi = 0;
    double mlgs = 0.0;
    double ml_iris = 1.0;
    value_ramp blocker_fade;
    value_ramp tracker_fade;
    value_ramp flip_fade;
};

// The current key of any primitive when it is a projector key, else null.
projector_animation_key* get_current_projector_key(primitive& p);
const projector_animation_key* get_current_projector_key(const primitive& p);
// (pan, tilt) of the current projector key's DMX fixture, each normalised by its range; (0, 0) without a
// projector key or fixture data, 0 for an axis whose range is empty.
vector2 get_fixture_pan_tilt(const primitive& p);
// The ids of the surfaces a display needs, looked up below `root` (scene_graph::get_display_target_ids): for
// a projector, the non-blocker visibility ids of its current key's fixture preset (every view's when no preset
// index is set), then the parent of each LED surface among them; for an LED processor, its current key's
// linked ids; empty for an unknown id or any other primitive.
std::vector<int32_t> get_display_target_ids(primitive& root, int32_t display_id);

} // namespace vesk::sg
