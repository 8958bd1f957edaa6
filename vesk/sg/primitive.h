#pragma once

// primitive: the node class of the 3D scene. Every element of a scene (a surface showing a model, a projector,
// a camera, a moving light, an LED processor, a depth sensor, a tracked body, a measurement, a curve, a
// volumetric model, an empty group node) is a primitive of one kind; the kind's number is `type()`, and
// `is_type_of(t)` answers whether it counts as kind t (a camera also counts as a virtual camera, a particle
// system as an object). The table of kinds:
//
//   id  enumerator                 class                       is_type_of holds for
//    0  default_object_type        object                      0
//    1  virtual_camera_type        virtual_camera              1
//    2  volumetric_model_type      volumetric_model            2
//    3  corvax_primitive_type      corvax_primitive            3
//    4  projector_type             projector (kind 4)          4 and 1
//    5  camera_type                projector (kind 5)          5 and 1
//    6  led_processor_type         led_processor               6
//    7  null_primitive_type        null_primitive              7 (the scene root is one)
//    8  particle_system_type       particle_system_primitive   8 and 0
//    9  automation_type            automation_primitive        9
//   10  moving_light_type          projector (kind 10)         10 and 1
//   11  measurement_type           measurement_primitive       11
//   12  curve_type                 curve_primitive             12
//   13  depth_sensor_type          depth_sensor_primitive      13, its display kind (4, 5 or 10), and 1
//   14  depth_sensor_mesher_type   depth_sensor_mesher         14 and 0
//
// The base class answers false to every is_type_of. `is_display` (below the class) holds for the displays: is-of
// 4, 5 or 10.
//
// Placement is a chain of transformations (angles in degrees):
//   local = init_pose . pose_matrix . transformation_freeze . T(t) . T(tco) . R(axis, a) . Rx . Ry . Rz
//           . S(scale_abs) . T(-tco) . S(scale_freeze)
// with the offsets added to t, the rotations and a when asked; the world matrix puts the parent's world
// matrix in front unless `ipt` (ignore parent transformation) is set. Nothing is cached.
//
// XML: each kind writes its own element around the base element "<primitive>" (read also as "<object>"); the
// writer's tag order is fixed (primitive_xml.cpp), the reader takes tags in any order and skips unknown ones.
// Texts are written escaped ("&", "<", ">", line ends) and read back decoded; texts of older files read as they
// were. A failed write is reported to the caller of write_primitive (primitive_xml.h) and logged.
//
// Ownership: the parent owns its children through shared pointers (composite, primitive_tree.h); primitives
// name their library model by `model_name` only.
//
// Threads: edits on the main thread; render threads only read. No lock of its own.

#include "vesk/math/matrix.h"
#include "vesk/math/quad.h"
#include "vesk/math/vector/vector.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/view_control.h"
// after the two above: the key list holds view controls and fixture presets by value
#include "vesk/sg/animation_key.h"
#include "vesk/sg/primitive_data.h"
#include "vesk/sg/primitive_render_parameters.h"
#include "vesk/sg/primitive_tree.h"
#include "vesk/sg/value_ramp.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk::sg {

class model_3d;

// Kind numbers (type ids). A display is a projector of kind 4, 5 or 10.
enum primitive_type : int {
    default_object_type = 0,
    virtual_camera_type = 1,
    volumetric_model_type = 2,
    corvax_primitive_type = 3,
    projector_type = 4,
    camera_type = 5,
    led_processor_type = 6,
    null_primitive_type = 7,
    particle_system_type = 8,
    automation_type = 9,
    moving_light_type = 10,
    measurement_type = 11,
    curve_type = 12,
    depth_sensor_type = 13,
    depth_sensor_mesher_type = 14,
};
inline constexpr int primitive_type_count = 15;
// A creation code only (primitive_factory.h): a virtual camera shown as a virtual projector; no primitive
// reports it as its type.
inline constexpr int virtual_projector_code = 15;

class primitive : public composite<primitive> {
public:
    explicit primitive(const std::string& model_name);
    primitive(const primitive& other);
    primitive& operator=(const primitive&) = delete;
    ~primitive() override;

    // --- Kind --------------------------------------------------------------------------------------------
    virtual int type() const = 0;
    virtual bool is_type_of(int t) const;

