#pragma once

// A cubic grid of voxels on the GPU, filled by splatting geometry vertex by vertex, cleaned (erosion),
// smoothed in time (feedback) and in space (separable Gaussian blur), and drawn by ray marching. The
// voxelizer effect owns one and drives it once per frame: init when not valid or the resolution changed,
// begin_fill, draw the sources (setting the fill vertex program's parameter 3, `mvp`, per primitive),
// end_fill, then erode, accumulate_feedback and blur as their values ask, and render while drawing the scene.
//
// The resolution^3 voxels live in one 2D rectangle texture (GL_RGBA32F): resolution slices of resolution x
// resolution texels, tex_x_slices per row, tex_y_slices rows. A voxel's RGB is the sum of the colours
// splatted into it and its alpha its density. Three textures of that size: the grid, a scratch target and
// the previous feedback result.
//
// A resolution is refused (reported, nothing changed) when it is below 1, when its tiled texture would
// pass the driver's rectangle-texture or framebuffer size in either dimension, or when the three textures
// would pass the memory budget.
//
// Threads: the thread whose GL context is current while the effect renders; no lock.

#include "vesk/gl/framebuffer.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/shaders/cg_vertex_program.h"
#include "vesk/gl/texture_rectangle.h"

#include <array>
#include <cstdint>
#include <string>

namespace vesk::gl {

// How a resolution is laid out in the grid texture.
struct voxel_tiling {
    int32_t x_slices = 0;
    int32_t y_slices = 0;
    int32_t width = 0;
    int32_t height = 0;
    int64_t bytes = 0; // the three RGBA32F textures together
};

class voxel_box {
public:
    using vector3 = std::array<double, 3>;
    // The three textures may take 2 GiB unless told otherwise.
    static constexpr int64_t default_memory_budget = int64_t(2) << 30;

    voxel_box();
    voxel_box(const voxel_box&) = delete;
    voxel_box& operator=(const voxel_box&) = delete;

    // Sets the tiling (for a new resolution), sizes the textures, loads the programs. False when the
    // resolution is refused: the previous tiling, textures and programs stay.
    bool init(int32_t resolution);
    bool is_valid() const;
    int32_t resolution() const { return resolution_; }

    // The splat pass: every vertex drawn in between adds its colour and 1 to its voxel; the grid starts
    // empty. Vertices outside the box add nothing.
    void begin_fill(const vector3& box_min, const vector3& box_max);
    void end_fill();
    // Clears voxels with too little density around them; nothing when threshold <= 0.
    void erode(float threshold);
    // Adds the previous feedback result times factor (called for a factor > 0).
    void accumulate_feedback(float factor);
    // blur_axis along x, y, then z.
    void blur(float sigma);
    // One pass along axis 1 (x), 2 (y), 3 (z) or 0 (all); nothing when sigma <= 0.
    void blur_axis(float sigma, int32_t axis);
    // Ray-marches the grid into the current target over a cube of edge 2 placed by voxel_matrix (3 x 4,
    // row-major); with a projection texture (may be null) the voxels take its colours through
    // projection_matrix (4 x 4, row-major).
    void render(double threshold, bool normal_sampling, double filtering, const std::array<double, 12>& voxel_matrix,
                const std::array<double, 16>& projection_matrix, texture_rectangle* projection_texture);

    // The blur kernel's half size for sigma: the first i >= 1 whose weight falls below 1/100 of the centre
    // weight, at most 20.
    static int32_t blur_kernel_size(float sigma);
    // The tiling of a resolution for a texture size limit and memory budget; false (with the reason) when
    // refused.
    static bool plan_tiling(int32_t resolution, int32_t max_texture_size, int64_t memory_budget, voxel_tiling& tiling,
                            std::string* reason = nullptr);
    // The largest texture side the current context renders to (rectangle texture and framebuffer limits).
    static int32_t max_texture_dimension();

    void set_memory_budget(int64_t bytes) { memory_budget_ = bytes; }
    int64_t memory_budget() const { return memory_budget_; }
    int32_t tex_x_slices() const { return tex_x_slices_; }
    int32_t tex_y_slices() const { return tex_y_slices_; }
    int32_t texture_width() const { return texture_width_; }
    int32_t texture_height() const { return texture_height_; }
    texture_rectangle& voxel_texture() { return voxel_texture_; }
    cg::vertex_program& fill_vertex_program() { return voxel_fill_vp_; }
    const vector3& box_min() const { return box_min_; }
    const vector3& box_max() const { return box_max_; }

private:
    enum class pass { erosion, feedback, blur };
    void processing_pass(pass kind, const std::array<float, 4>& processing_params, const std::array<float, 4>& axis);
    void load_programs();

    cg::vertex_program voxel_fill_vp_;
    cg::fragment_program voxel_fill_fp_;
    cg::vertex_program voxel_processing_vp_;
    cg::fragment_program voxel_processing_fp_;
    cg::vertex_program raymarch_vp_;
    cg::fragment_program raymarch_fp_;
    framebuffer framebuffer_{0, true};
    texture_rectangle voxel_texture_{true};
    texture_rectangle scratch_texture_{true};
    texture_rectangle feedback_texture_{true};
    vector3 box_min_ = {-1, -1, -1};
    vector3 box_max_ = {1, 1, 1};
    int32_t texture_width_ = -1;
    int32_t texture_height_ = -1;
    int32_t tex_x_slices_ = -1;
    int32_t tex_y_slices_ = -1;
    int32_t resolution_ = -1;
    int64_t memory_budget_ = default_memory_budget;
};

} // namespace vesk::gl
