#pragma once

// sg_renderer: the scene renderer's state, held by value by the scene graph: its programs (one set per
// drawing thread, sg_renderer_programs.h), the projector depth maps with their records and pictures
// (depth_map.h), the calibration test patterns (calibration_patterns.h), and the operations that fill the
// programs' parameters for the projector pass, the projection study (projection_study.h) and the coverage
// pass (coverage.h). The frame and output entry points (render_primitives, the passes, the outputs) live in
// their own files and call these.
//
// Bounds: the setters cut data beyond the programs' arrays (lights, trackers, views, shadow boxes,
// projectors; sg_renderer_programs.h) and log each kind once per process: "... beyond the shader's bound of
// N: the rest is left out".
//
// Threads: the flags are atomics (set on the main thread, read by the drawing threads). The program
// setters use the calling thread's program set. The depth maps are updated under a mutex by whichever
// drawing thread finds them dirty first; readers take copies. The coverage pass runs on the main thread.

#include "vesk/sg/calibration_patterns.h"
#include "vesk/sg/depth_map.h"
#include "vesk/sg/projection_study.h"
#include "vesk/sg/sg_renderer_programs.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vesk::gl {
class texture;
}
namespace vesk::blending {
struct blending_options;
struct blending_object_entry;
} // namespace vesk::blending

namespace vesk::sg {

class primitive;
class object;
class view_control;

// The mask-blending cache: blending channel -> object id -> its views (blending_interface.h).
using blend_references = std::map<int, std::map<int, blending::blending_object_entry>>;

// The data kinds the programs bound (sg_renderer_programs.h).
enum class bound_kind : int { lights, trackers, views, shadow_boxes, projectors, count };
// Logs, once per process and kind, that a draw had more of a kind than the bound and the rest was left out.
void report_beyond_bound(bound_kind kind, size_t count, int bound);

// One tracker of the vertex-tracking deformation: rest and moved positions (w = time weight; a rest w below
// 0 leaves the tracker out).
struct vertex_tracker {
    float rest[4] = {0, 0, 0, -1};
    float moved[4] = {0, 0, 0, 0};
};

class sg_renderer {
public:
    sg_renderer();
    ~sg_renderer();
    sg_renderer(const sg_renderer&) = delete;
    sg_renderer& operator=(const sg_renderer&) = delete;

    // --- Programs -------------------------------------------------------------------------------------------
    // The calling thread's set, compiled on its first call with the bounds fitted to the current context's
    // limits (the process's first fit decides the bounds of every set). Later calls return at once.
    sg_renderer_programs& load_programs();
    // The same with given limits (tests, and drivers that report less than they take).
    sg_renderer_programs& load_programs(const uniform_limits& limits);
    // The calling thread's set (loaded when it is not).
    sg_renderer_programs& programs() { return load_programs(); }
    bool programs_loaded() const; // for the calling thread
    program_bounds get_program_bounds() const;

    // --- Projector pass parameters ----------------------------------------------------------------------------
    // Object transform (world x view-adjust), blend_params, blend_params_2 and projection_params (blending
    // switch cleared for blend modes other than 0, 2, 4, 6 and with ignore_blending; split mode 2 for a
    // custom box, 1 for splitting with canvas splitting on, else 0). Nothing for null.
    void set_shader_object_parameters(const object* o, bool blending, const matrix3x4& view_adjust,
                                      bool canvas_splitting = false);
    // Dynamic blending views (at most the view bound; more are cut), matrices of the view (its calibration's
    // when it has a projection calibration), lens, content texture and split, then the object parameters.
    // owner: the projector whose output this is (null: no dynamic blending).
    void set_shader_reference_parameters(const object* o, const view_control& view, bool blending,
                                         const matrix4x4& adjustment, const gl::texture* content,
                                         const blend_references* references, const blending::blending_options* options,
                                         const primitive* owner, bool radial_correction = false,
                                         bool canvas_splitting = false);
    // The descendants of an object of hierarchy mode 1, drawn in the projector pass the caller has set up
    // (programs bound, view and content parameters set for o): each visible object among them (with a
    // filter, only those the filter sees, blockers left out) gets its object parameters with the identity
    // view-adjust and the blending switch, then is drawn through quick_render (quick) or through render
    // (no callback, display lists, world transform, translucent, smooth lines as asked, offset ghost, colour).
    void render_projected_children(object& o, const std::array<double, 4>& color, bool quick, bool blending,
                                   bool smooth_lines, const primitive* filter = nullptr);
    // The object in texture space for the editor's texture views: its edges (lines of width 1, colour white with
    // `alpha`) where its texture coordinates put them in the current GL projection and model-view, over
    // `texture` shown inverted when it is valid; the depth buffer is cleared first. With `with_vertices` its
    // texture vertices as points of size 4, the selected vertex yellow, the others blue.
    void render_uv_layout(object& o, double alpha, bool with_vertices, const gl::texture_rectangle* texture);
    // Shadow boxes for compute_blend: 8 corners each (at most the box bound; more are cut).
    void set_shadow_boxes(const std::vector<std::array<float, 4>>& corners);
    // vertex_tracking_vp's parameters; returns the number of trackers set (at most the tracker bound).
    int set_vertex_tracking_parameters(const matrix4x4& modelview, const matrix4x4& projection,
                                       const matrix4x4& object_to_world, double sigma, double radius, bool normalise,
                                       const std::vector<vertex_tracker>& trackers);

