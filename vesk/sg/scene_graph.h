#pragma once

// scene_graph: a project's 3D scene. It owns the tree of primitives under one root `null_primitive` (id 0,
// never part of a query result) and, by value beside it, the scene editor's state, the renderer's state, two
// object manipulators, the scene presets manager and the stage automation; the id counter, the world size,
// the per-projector content ids and the show request ids. The product model owns exactly one.
//
// Identifiers
// - Every addition takes fresh ids from `next_primitive_id` (the primitive and each descendant); deletion
//   never lowers the counter.
// - Reading a scene takes ids from the text; the reader then calls check_ids_after_read, which renumbers
//   duplicate ids (warning per renumbered primitive) and sets the counter to max(read counter, largest + 1),
//   so later additions never reuse a live id.
//
// Queries read the root's flattened pre-order list (rebuilt when an invalidation emptied it) and return
// lists in tree order; type filters use the is-of test (`primitive::is_type_of`): projectors, cameras,
// moving lights and depth sensors are also of type 1, particle systems and meshers also of type 0. Missing
// or negative ids give null, (0, 0, 0) or the identity. The root's dirty flag is the scene-changed signal.
//
// Threads: main thread for every change and query; output render threads read while the main thread waits
// for their frame. No lock of its own; the structured-light hook is called on construction and destruction.

#include "vesk/core/observer.h"
#include "vesk/math/matrix.h"
#include "vesk/math/vector/vector.h"
#include "vesk/sg/automation.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/object_manipulator.h"
#include "vesk/sg/sg_animation_key_interface.h"
#include "vesk/sg/sg_renderer.h"
#include "vesk/sg/sg_ui.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vesk::sg {

class primitive;
class model_3d;
class animation_key_list;

class scene_graph : public observable {
public:
    scene_graph();
    virtual ~scene_graph();
    scene_graph(const scene_graph&) = delete;
    scene_graph& operator=(const scene_graph&) = delete;

    // --- Identifiers -----------------------------------------------------------------------------------
    int32_t get_next_primitive_id() const { return next_primitive_id_; }
    void set_next_primitive_id(int32_t id) { next_primitive_id_ = id; }
    int32_t take_primitive_id() { return next_primitive_id_++; }
    // After a read: duplicates (and ids below 1) get fresh ids, each with a warning naming old and new id;
    // the counter becomes max(read_next_id, largest id + 1), at least 1 (read_next_id < 0: not in the text).
    // Returns the number of primitives renumbered.
    int check_ids_after_read(int32_t read_next_id);

    // Gives prim and each descendant `sel` and fresh ids, registers them with every scene preset and
    // attaches prim under the root; refused (false, logged) for null, the root, or a primitive already in
    // this tree. With clear_selection every other primitive is deselected first.
    bool add_primitive(const std::shared_ptr<primitive>& prim, bool clear_selection);

    // The factory's calls (primitive_factory.h): a new primitive of a kind code or display name, without an
    // id, parent or preset entries (add_primitive gives those).
    static std::shared_ptr<primitive> create_primitive(int code, const std::string& name);
    static std::shared_ptr<primitive> create_primitive_by_name(const std::string& name);

    // --- Queries ---------------------------------------------------------------------------------------
    primitive* get_primitive(int32_t id) const;
    primitive* get_object(int32_t id) const;
    std::shared_ptr<model_3d> get_primitive_model(int32_t id) const;
    math::vector<3, double> get_primitive_translation(int32_t id) const;
    math::vector<3, double> get_primitive_scale(int32_t id) const;
    math::matrix<3, 3, double> get_primitive_rotation(int32_t id) const;
    const std::vector<primitive*>& get_primitive_list() const;
    primitive* get_primitive_at(int index) const;
    std::vector<primitive*> get_primitives_by_ids(const std::vector<int32_t>& ids) const;
    std::vector<int32_t> get_primitive_ids() const;
    std::vector<std::string> get_primitive_names() const;
    std::vector<primitive*> get_primitives_of_type(int type) const;
    std::vector<primitive*> collect_primitives() const; // walks the tree afresh
    std::vector<primitive*> collect_primitives_of_type(int type) const;
    std::vector<primitive*> get_objects() const;
    std::vector<primitive*> get_cameras() const;
    std::vector<primitive*> get_led_processors() const;
    std::vector<primitive*> get_displays(bool exclude_cameras, bool exclude_moving_lights) const;
    std::vector<primitive*> get_moving_lights(int light_channel, bool lit_only) const;
    std::vector<int32_t> get_virtual_camera_ids() const;
    std::vector<std::string> get_virtual_camera_names() const;
    std::vector<int32_t> find_virtual_camera_ids(const std::string& search_text) const;
    std::vector<int32_t> get_non_display_primitive_ids() const;
    std::vector<std::string> get_non_display_primitive_names() const;
    std::vector<primitive*> get_selected_primitives() const;
    std::vector<int32_t> get_selected_primitive_ids() const;
    primitive* get_selected_primitive() const; // exactly one selected, else null
    std::vector<primitive*> get_calibration_selection() const;
    std::vector<int32_t> get_splitting_object_ids() const;
    std::vector<std::string> get_splitting_object_names() const;
    std::vector<primitive*> find_primitives_by_base_name(const std::string& text) const;
    bool has_primitive_with_base_name(const std::string& text) const;
    primitive* get_corvax_primitive() const;
    std::vector<primitive*> get_displays_showing(const primitive* shown) const;
    void clear_selection();

