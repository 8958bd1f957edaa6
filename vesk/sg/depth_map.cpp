#include "vesk/sg/depth_map.h"

#include "vesk/core/assert.h"
#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/sg_renderer.h"
#include "vesk/sg/virtual_camera.h"

#include <GL/glew.h>

#include <algorithm>

namespace vesk::sg {

namespace depth_map_detail {

bool is_visible(const primitive* p)
{
    return p != nullptr && p->get_opacity() > 0.0;
}

// Projectors, and moving lights that shade, may keep a depth map.
bool may_keep_depth_map(const primitive* p)
{
    if (p->type() == projector_type)
        return true;
    if (p->type() == moving_light_type)
        if (const auto* camera = dynamic_cast<const virtual_camera*>(p))
            return camera->enable_shading;
    return false;
}

void put_row(float* texel, double x, double y, double z, double w)
{
    texel[0] = static_cast<float>(x);
    texel[1] = static_cast<float>(y);
    texel[2] = static_cast<float>(z);
    texel[3] = static_cast<float>(w);
}

} // namespace depth_map_detail

using namespace depth_map_detail;

depth_pictures build_depth_pictures(const std::map<int32_t, projector_depth_record>& records, int max_rows)
{
    depth_pictures pictures;
    const int rows = std::min(static_cast<int>(records.size()), std::max(0, max_rows));
    pictures.view_matrices.width = depth_picture_matrix_texels;
    pictures.view_matrices.height = rows;
    pictures.view_matrices.data.assign(static_cast<size_t>(rows) * depth_picture_matrix_texels * 4, 0.f);
    pictures.parameters.width = depth_picture_parameter_texels;
    pictures.parameters.height = rows;
    pictures.parameters.data.assign(static_cast<size_t>(rows) * depth_picture_parameter_texels * 4, 0.f);
    int row = 0;
    for (const auto& [id, record] : records) {
        if (row >= rows)
            break;
        for (int r = 0; r < 4; ++r)
            put_row(pictures.view_matrices.texel(r, row), record.view_projection(r, 0), record.view_projection(r, 1),
                    record.view_projection(r, 2), record.view_projection(r, 3));
        const auto* camera = dynamic_cast<const virtual_camera*>(record.projector);
        const vector3 eye = record.view.get_position();
        float_picture& p = pictures.parameters;
        if (camera) {
            put_row(p.texel(0, row), eye[0], eye[1], eye[2], camera->enable_shadow_map ? 1 : 0);
            put_row(p.texel(1, row), camera->blend_channel + 0.5, 0, 0, record.slice);
            put_row(p.texel(2, row), record.view.view_fovy, record.view.view_aspect_ratio,
                    camera->projector_power * 1000.0, camera->get_opacity());
            put_row(p.texel(3, row), camera->enable_shading ? 1 : 0, camera->texture_colorize,
                    camera->texture_projection_mix, camera->shadow_map_z_offset);
            put_row(p.texel(4, row), camera->projector_resolution[0], camera->projector_resolution[1],
                    camera->portal_density, camera->portal_intensity);
            put_row(p.texel(5, row), camera->projection_color[0], camera->projection_color[1],
                    camera->projection_color[2], camera->type() == moving_light_type ? 1 : 0);
        } else {
            put_row(p.texel(0, row), eye[0], eye[1], eye[2], 0);
            put_row(p.texel(1, row), 0.5, 0, 0, record.slice);
            put_row(p.texel(2, row), record.view.view_fovy, record.view.view_aspect_ratio, 0, 0);
        }
        ++row;
    }
    return pictures;
}

depth_renderer::depth_renderer() = default;

depth_renderer::~depth_renderer() = default;

void depth_renderer::prepare(int width, int height)
{
    if (!target_.is_valid() || target_.width() != width || target_.height() != height) {
        target_.ensure_size(width, height, GL_RGB32F);
        framebuffer_.bind();
        framebuffer_.attach(target_, 0);
        framebuffer_.attach_depth_buffer();
        framebuffer_.unbind();
    }
    width_ = width;
    height_ = height;
}

void depth_renderer::prepare_slices(int width, int height, int count)
{
    if (count <= 0)
        return;
    if (!slices_.is_valid() || slices_.width() != width || slices_.height() != height || slices_.depth() != count)
        slices_.put_data(width, height, count, 0, 0, nullptr, GL_RGB, GL_RGB32F, GL_FLOAT);
}

void depth_renderer::copy_to_slice(int slice)
{
    if (!VESK_ASSERT(slice >= 0 && slice < slices_.depth(), "z_pos >= 0 && z_pos < depth_tex_3d_.depth()"))
        return;
    glBindTexture(GL_TEXTURE_3D, slices_.get_id());
    glCopyTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, slice, 0, 0, target_.width(), target_.height());
    glBindTexture(GL_TEXTURE_3D, 0);
}

void depth_renderer::release()
{
    framebuffer_.release_gl_objects();
    target_.reset();
    slices_.reset();
    width_ = 0;
    height_ = 0;
}

// --- The renderer's depth maps ----------------------------------------------------------------------------------

void sg_renderer::check_active_depth_maps(const std::vector<primitive*>& list)
{
    std::lock_guard lock(depth_mutex_);
    active_depth_maps_.clear();
    for (const primitive* p : list) {
        if (!is_visible(p) || !may_keep_depth_map(p))
            continue;
        if (shadow_mode || depth_maps_to_render_.count(p->id))
            active_depth_maps_.insert(p->id);
    }
    for (auto it = depth_records_.begin(); it != depth_records_.end();)
        it = active_depth_maps_.count(it->first) ? std::next(it) : depth_records_.erase(it);
}