    // --- Model and name ----------------------------------------------------------------------------------
    // When the label was never customised (it equals the present model's label), it follows the new model;
    // with reset the transformation is reset. True when the library has a model of that name.
    virtual bool set_model_name(const std::string& name, bool reset);
    const std::string& get_model_name() const { return model_name_; }
    const std::string& get_name() const { return label_; }
    void set_name(const std::string& text);
    // The library model named model_name, or null (shared: a reload elsewhere never frees it under us).
    virtual std::shared_ptr<model_3d> get_model() const;

    // --- Drawing (bodies land with the scene renderer) -----------------------------------------------------
    virtual void render(const render_parameters& parameters) = 0;
    virtual void render_overlay(const render_parameters&) {}
    virtual bool is_sequence_surface() const { return false; }
    void set_in_sequence(bool value) { in_sequence_ = value; }
    bool get_in_sequence() const { return in_sequence_; }

    // --- Transformations ---------------------------------------------------------------------------------
    virtual void reset_transformation();
    virtual void reset();
    virtual void reset_translation_offset();
    virtual void reset_rotation_offset();
    virtual void reset_tco();
    virtual void reset_pose_matrices();
    virtual void request_init_pose() { init_pose_pending_ = true; }
    virtual void set_init_pose(const matrix3x4& m);
    virtual void set_pose_matrix(const matrix3x4& m) { pose_matrix_ = m; }
    virtual void freeze_transformation();
    virtual void reset_freeze();
    virtual void set_translation_abs(const vector3& v, bool to_key);
    virtual void set_scale_abs(const vector3& v, bool to_key);
    virtual void set_rotation_abs(const vector3& v, bool to_key);
    virtual void set_axis_rotation(const vector3& v) { axis_rotation_ = v; }
    virtual void set_axis_rotation_angle(double a, bool to_key);
    virtual void move_tco(const vector3& v);
    virtual void set_translation_offset(const vector3& v) { translation_offset_ = v; }
    virtual void set_rotation_offset(const vector3& v);
    virtual void set_rotation_angle_offset(double a) { rotation_angle_offset_ = a; }
    void set_tco(const vector3& v) { tco_ = v; }
    void set_scale_freeze(const vector3& v) { scale_freeze_ = v; }
    void set_transformation_freeze(const matrix3x4& m) { transformation_freeze_ = m; }

    virtual matrix3x4 get_init_pose() const { return init_pose_; }
    virtual matrix3x4 get_pose_matrix() const { return pose_matrix_; }
    // transformation_freeze . S(scale_freeze) (with the y/z exchange of an object that swaps them).
    virtual matrix3x4 get_freeze_matrix() const;
    matrix3x4 get_pose_transformation() const;
    const matrix3x4& get_transformation_freeze() const { return transformation_freeze_; }
    bool get_init_pose_pending() const { return init_pose_pending_; }
    const vector3& get_translation_abs() const { return translation_abs_; }
    const vector3& get_scale_abs() const { return scale_abs_; }
    const vector3& get_rotation_abs() const { return rotation_abs_; }
    const vector3& get_axis_rotation() const { return axis_rotation_; }
    double get_axis_rotation_angle() const { return axis_rotation_angle_; }
    const vector3& get_scale_freeze() const { return scale_freeze_; }
    const vector3& get_tco() const { return tco_; }
    const vector3& get_translation_offset() const { return translation_offset_; }
    const vector3& get_rotation_offset() const { return rotation_offset_; }
    double get_rotation_angle_offset() const { return rotation_angle_offset_; }

    virtual matrix3x4 get_local_matrix(bool with_offsets) const;
    virtual matrix3x4 get_world_matrix(bool with_offsets) const;
    virtual matrix3x4 get_world_matrix_without_pose(bool with_offsets) const;
    virtual matrix3x4 get_inverse_world_matrix(bool with_offsets) const;
    virtual matrix3x4 get_parent_world_matrix() const;
    virtual vector3 get_world_position(const vector3& point, bool with_offsets) const;
    // The nearest rotation of the world matrix's linear part, and its translation.
    void get_world_frame(bool with_offsets, math::matrix<3, 3, double>& rotation, vector3& position) const;
    vector3 get_freeze_translation() const;

    // GL: multiply the current model-view matrix (compatibility profile; the caller keeps the matrix stack).
    void gl_apply_pose() const;
    void gl_apply_freeze() const;
    void gl_apply_trs() const;
    void gl_apply_scale_freeze() const;
    void gl_apply_transformation(bool world) const;
    // Objects that exchange their y and z axes (object.h) answer true; the chain then swaps the second and
    // third columns of its linear part.
    virtual bool swaps_zy() const { return false; }
    virtual void set_world_matrix(const matrix3x4& m, bool flag);
    virtual void set_local_matrix(const matrix3x4& m, bool flag);

