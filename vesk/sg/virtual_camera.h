#pragma once

// virtual_camera: a primitive that looks into the scene (kind 1). Its pose, lens and near/far planes come from
// its view control; the primitive's own translation, rotation and scale setters move that view. It also keeps
// the display settings the scene renderer uses when it draws what the camera projects (projection colour,
// texture mix, shadow map, beam and portal looks, output resolution, blend and light channels).
//
// XML "<virtual_camera>": "<vc_object>" (the base element), "<vc_view_control>" (the view), then one line
// form per setting (virtual_camera.cpp lists the order, which is the contract); the reader takes them in any
// order, skips unknown tokens, reports a wrong closing tag and goes on.
//
// Threads: edits on the main thread; begin_render/end_render on the drawing thread (GL context current).

#include "vesk/math/vector/vector.h"
#include "vesk/sg/display_device_models.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/primitive_data.h"
#include "vesk/sg/view_control.h"

#include <cstdint>
#include <vector>

namespace vesk::sg {

class virtual_camera : public primitive {
public:
    using vector4 = math::vector<4, double>;

    explicit virtual_camera(const std::string& name);
    virtual_camera(const virtual_camera& other);
    ~virtual_camera() override;

    int type() const override { return virtual_camera_type; }
    bool is_type_of(int t) const override { return t == virtual_camera_type; }
    void render(const render_parameters& parameters) override;

    // The base reset, then the current view reset and its eye copied into the translation.
    void reset_transformation() override;
    // Each sets the base value and moves the current view the same way, then lays out the array. The scale's
    // z (at least 0.01) is the view's distance and pyramid length (display_primitive.cpp).
    void set_translation_abs(const vector3& v, bool to_key) override;
    void set_scale_abs(const vector3& v, bool to_key) override;
    void set_rotation_abs(const vector3& v, bool to_key) override;
    // Zeroes the current view's pan and tilt, then sets the matrix as every primitive does.
    void set_local_matrix(const matrix3x4& m, bool flag) override;
    // The view's frame becomes the translation and the rotation (rotating X, Y, Z Euler angles, degrees),
    // into the current key too; the view is not written back and no array is laid out.
    virtual void set_from_view(const view_control& view);
    void sync_from_view();
    // The current view's field of view (handed on to its calibration when that follows the view).
    void set_fovy(double degrees);
    // R * S | t of the current view (frame with pan and tilt applied, the primitive's scale); the
    // argument is ignored: the pose comes from the view.
    matrix3x4 get_local_matrix(bool with_offsets) const override;

    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;

    // --- Views ----------------------------------------------------------------------------------------------
    virtual view_control& get_view_control();
    virtual const view_control& get_view_control() const;
    view_control& get_own_view() { return own_view; }
    const view_control& get_own_view() const { return own_view; }
    // The view frame's translation becomes the primitive's translation.
    virtual void apply_view_position(const view_control& view);
    virtual void apply_current_view_position();
    // Places the children of an array display (projector.h); a plain camera has no array: false.
    virtual bool layout_array() { return false; }
    // Aims the current view at a point, then takes its position and lays out the array.
    double look_at_point(const vector3& point);

    // --- GL set-up (a push on both matrix stacks; pair with end_render) ----------------------------------------
    void begin_render(double aspect);
    void begin_render(const matrix4x4& parent, double aspect);
    void end_render();

    math::vector<2, int32_t> get_resolution() const { return projector_resolution; }

    // --- Fields (declaration order; defaults of the named constructor) ------------------------------------------
    std::vector<vector3> marker_points; // drawn as markers, never saved
    view_control own_view;
    int32_t linked_camera_data_id = -1;
    bool view_edit_mode = false; // never saved
    sg::device_model device_model{4, "Projector", "projector.obj"};
    bool enable_shading = false;
    vector4 projection_color{{1.0, 1.0, 1.0, 1.0}}; // r, g, b saved
    double texture_projection_mix = 0.8;
    double texture_colorize = 0.0;
    bool enable_shadow_map = true;
    math::vector<2, int32_t> shadow_map_resolution{{512, 512}};
    double shadow_map_z_offset = 0.001;
    double beam_opacity = 1.0;
    double beam_noise_scale = 1.0;
    double portal_density = 1.0;
    double portal_intensity = 1.0;
    double projector_power = 20.0;
    math::vector<2, int32_t> projector_resolution{{1920, 1080}};
    uint32_t blend_channel = 0;
    uint32_t light_channel = 0;
    projector_array pda;

protected:
    // Items 2 to 19 of the element (shared with the projector's element).
    void save_camera_items(std::ostream& out, bool with_children) const;
    // One recognised camera tag (its opening token already read); false when the tag is not one of them.
    bool load_camera_item(std::istream& in, const std::string& token);
    // The parent's world matrix, identity without a parent or with `ipt`.
    matrix3x4 parent_frame() const;
};

} // namespace vesk::sg