    // --- Projection study -------------------------------------------------------------------------------------
    // projection_out: 16 doubles (GL order) receive the view's projection; may be null.
    void render_projection(const std::vector<primitive*>& list, const primitive* selected, double* projection_out,
                           view_control& view, const projection_study_settings& settings);
    // Returns the number of lights set (0 with none: the count is written 0 then too).
    int set_scene_lights(const std::vector<primitive*>& list);
    void set_vertex_matrices(const matrix4x4& view, const matrix3x4& object_matrix);
    void set_study_object_parameters(const vector3& camera_centre, const primitive* p);
    void set_lit_surface_parameters(const object* o);
    void set_study_global_parameters(const view_control& view, const projection_study_settings& settings);

    // --- Depth maps -------------------------------------------------------------------------------------------
    // Only while depth_maps_dirty: refreshes the active set, draws the maps asked for into the slices,
    // records every active projector's view and matrix, rebuilds the pictures, clears the requests and the
    // flag. Both lists are the frame's primitive list.
    void update_depth_maps(const std::vector<primitive*>& projectors, const std::vector<primitive*>& objects,
                           bool shadows_requested);
    // Active: visible projectors, and visible moving lights with enable_shading, that are requested (or all
    // of them in shadow_mode); records of other ids are dropped.
    void check_active_depth_maps(const std::vector<primitive*>& list);
    // Drops every record and marks the maps dirty.
    void invalidate_depth_maps();
    // A client wants this projector's map drawn on the next update (also marks the maps dirty).
    void request_depth_map(int32_t projector_id);

    std::map<int32_t, projector_depth_record> get_depth_records() const;
    std::set<int32_t> get_active_depth_maps() const;
    depth_pictures get_depth_pictures() const;
    depth_renderer& get_depth_renderer() { return depth_renderer_; }

    // --- Coverage ---------------------------------------------------------------------------------------------
    void compute_coverage(const std::vector<primitive*>& projectors, const std::vector<primitive*>& objects);

    // --- Test patterns ----------------------------------------------------------------------------------------
    test_pattern_generator& get_test_patterns() { return *test_patterns_; }

    // --- Flags ------------------------------------------------------------------------------------------------
    std::atomic<bool> depth_maps_dirty{true};
    std::atomic<bool> shadow_mode{false}; // update-all: every visible projector keeps its depth map
    test_pattern_settings test_patterns;

private:
    program_bounds fitted_bounds(const uniform_limits& limits);

    mutable std::mutex programs_mutex_;
    std::map<std::thread::id, std::unique_ptr<sg_renderer_programs>> programs_;
    bool bounds_fitted_ = false;
    program_bounds bounds_;

    mutable std::mutex depth_mutex_;
    depth_renderer depth_renderer_;
    std::map<int32_t, projector_depth_record> depth_records_;
    std::set<int32_t> active_depth_maps_;
    std::set<int32_t> depth_maps_to_render_;
    depth_pictures pictures_;

    std::unique_ptr<test_pattern_generator> test_patterns_;
};

} // namespace vesk::sg
