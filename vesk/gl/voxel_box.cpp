#include "vesk/gl/voxel_box.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/voxel_box_programs.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace vesk::gl {

voxel_box::voxel_box() = default;

bool voxel_box::is_valid() const
{
    return resolution_ > 0 && voxel_texture_.is_valid();
}

int32_t voxel_box::max_texture_dimension()
{
    GLint rectangle = 0, framebuffer_width = 0, framebuffer_height = 0;
    glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &rectangle);
    glGetIntegerv(GL_MAX_FRAMEBUFFER_WIDTH, &framebuffer_width);
    glGetIntegerv(GL_MAX_FRAMEBUFFER_HEIGHT, &framebuffer_height);
    int32_t limit = rectangle;
    if (framebuffer_width > 0)
        limit = std::min(limit, framebuffer_width);
    if (framebuffer_height > 0)
        limit = std::min(limit, framebuffer_height);
    return limit;
}

bool voxel_box::plan_tiling(int32_t resolution, int32_t max_texture_size, int64_t memory_budget, voxel_tiling& tiling,
                            std::string* reason)
{
    const auto refuse = [&](const std::string& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (resolution < 1)
        return refuse("the resolution must be at least 1");
    const int64_t voxel_resolution = resolution;
    const int64_t max_tex_dimension = max_texture_size;
    if (voxel_resolution * voxel_resolution * voxel_resolution > max_tex_dimension * max_tex_dimension)
        return refuse("its voxels do not fit a texture of " + std::to_string(max_texture_size) + " x " +
                      std::to_string(max_texture_size));
    const int32_t per_row = max_texture_size / resolution;
    voxel_tiling result;
    if (per_row > resolution) {
        result.x_slices = resolution;
        result.y_slices = 1;
    } else {
        result.x_slices = per_row;
        result.y_slices = static_cast<int32_t>(std::ceil(static_cast<float>(resolution) / static_cast<float>(per_row)));
    }
    const int64_t tex_width = voxel_resolution * result.x_slices;
    const int64_t tex_height = voxel_resolution * result.y_slices;
    // The cube test alone lets through tilings whose rows run past the limit (645 needs 26 rows of 645).
    if (tex_width > max_tex_dimension || tex_height > max_tex_dimension)
        return refuse("its tiled texture would be " + std::to_string(tex_width) + " x " + std::to_string(tex_height) +
                      ", more than the driver's limit of " + std::to_string(max_texture_size));
    result.width = static_cast<int32_t>(tex_width);
    result.height = static_cast<int32_t>(tex_height);
    result.bytes = tex_width * tex_height * 16 * 3;
    if (result.bytes > memory_budget)
        return refuse("its three RGBA32F textures would take " + std::to_string(result.bytes >> 20) +
                      " MiB, more than the budget of " + std::to_string(memory_budget >> 20) + " MiB");
    tiling = result;
    return true;
}

bool voxel_box::init(int32_t resolution)
{
    if (resolution != resolution_) {
        const int32_t limit = max_texture_dimension();
        const int64_t voxel_resolution = resolution;
        const int64_t max_tex_dimension = limit;
        if (!VESK_ASSERT(voxel_resolution * voxel_resolution * voxel_resolution <=
                         max_tex_dimension * max_tex_dimension))
            return false;
        voxel_tiling tiling;
        std::string reason;
        if (!plan_tiling(resolution, limit, memory_budget_, tiling, &reason)) {
            log_error << log_module("gl.voxel_box") << "Voxel Box : resolution " << resolution << " refused: " << reason
                      << "; choose a lower resolution." << log_end();
            return false;
        }
        tex_x_slices_ = tiling.x_slices;
        tex_y_slices_ = tiling.y_slices;
        resolution_ = resolution;
        texture_width_ = tiling.width;
        texture_height_ = tiling.height;
        log_info << log_module("gl.voxel_box") << "Voxel Box initialisation "
                 << "\nresolution : " << resolution << "\ntex : " << texture_width_ << "x" << texture_height_
                 << "\nslices : " << tex_x_slices_ << "x" << tex_y_slices_ << log_end();
    }
    for (texture_rectangle* texture : {&voxel_texture_, &scratch_texture_, &feedback_texture_})
        texture->ensure_size(texture_width_, texture_height_, GL_RGBA32F);
    load_programs();
    return true;
}

void voxel_box::load_programs()
{
    if (!voxel_fill_vp_.is_loaded())
        voxel_fill_vp_.load(voxel_box_programs::fill_vertex, "voxel_fill_vp");
    if (!voxel_fill_fp_.is_loaded())
        voxel_fill_fp_.load(voxel_box_programs::fill_fragment, "voxel_fill_fp");
    if (!voxel_processing_vp_.is_loaded())
        voxel_processing_vp_.load(voxel_box_programs::processing_vertex, "voxel_processing_vp");
    if (!voxel_processing_fp_.is_loaded())
        voxel_processing_fp_.load(voxel_box_programs::processing_fragment, "voxel_processing_fp");
    if (!raymarch_vp_.is_loaded())
        raymarch_vp_.load(voxel_box_programs::raymarch_vertex, "raymarch_vp");
    if (!raymarch_fp_.is_loaded())
        raymarch_fp_.load(voxel_box_programs::raymarch_fragment, "raymarch_fp");
}

void voxel_box::begin_fill(const vector3& box_min, const vector3& box_max)
{
    box_min_ = box_min;
    box_max_ = box_max;
    framebuffer_.bind();
    framebuffer_.attach(voxel_texture_, 0);
    framebuffer_.push_viewport(0, 0, texture_width_, texture_height_);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    voxel_fill_vp_.bind();
    voxel_fill_fp_.bind();
    voxel_fill_vp_.set_parameter3f(0, static_cast<float>(resolution_), static_cast<float>(tex_x_slices_),
                                   static_cast<float>(tex_y_slices_));
    voxel_fill_vp_.set_parameter3f(1, static_cast<float>(box_min[0]), static_cast<float>(box_min[1]),
                                   static_cast<float>(box_min[2]));
    voxel_fill_vp_.set_parameter3f(2, static_cast<float>(box_max[0]), static_cast<float>(box_max[1]),
                                   static_cast<float>(box_max[2]));
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void voxel_box::end_fill()
{
    voxel_fill_vp_.disable();
    voxel_fill_fp_.disable();
    framebuffer_.unbind();
    framebuffer_.pop_viewport();
}

void voxel_box::processing_pass(pass kind, const std::array<float, 4>& processing_params,
                                const std::array<float, 4>& axis)
{
    framebuffer_.bind();
    framebuffer_.attach(scratch_texture_, 0);
    framebuffer_.push_viewport(0, 0, texture_width_, texture_height_);
    glDisable(GL_DEPTH_TEST);
    if (kind == pass::feedback) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    }
    voxel_processing_vp_.bind();
    voxel_processing_fp_.bind();
    voxel_processing_fp_.set_texture_parameter(0, voxel_texture_.get_id());
    voxel_processing_fp_.set_parameter2f(2, static_cast<float>(texture_width_), static_cast<float>(texture_height_));
    voxel_processing_fp_.set_parameter3f(3, static_cast<float>(resolution_), static_cast<float>(tex_x_slices_),
                                         static_cast<float>(tex_y_slices_));
    voxel_processing_fp_.set_parameter4f(4, processing_params[0], processing_params[1], processing_params[2],
                                         processing_params[3]);
    if (kind == pass::feedback && feedback_texture_.is_valid())
        voxel_processing_fp_.set_texture_parameter(1, feedback_texture_.get_id());
    if (kind == pass::blur)
        voxel_processing_fp_.set_parameter4f(5, axis[0], axis[1], axis[2], axis[3]);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    voxel_texture_.draw(0, 0, 1, 1, true, false, false);
    voxel_processing_vp_.disable();
    voxel_processing_fp_.disable();
    framebuffer_.unbind();
    framebuffer_.pop_viewport();
    if (kind == pass::feedback)
        feedback_texture_.cpy_from_tex(scratch_texture_);
    voxel_texture_.swap(scratch_texture_);
}

void voxel_box::erode(float threshold)
{
    if (threshold <= 0)
        return;
    processing_pass(pass::erosion, {0, 0, 0, threshold}, {0, 0, 0, 0});
}

void voxel_box::accumulate_feedback(float factor)
{
    processing_pass(pass::feedback, {0, 0, factor, 0}, {0, 0, 0, 0});
}

void voxel_box::blur(float sigma)
{
    for (int32_t axis = 1; axis <= 3; ++axis)
        blur_axis(sigma, axis);
}

int32_t voxel_box::blur_kernel_size(float sigma)
{
    const auto weight = [sigma](int i) {
        const double s = sigma;
        return static_cast<float>(std::pow(2.71, -(i * i) / (2 * s * s)) / std::pow(6.28 * s * s, 0.5));
    };
    const float centre = weight(0);
    for (int i = 1; i < 20; ++i)
        if (centre / 100 > weight(i))
            return i;
    return 20;
}

void voxel_box::blur_axis(float sigma, int32_t axis)
{
    if (sigma <= 0)
        return;
    const float k = static_cast<float>(blur_kernel_size(sigma));
    const std::array<float, 4> directions = {axis == 0 || axis == 1 ? 1.0f : 0.0f, axis == 0 || axis == 2 ? 1.0f : 0.0f,
                                             axis == 0 || axis == 3 ? 1.0f : 0.0f, axis == 0 ? 1.0f : 0.0f};
    processing_pass(pass::blur, {k, sigma, 0, 0}, directions);
}

void voxel_box::render(double threshold, bool normal_sampling, double filtering,
                       const std::array<double, 12>& voxel_matrix, const std::array<double, 16>& projection_matrix,
                       texture_rectangle* projection_texture)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    raymarch_vp_.bind();
    raymarch_fp_.bind();
    raymarch_vp_.set_state_matrix_parameter(0, cg::state_matrix::modelview_projection, cg::matrix_transform::identity);
    raymarch_vp_.set_state_matrix_parameter(1, cg::state_matrix::modelview, cg::matrix_transform::inverse);
    std::array<double, 16> voxel_4x4 = {};
    std::copy(voxel_matrix.begin(), voxel_matrix.end(), voxel_4x4.begin());
    voxel_4x4[15] = 1;
    raymarch_vp_.set_matrix_parameter(2, voxel_4x4.data());

    raymarch_fp_.set_texture_parameter(0, voxel_texture_.get_id());
    raymarch_fp_.set_parameter2f(1, static_cast<float>(texture_width_), static_cast<float>(texture_height_));
    raymarch_fp_.set_parameter3f(2, static_cast<float>(resolution_), static_cast<float>(tex_x_slices_),
                                 static_cast<float>(tex_y_slices_));
    raymarch_fp_.set_parameter1f(3, static_cast<float>(3 * resolution_));
    raymarch_fp_.set_parameter1f(4, static_cast<float>(threshold));
    raymarch_fp_.set_parameter3f(5, static_cast<float>(box_min_[0]), static_cast<float>(box_min_[1]),
                                 static_cast<float>(box_min_[2]));
    raymarch_fp_.set_parameter3f(6, static_cast<float>(box_max_[0]), static_cast<float>(box_max_[1]),
                                 static_cast<float>(box_max_[2]));
    raymarch_fp_.set_parameter1f(7, normal_sampling ? 1.0f : 0.0f);
    raymarch_fp_.set_parameter1f(8, static_cast<float>(filtering));
    if (projection_texture && projection_texture->is_valid()) {
        raymarch_fp_.set_matrix_parameter(9, projection_matrix.data());
        raymarch_fp_.set_texture_parameter(10, projection_texture->get_id());
        raymarch_fp_.set_parameter2f(11, static_cast<float>(projection_texture->width()),
                                     static_cast<float>(projection_texture->height()));
    } else {
        raymarch_fp_.set_parameter2f(11, 0, 0);
    }
    engine::instance()->draw_cube(2, 0, 0, 0);
    raymarch_vp_.disable();
    raymarch_fp_.disable();
}

} // namespace vesk::gl