    // --- Texture window and resolution --------------------------------------------------------------------
    virtual void set_tex_transfer_start(const vector2& v) { tex_transfer_start_ = v; }
    virtual void set_tex_transfer_end(const vector2& v) { tex_transfer_end_ = v; }
    const vector2& get_tex_transfer_start() const { return tex_transfer_start_; }
    const vector2& get_tex_transfer_end() const { return tex_transfer_end_; }
    // The texture window on the model's texture-coordinate rectangle (the unit square with normalize_tex); the
    // window's corners themselves without a model.
    vector2 get_tex_coord_min() const;
    vector2 get_tex_coord_max() const;
    const vector2& get_pix_res() const { return pix_res_; }
    // pix_res truncated: (width, height).
    std::pair<int, int> get_render_resolution() const;

    // --- Model geometry (empty, null or zero without a library model) ---------------------------------------
    std::vector<vector3> get_model_vertices() const;
    virtual std::vector<vector3> get_transformed_model_vertices(bool apply_freeze) const;
    virtual std::vector<vector3> get_world_model_vertices() const;
    vector3 get_model_centre(bool world) const;
    static const std::vector<vector3>& get_empty_list();

    // --- Custom screen bounding box ----------------------------------------------------------------------------
    void reset_custom_bbox();
    // csbbm, or with ucsx / ucsy the width / height recomputed from the model's first triangle.
    math::quad get_custom_bbox_quad() const;
    void set_pix_res(const vector2& v) { pix_res_ = v; }

    // --- Opacity (a ramp on the millisecond clock) ---------------------------------------------------------
    // The *_at forms take the time from the caller (the frame time, or a test's clock).
    virtual double get_opacity() const;
    double get_opacity_at(int64_t now_ms) const;
    virtual void set_opacity(double v, bool to_key);
    void fade_in(bool to_key, int64_t duration_ms);
    void fade_out(bool to_key, int64_t duration_ms);
    void fade_in_at(bool to_key, int64_t duration_ms, int64_t now_ms);
    void fade_out_at(bool to_key, int64_t duration_ms, int64_t now_ms);
    const value_ramp& get_opacity_ramp() const { return opacity_; }

    // --- Look, limits and vertex-tracking settings --------------------------------------------------------
    virtual void set_silhouette_opacity(double v);
    virtual double get_silhouette_opacity() const { return silhouette_opacity_; }
    virtual void set_silhouette_pj_size(double v);
    virtual double get_silhouette_pj_size() const { return silhouette_pj_size_; }
    // The limits keep their value when given a negative number or NaN.
    virtual void set_max_speed_t(double v)
    {
        if (v >= 0.0)
            max_speed_t_ = v;
    }
    virtual void set_max_acc_t(double v)
    {
        if (v >= 0.0)
            max_acc_t_ = v;
    }
    virtual void set_max_speed_r(double v)
    {
        if (v >= 0.0)
            max_speed_r_ = v;
    }
    virtual void set_max_acc_r(double v)
    {
        if (v >= 0.0)
            max_acc_r_ = v;
    }
    virtual void set_max_speed_s(double v)
    {
        if (v >= 0.0)
            max_speed_s_ = v;
    }
    virtual void set_max_acc_s(double v)
    {
        if (v >= 0.0)
            max_acc_s_ = v;
    }
    double get_max_speed_t() const { return max_speed_t_; }
    double get_max_acc_t() const { return max_acc_t_; }
    double get_max_speed_r() const { return max_speed_r_; }
    double get_max_acc_r() const { return max_acc_r_; }
    double get_max_speed_s() const { return max_speed_s_; }
    double get_max_acc_s() const { return max_acc_s_; }
    double get_v_radius() const { return v_radius_; }
    void set_v_radius(double v) { v_radius_ = v; }
    double get_v_sigma() const { return v_sigma_; }
    void set_v_sigma(double v) { v_sigma_ = v; }
    double get_v_gauss_norm() const { return v_gauss_norm_; }
    void set_v_gauss_norm(double v);
    double get_v_fade_time() const { return v_fade_time_; }
    void set_v_fade_time(double v);
    double get_v_max_passive_distance() const { return v_max_passive_distance_; }
    void set_v_max_passive_distance(double v) { v_max_passive_distance_ = v; }
    int get_v_max_track() const { return v_max_track_; }
    void set_v_max_track(int v) { v_max_track_ = v; }
    bool get_v_tracking() const { return v_tracking_; }
    void set_v_tracking(bool b);
    bool get_silh_aa() const { return silh_aa_; }
    void set_silh_aa(bool b) { silh_aa_ = b; }
    bool get_normalize_tex() const { return normalize_tex_; }
    void set_normalize_tex(bool b) { normalize_tex_ = b; }
    int get_fade_bbox() const { return fade_bbox_; }
    void set_fade_bbox(int id) { fade_bbox_ = id; }
    bool get_model_culling() const { return model_culling_; }
    void set_model_culling(bool b) { model_culling_ = b; }
    bool get_front_face_culling() const { return front_face_culling_; }
    void set_front_face_culling(bool b) { front_face_culling_ = b; }

