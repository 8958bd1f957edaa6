#pragma once

// Projector depth maps and the projector parameter pictures of the projection study.
//
// depth_renderer: the render target of one depth map (a GL_RGB32F rectangle texture with a depth buffer, on
// a framebuffer that keeps one record per GL context) and the 3D texture whose slices hold the maps of the
// active projectors (512 x 512 x active count, GL_RGB32F). A depth texel is (z / 100, z / 100, object index):
// z the clip depth of the nearest surface, the index counting the objects drawn into that map from 1; where
// nothing was drawn the texel keeps the clear colour.
//
// projector_depth_record: per projector id, the copy of its view at the last update, its world -> clip
// matrix, the slice of its map (-1 without one) and the projector (not owned).
//
// The two pictures, one row per record in id order (read by single_pass_fp as rectangle textures):
//   view matrices  4 RGBA texels: the record's view-projection matrix, row-major
//   parameters     6 RGBA texels:
//     0 eye x, y, z, enable_shadow_map            3 enable_shading, texture_colorize, texture_projection_mix,
//     1 blend_channel + 0.5, 0, 0, slice             shadow_map_z_offset
//     2 fovy (degrees), aspect, power x 1000,     4 projector_resolution x, y, portal_density, portal_intensity
//       opacity                                    5 projection_color r, g, b, 1 for a moving light
// More records than the study's projector bound are cut at the bound (sg_renderer logs it once).
//
// Threads: the renderer keeps these under its depth-map mutex; GL work on the thread that updates.

#include "vesk/gl/framebuffer.h"
#include "vesk/gl/texture_3d.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/sg/view_control.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vesk::sg {

class primitive;

inline constexpr int depth_map_size = 512;
inline constexpr int depth_map_size_idle = 1024;
inline constexpr int depth_picture_matrix_texels = 4;
inline constexpr int depth_picture_parameter_texels = 6;

struct projector_depth_record {
    view_control view;
    matrix4x4 view_projection = matrix4x4::identity();
    int slice = -1;
    const primitive* projector = nullptr;
};

// Rows of RGBA floats; width in texels.
struct float_picture {
    int width = 0;
    int height = 0;
    std::vector<float> data; // width * height * 4

    float* texel(int x, int y) { return data.data() + (static_cast<size_t>(y) * width + x) * 4; }
    const float* texel(int x, int y) const { return data.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

struct depth_pictures {
    float_picture view_matrices; // 4 x rows
    float_picture parameters;    // 6 x rows
};

// The rows of the records (at most max_rows of them, in id order).
depth_pictures build_depth_pictures(const std::map<int32_t, projector_depth_record>& records, int max_rows);

class depth_renderer {
public:
    depth_renderer();
    ~depth_renderer();
    depth_renderer(const depth_renderer&) = delete;
    depth_renderer& operator=(const depth_renderer&) = delete;

    // Makes the target width x height (reallocated and reattached when the size changed or it is invalid).
    void prepare(int width, int height);
    // The 3D texture for `count` maps of the map size (reallocated when invalid or of another size).
    void prepare_slices(int width, int height, int count);
    // Copies the bound target (full width and height) into one slice of the 3D texture.
    void copy_to_slice(int slice);

    gl::framebuffer& get_framebuffer() { return framebuffer_; }
    const gl::texture_rectangle& get_depth_tex() const { return target_; }
    const gl::texture_3d& get_depth_tex_3d() const { return slices_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Releases the GL objects (current context).
    void release();

private:
    gl::framebuffer framebuffer_{0, true};
    gl::texture_rectangle target_;
    gl::texture_3d slices_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace vesk::sg