void sg_renderer::invalidate_depth_maps()
{
    {
        std::lock_guard lock(depth_mutex_);
        depth_records_.clear();
    }
    depth_maps_dirty = true;
}

void sg_renderer::request_depth_map(int32_t projector_id)
{
    {
        std::lock_guard lock(depth_mutex_);
        depth_maps_to_render_.insert(projector_id);
    }
    depth_maps_dirty = true;
}

std::map<int32_t, projector_depth_record> sg_renderer::get_depth_records() const
{
    std::lock_guard lock(depth_mutex_);
    return depth_records_;
}

std::set<int32_t> sg_renderer::get_active_depth_maps() const
{
    std::lock_guard lock(depth_mutex_);
    return active_depth_maps_;
}

depth_pictures sg_renderer::get_depth_pictures() const
{
    std::lock_guard lock(depth_mutex_);
    return pictures_;
}

void sg_renderer::update_depth_maps(const std::vector<primitive*>& projectors, const std::vector<primitive*>& objects,
                                    bool shadows_requested)
{
    if (!depth_maps_dirty)
        return;
    check_active_depth_maps(projectors);
    sg_renderer_programs& programs = load_programs();

    std::lock_guard lock(depth_mutex_);
    // Another drawing thread may have done the work while this one waited.
    if (!depth_maps_dirty)
        return;
    const int size = active_depth_maps_.empty() ? depth_map_size_idle : depth_map_size;
    if (!active_depth_maps_.empty())
        depth_renderer_.prepare_slices(size, size, static_cast<int>(active_depth_maps_.size()));

    bool drawing = false;
    GLint viewport[4] = {0, 0, 0, 0};
    GLboolean depth_test = GL_FALSE;
    int slice = 0;
    for (primitive* p : projectors) {
        if (!is_visible(p) || (p->type() != projector_type && p->type() != moving_light_type) ||
            !active_depth_maps_.count(p->id))
            continue;
        auto* camera = dynamic_cast<virtual_camera*>(p);
        if (!camera)
            continue;
        projector_depth_record record;
        record.view = camera->get_view_control();
        record.projector = p;
        const matrix3x4 parent = p->get_parent_world_matrix();
        const bool draw_map = depth_maps_to_render_.count(p->id) || (shadows_requested && camera->enable_shadow_map);
        if (!draw_map) {
            record.view.capture_view(parent);
        } else {
            if (!drawing) {
                drawing = true;
                depth_renderer_.prepare(size, size);
                glGetIntegerv(GL_VIEWPORT, viewport);
                depth_renderer_.get_framebuffer().bind();
                // The framebuffer keeps a record per GL context: attach in this one.
                depth_renderer_.get_framebuffer().attach(depth_renderer_.get_depth_tex(), 0);
                depth_renderer_.get_framebuffer().attach_depth_buffer();
                depth_test = glIsEnabled(GL_DEPTH_TEST);
                glEnable(GL_DEPTH_TEST);
                programs.depth_gl_vp.bind();
                programs.depth_gl_fp.bind();
            }
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glViewport(0, 0, std::min(size, camera->shadow_map_resolution[0]),
                       std::min(size, camera->shadow_map_resolution[1]));
            record.view.apply_gl_view(parent);
            const bool requested = depth_maps_to_render_.count(p->id) > 0;
            const auto* display = dynamic_cast<const projector*>(p);
            int index = 1;
            for (primitive* candidate : objects) {
                auto* o = dynamic_cast<object*>(candidate);
                if (!o || o->type() != default_object_type || !is_visible(o) || !o->shadow_check)
                    continue;
                if (!shadow_mode && !requested && !(display && display->shows_primitive(o, false)))
                    continue;
                const matrix3x4 world = o->get_world_matrix(true);
                const matrix4x4 mvp = record.view.view_projection_matrix * to_matrix4(world);
                const matrix4x4 world4 = to_matrix4(world);
                programs.depth_gl_vp.set_matrix_parameter(depth_gl_vp_id::mvp, mvp.data());
                programs.depth_gl_vp.set_matrix_parameter(depth_gl_vp_id::object, world4.data());
                programs.depth_gl_fp.set_matrix_parameter(depth_gl_fp_id::mvp,
                                                          record.view.view_projection_matrix.data());
                programs.depth_gl_fp.set_parameter4f(depth_gl_fp_id::params, static_cast<float>(index), 0, 0, 0);
                // The program places the vertices (mvp); what render puts on GL's stack does not matter.
                render_parameters call;
                call.use_callback = true;
                call.color[0] = call.color[1] = call.color[2] = call.color[3] = 1.0;
                o->render(call);
                ++index;
            }
            depth_renderer_.copy_to_slice(slice);
            record.slice = slice++;
        }
        record.view_projection = record.view.view_projection_matrix;
        if (p->id >= 0)
            depth_records_[p->id] = std::move(record);
    }
    if (drawing) {
        programs.depth_gl_vp.disable();
        programs.depth_gl_fp.disable();
        if (!depth_test)
            glDisable(GL_DEPTH_TEST);
        depth_renderer_.get_framebuffer().unbind();
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    depth_maps_to_render_.clear();
    depth_maps_dirty = false;
    const int bound = programs.bounds.projectors;
    if (depth_records_.size() > static_cast<size_t>(bound))
        report_beyond_bound(bound_kind::projectors, depth_records_.size(), bound);
    pictures_ = build_depth_pictures(depth_records_, bound);
}

} // namespace vesk::sg