    // Editor and show flags.
    bool sel = false;
    bool sel_anim = false;
    bool rse = false;
    bool ipt = false;
    bool ucsx = false;
    bool ucsy = false;
    bool scale_locked = false;
    bool resolution_aspect_ratio_locked = false;
    bool display_bbox = false;
    bool bbox_option = false;
    float bbox_alpha = 1.0f;
    vector3 ambiant_c{{0.1, 0.1, 0.1}};
    vector3 diffuse_c{{0.9, 0.9, 0.9}};
    vector3 specular_c{{0.0, 0.0, 0.0}};
    double specular_decay = 0.1;
    std::string smd;
    // Custom screen bounding box.
    matrix3x4 csbbti = matrix3x4::identity();
    math::quad csbbm;
    vector2 csbbo{{0.0, 0.0}};

    // --- Animation keys ------------------------------------------------------------------------------------
    animation_key_list& get_keys() { return keys_; }
    const animation_key_list& get_keys() const { return keys_; }

    // --- Automation entries ---------------------------------------------------------------------------------
    varnix_automation_data& get_varnix_automation_data() { return varnix_automation_data_; }
    const varnix_automation_data& get_varnix_automation_data() const { return varnix_automation_data_; }
    std::vector<automation_data>& get_automation_data_list() { return automation_data_list_; }
    const std::vector<automation_data>& get_automation_data_list() const { return automation_data_list_; }
    void add_default_automation_data();
    automation_data* get_automation_data(int index);
    automation_data* get_current_automation_data();
    void remove_automation_data(int index);
    int get_current_ad_id() const { return current_ad_id_; }
    void set_current_ad_id(int id) { current_ad_id_ = id; }
    // The tracking hub's automation is on, or an active entry is bound to an axis (the default entry every
    // primitive holds is active on no axis and moves nothing).
    bool has_active_automation() const;

    // --- Keys and parents ----------------------------------------------------------------------------------------
    // The last key with the id, when it is a projector key; else null.
    projector_animation_key* find_projector_key(int id) const;
    // The current projector key of the parent when the parent counts as a camera (kind 5); else null.
    projector_animation_key* get_parent_camera_key() const;

    // Whether o's id is in the visibility list of this primitive's current projector key or, without one, of
    // its view (a virtual camera's); blockers count only with include_blockers. False for other primitives.
    bool sees(const primitive& o, bool include_blockers) const;

    // --- Per frame -------------------------------------------------------------------------------------------------
    // For this primitive and its descendants, depth first: true while some opacity fade is still running.
    bool update_tree(int64_t now_ms);

    // --- Tracker points and vertex tracking -------------------------------------------------------------------
    const std::vector<ps_item>& get_own_points() const { return points_; }
    std::vector<ps_item>& get_own_points() { return points_; }
    virtual std::vector<ps_item> get_points(bool include_children, bool exclude_own);
    virtual std::vector<ps_item> get_world_points(bool include_children, bool exclude_own);
    int find_point_at(const vector3& p) const;
    void toggle_point_at(const vector3& p, bool select_only);
    int get_selected_point() const { return selected_point_; }
    // The selected point takes the id; with vertex tracking on, a changed id rebuilds the weights.
    void set_selected_point_id(int id);
    std::vector<vector3> get_world_point_positions(bool include_children);
    void update_rigid_points();
    // The own tracker points as GL points in the primitive's local frame (the caller sets the world
    // transform, the point size and depth test off): the selected point yellow, every other one (1 - s, s, 0,
    // s) by its coverage s, the sum of exp(-d^2 / (2 v_sigma^2)) over the vertices closer than v_radius (world
    // distances). The coverages are kept per drawing thread and recomputed only when their inputs change.
    void draw_tracking_points() const;
    const std::vector<vertex_info>& get_vertex_info_list() const { return vertex_info_list_; }
    bool get_has_vertex_info() const { return has_vertex_info_; }
    int get_sel_vertex_index() const { return sel_vertex_index_; }
    void set_vertex_info(std::vector<vertex_info> list, int sel_vertex_index);
    void clear_vertex_info();
    void rebuild_vertex_info();
    // Weights of every vertex towards the listed vertices (psi: the tracker point at that vertex, if any).
    void compute_vertex_weights(const std::vector<int>& vertex_indices, bool append);
    std::vector<vector3> get_vertex_info_positions() const;
    // The tracked motion of each rigid point (deformation.h), kept beside the points, never saved.
    std::vector<rigid_point_state>& get_rigid_point_states() { return rigid_point_states_; }
    bool get_vertex_data_changed() const { return vertex_data_changed_; }
    void set_vertex_data_changed(bool changed_value) { vertex_data_changed_ = changed_value; }