    // Whether a display's current projector key names an object that takes part in the mask blending.
    static bool has_mask_blending_targets(const scene_graph* scene, const animation_key_list* keys);

    // --- Per frame and drawing -------------------------------------------------------------------------
    // Resets every object's render callback; objects in display mode 4 (post FX) join show_request_ids.
    void post_update();
    // Draws one primitive in the current GL context (compatibility profile).
    void render(int32_t id, bool draw_points, bool wireframe, int unused, bool option_a, bool option_b,
                bool texture_from_bbox, bool visible_only, double red, double green, double blue, double alpha,
                double line_width);

    // Removes every primitive (each preset forgets it) and invalidates the depth maps. Keeps the root, the
    // counter, the world size, the automation and the presets' other contents.
    void clear();

    // --- Members ---------------------------------------------------------------------------------------
    null_primitive& get_root() { return root_; }
    const null_primitive& get_root() const { return root_; }
    sg_ui& get_editor() { return editor_; }
    sg_renderer& get_renderer() { return renderer_; }
    object_manipulator& get_manipulator(int index) { return manipulators_[index & 1]; }
    sg_animation_key_interface& get_animation_key_interface() { return sg_animation_key_interface_; }
    const sg_animation_key_interface& get_animation_key_interface() const { return sg_animation_key_interface_; }
    automation& get_automation() { return automation_; }
    const automation& get_automation() const { return automation_; }

    // Ids of the display primitives this server's outputs show (replaced whole by the output settings).
    std::set<int32_t> per_projector_content_ids;
    // Ids of primitives whose show content the current frame needs (taken once per frame by the main view).
    std::set<int32_t> show_request_ids;
    math::vector<3, double> world_size{{20.0, 20.0, 20.0}};
    // The coverage step of the scene update must run again.
    bool mask_blending_pending = true;

    // The content of the scene text's <sg_ui> element (the editor's state) as read, written back as it was
    // until the editor reads and writes it itself (scene_graph_xml.h).
    std::string kept_editor_text;

    // The program-wide counter of automation-data ids (saved as <next_ad_id>).
    static int32_t next_automation_data_id;

    // The structured-light calibration engine's registration: called with the scene graph on construction
    // and with null on destruction. Empty until the structured-light calibration lands.
    using structured_light_hook = std::function<void(scene_graph*)>;
    static void set_structured_light_hook(structured_light_hook hook);

private:
    null_primitive root_;
    sg_ui editor_;
    sg_renderer renderer_;
    std::array<object_manipulator, 2> manipulators_;
    sg_animation_key_interface sg_animation_key_interface_;
    automation automation_;
    int32_t next_primitive_id_ = 1;
};

// Window projection with column-major 4x4 model-view and projection matrices (GL order). Nothing is written
// when an output is null or w is 0.
void project_to_screen(double x, double y, double z, const double* model_view, const double* projection,
                       const int* viewport, double* out_x, double* out_y, double* out_depth);
// The inverse; nothing is written when the viewport is empty.
void unproject_from_screen(double x, double y, double depth, const double* model_view, const double* projection,
                           const int* viewport, double* out_x, double* out_y, double* out_z);

} // namespace vesk::sg
