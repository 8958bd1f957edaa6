#pragma once

// object: the primitive of kind 0, a surface that shows a model of the model library, found by the
// primitive's model name. What projectors project onto, what LED and lighting content is mapped onto and
// what decorates the scene. It carries the settings that blending, composition and the scene editor read,
// a fast drawing path for picking and depth passes (quick_render), ray picking against its model's faces
// and its model's bounding box. The particle-system primitive and the depth-sensor mesher derive from it.
//
// Labels the editor shows:
//   blend_mode      0 "Use in Blending", 1 "Not for Blending", 2 "Blender", 3 "Blocker", 4 "Shadow
//                   Projection", 5 "Shadow Blocker", 6 "Dynamic"
//                   (0, 2, 4 and 6 take part in the mask blending: takes_part_in_blending)
//   display_mode    0 "Projection Surface", 1 "Decorative", 2 "LED Surface", 3 "Lighting Surface", 4 "Post FX"
//   hierarchy_mode  0 "None", 1 "Parent", 2 "Child"
//
// XML (writer's order; the reader takes the tags in any order and skips unknown ones):
//   "<object_2>\n<obj_prim>\n" base element "</obj_prim>\n" then, each as "<tag>\nvalue\n</tag>\n":
//   blending_threshold, blending_transition_time, blending_transition_threshold, blend_mode, ignore_blending,
//   normal_based_blending, normal_culling, normal_invert, swap_zy, tex_repeat, shadow_check, center_pivot,
//   splitting, comp_blend_mode, convergence, calibration_texture_name (text, escaped), display_mode,
//   hierarchy_mode, preview_transformation, display_bbox; then "\n</object_2>\n".
//   Only read: soft_edge_u / soft_edge_v (dropped), use_blending (1 sets blend mode 0), blocker (1 sets 3),
//   blender (1 sets 2), use_alpha, display_calibration_texture (display mode 1 or 0), tracking_anchors (a
//   count and that many points, dropped). An empty calibration texture name reads as "default".
//   The older "<object>" element is still read: model_name, label, init_pose, pose_matrix (4x4 row-major,
//   the first three rows kept), the absolute transformation, texture window, opacities, id, the switches
//   and automation_data, with the object's own tags as above.
//
// Threads: like every primitive, edits on the main thread and drawing on the thread with the GL context.
// Model lookups go through the library (shared: a reload elsewhere never frees a model being drawn).

#include "vesk/math/quad.h"
#include "vesk/sg/object_render.h"
#include "vesk/sg/primitive.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk::sg {

class object : public primitive {
public:
    explicit object(const std::string& name);
    object(const object& other);
    ~object() override;

    int type() const override { return default_object_type; }
    bool is_type_of(int t) const override { return t == default_object_type; }

    // Draws the model (quick_render through the model's list) or, when set, calls the draw callback with
    // the colour white at the object's opacity; then the normals when shown.
    void render(const render_parameters& parameters) override;
    // The bounding box of the closing pass in the object's own space (render_bbox without world).
    void render_overlay(const render_parameters& parameters) override;
    bool is_sequence_surface() const override;
    // Whether its blend mode takes part in the mask blending: 0 "Use in Blending", 2 "Blender", 4 "Shadow
    // Projection" and 6 "Dynamic" do (ignore_blending is the caller's to add).
    bool takes_part_in_blending() const;
    bool swaps_zy() const override { return swap_zy; }

    // The model without materials or effects, for picking and depth passes. Edited vertex positions (the
    // vertex info list) are drawn through this object's own display list in the model's object_lists,
    // recompiled when those positions change.
    virtual void quick_render(bool use_model_list);

    // The nearest hit of the ray (world space) with the model's faces, fanned from their first corner.
    // min_distance >= 0: only hits in front farther than it; < 0: hits on either side. False without a hit
    // (hit untouched) or without a model.
    bool intersect_ray(const vector3& origin, const vector3& direction, vector3& hit, double min_distance) const;

    // Corners of the library model's box; (1, 1, 1) / (0, 0, 0) without a model. With world, only the corner
    // is mapped by the world matrix (without offsets).
    vector3 get_model_bbox_max(bool world) const;
    vector3 get_model_bbox_min(bool world) const;

    // A hierarchy child (mode 2) with a parent shows its parent's texture.
    virtual uint32_t get_texture() const;
    uint32_t texture = 0;
    // The quad of the screen texture the show hands over, and the screen's regions (primitive_properties.h).
    math::quad screen_texture_quad;
    std::map<int32_t, math::quad> screen_regions;

    int32_t get_display_mode() const { return display_mode; }
    int32_t get_hierarchy_mode() const { return hierarchy_mode; }
    // With propagate, every descendant that counts as an object gets 2 for mode 1 or 2, else 0.
    void set_hierarchy_mode(int32_t mode, bool propagate);
    // True turns a comp_blend_mode of 0 into 1 and keeps others; false sets 0.
    void set_use_alpha(bool use_alpha);

    void set_normals_color(double r, double g, double b);
    void set_normals_length(double length);
    void set_show_normals(bool show);
    const vector3& get_normals_color() const { return normals_color_; }
    double get_normals_length() const { return normals_length_; }
    bool get_show_normals() const { return show_normals_; }

    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;

    // Fields, named after their XML tags.
    math::quad mask_quad;
    double blending_threshold = 0.0;
    double blending_transition_time = 1.0;
    double blending_transition_threshold = 0.0;
    double convergence = 1.0;
    bool preview_transformation = false;
    int32_t blend_mode = 0;
    bool ignore_blending = false;
    bool normal_based_blending = false;
    bool normal_culling = false;
    bool normal_invert = false;
    bool tex_repeat = false;
    bool swap_zy = false;
    bool shadow_check = true;
    bool center_pivot = true;
    bool splitting = false;
    int32_t comp_blend_mode = 0;
    std::function<void(int)> draw_callback;
    int32_t display_mode = 0;
    int32_t hierarchy_mode = 0;
    std::string calibration_texture_name = "default"; // an empty name reads as "default" too
    std::vector<vector3> vertex_positions;
    // The GPU vertex tracking's stamps and tracked positions (object_render.h).
    object_tracking_state tracking_state;

private:
    void read_object_2(std::istream& in);
    void read_legacy(std::istream& in);
    // One tag both forms share; false when the tag is not one of them.
    bool read_shared_tag(std::istream& in, const std::string& tag);
    void flag_normals_list() const;

    vector3 normals_color_{{1.0, 0.661, 0.153}};
    double normals_length_ = 1.0;
    bool show_normals_ = false;
};

// Möller-Trumbore in the single precision of the drawing path: the ray parameter t, 0 for no hit (parallel
// within 1e-5, outside the triangle, or |t| <= 1e-5).
float intersect_triangle(const vector3& origin, const vector3& direction, const vector3& a, const vector3& b,
                         const vector3& c);

} // namespace vesk::sg