    // --- XML ---------------------------------------------------------------------------------------------------
    // Each kind reads and writes its own element; the base definitions read and write the "<primitive>"
    // element (the kinds call them where their element holds it). load leaves the stream where it was when
    // the next token is not the element's opening tag.
    virtual std::istream& load(std::istream& in) = 0;
    virtual std::ostream& save(std::ostream& out, bool with_children) const = 0;

protected:
    // The tracker-id version of the element being read (0 when it has no <id_version>).
    int read_id_version_ = 1;

private:
    friend struct primitive_xml_access;

    // The chain after the pose part: T(t) T(tco) R(axis) Rx Ry Rz S(scale) T(-tco) S(scale_freeze).
    matrix3x4 get_local_chain(bool with_offsets) const;

    std::string model_name_;
    std::string label_;
    varnix_automation_data varnix_automation_data_;
    std::vector<automation_data> automation_data_list_;
    animation_key_list keys_;
    std::vector<ps_item> points_;
    int selected_point_ = -1;
    std::vector<rigid_point_state> rigid_point_states_;
    std::vector<vertex_info> vertex_info_list_;
    int sel_vertex_index_ = 0;
    matrix3x4 init_pose_ = matrix3x4::identity();
    matrix3x4 pose_matrix_ = matrix3x4::identity();
    matrix3x4 transformation_freeze_ = matrix3x4::identity();
    vector3 translation_abs_{{0.0, 0.0, 0.0}};
    vector3 scale_abs_{{1.0, 1.0, 1.0}};
    vector3 rotation_abs_{{0.0, 0.0, 0.0}};
    vector3 axis_rotation_{{1.0, 1.0, 1.0}};
    double axis_rotation_angle_ = 0.0;
    vector3 scale_freeze_{{1.0, 1.0, 1.0}};
    vector3 tco_{{0.0, 0.0, 0.0}};
    vector3 translation_offset_{{0.0, 0.0, 0.0}};
    vector3 rotation_offset_{{0.0, 0.0, 0.0}};
    double rotation_angle_offset_ = 0.0;
    vector2 tex_transfer_start_{{0.0, 0.0}};
    vector2 tex_transfer_end_{{1.0, 1.0}};
    vector2 pix_res_{{1920.0, 1080.0}};
    value_ramp opacity_{0, 1.0, 1.0, 0.0, 0.0};
    double silhouette_opacity_ = 0.0;
    double silhouette_pj_size_ = 0.0;
    double max_speed_t_ = 5.0;
    double max_acc_t_ = 2.0;
    double max_speed_r_ = 5.0;
    double max_acc_r_ = 2.0;
    double max_speed_s_ = 5.0;
    double max_acc_s_ = 2.0;
    double v_radius_ = 0.5;
    double v_sigma_ = 0.1;
    double v_gauss_norm_ = 1.0;
    double v_fade_time_ = 1.0;
    double v_max_passive_distance_ = 0.0;
    int v_max_track_ = 3;
    bool v_tracking_ = false;
    bool has_vertex_info_ = false;
    int current_ad_id_ = -1;
    int fade_bbox_ = -1;
    bool init_pose_pending_ = false;
    bool normalize_tex_ = false;
    bool silh_aa_ = true;
    bool model_culling_ = false;
    bool front_face_culling_ = false;
    bool in_sequence_ = true;
    bool vertex_data_changed_ = true;
};

using primitive_ptr = std::shared_ptr<primitive>;

// A display: a projector, camera or moving light (is-of 4, 5 or 10; a depth sensor through its display kind).
bool is_display(const primitive& p);

} // namespace vesk::sg
