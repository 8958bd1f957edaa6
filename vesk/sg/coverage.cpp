#include "vesk/sg/coverage.h"

#include "vesk/core/assert.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/mask_blending.h"
#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace vesk::sg {

namespace coverage_detail {

double quad_area(const math::quad& q)
{
    const vector2 low = q.vertex(0);
    const vector2 high = q.vertex(2);
    return std::max(std::abs(high[0] - low[0]), 1e-8) * std::max(std::abs(high[1] - low[1]), 1e-8);
}

math::quad extended(math::quad q, double u, double v)
{
    q.extend(vector2{{u, v}});
    return q;
}

// Whether the projector's current key shows the object (not as a blocker).
bool sees(const primitive& display, const primitive& o)
{
    const auto* p = dynamic_cast<const projector*>(&display);
    return p && p->shows_primitive(&o, false);
}

} // namespace coverage_detail

using namespace coverage_detail;

void widen_coverage(math::quad& quad, double u, double v)
{
    const math::quad before = quad;
    quad = extended(before, u, v);
    const math::quad left = extended(before, u - 1, v);
    const math::quad right = extended(before, u + 1, v);
    if (quad_area(quad) > quad_area(left))
        quad = left;
    if (quad_area(quad) > quad_area(right))
        quad = right;
}

void finish_coverage(math::quad& quad)
{
    if (quad.vertex(0)[0] >= 0)
        return;
    for (int i = 0; i < 4; ++i) {
        vector2 corner = quad.vertex(i);
        corner[0] += 1;
        quad.set_vertex(i, corner);
    }
}

void add_coverage_margin(math::quad& quad)
{
    if (!quad.has_points())
        return;
    const vector2 low = quad.vertex(0);
    const vector2 high = quad.vertex(2);
    quad.extend(vector2{{low[0] - std::min(low[0], 0.05), low[1] - std::min(low[1], 0.05)}});
    quad.extend(vector2{{high[0] + std::min(1 - high[0], 0.05), high[1] + std::min(1 - high[1], 0.05)}});
}

void apply_coverage_image(math::quad& quad, const std::vector<uint8_t>& bgr, int width, int height)
{
    const size_t pixels = std::min(bgr.size() / 3, static_cast<size_t>(std::max(0, width * height)));
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t blue = bgr[i * 3];
        if (blue <= 128)
            continue;
        const double u = static_cast<double>(static_cast<float>(bgr[i * 3 + 2]) / 255.f);
        const double v = static_cast<double>(static_cast<float>(bgr[i * 3 + 1]) / 255.f);
        widen_coverage(quad, u, v);
    }
    finish_coverage(quad);
}

void update_projector_masks(scene_graph& scene, bool has_preset)
{
    if (!has_preset)
        return;
    // Real-time blending computes the weights per fragment: the static textures go, and the stored
    // per-projector masks stay in their files.
    for (primitive* p : scene.get_primitive_list())
        if (auto* display = dynamic_cast<projector*>(p))
            display->static_blend_texture.reset();
}

void update_mask_blending(scene_graph& scene)
{
    if (!scene.mask_blending_pending)
        return;
    sg_animation_key_interface& presets = scene.get_animation_key_interface();
    if (presets.get_blending_interface().options.blending_type == blending::blending_real_time) {
        scene_preset* preset = presets.get_current_preset();
        mask_blending::prepare_gpu_cache(&scene, preset);
        update_projector_masks(scene, preset != nullptr);
    }
    const std::vector<primitive*> objects = scene.get_objects();
    std::vector<primitive*> projectors;
    for (primitive* display : scene.get_displays(false, false))
        if (scene.per_projector_content_ids.count(display->id))
            projectors.push_back(display);
    scene.get_renderer().compute_coverage(projectors, objects);
    scene.mask_blending_pending = false;
}

void sg_renderer::compute_coverage(const std::vector<primitive*>& projectors, const std::vector<primitive*>& objects)
{
    for (primitive* p : objects)
        if (auto* o = dynamic_cast<object*>(p))
            o->mask_quad = math::quad();
    // Without participating projectors there is nothing to draw (and no GL context is needed).
    if (projectors.empty())
        return;
    sg_renderer_programs& programs = load_programs();
    // Made once and kept to the end of the process (never destroyed after the GL context is gone).
    static gl::framebuffer& target_framebuffer = *new gl::framebuffer(0, true);
    static gl::texture_rectangle& target = *new gl::texture_rectangle();
    if (!target.is_valid() || target.width() != coverage_target_size || target.height() != coverage_target_size)
        target.put_data(coverage_target_size, coverage_target_size, nullptr, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    target_framebuffer.bind();
    target_framebuffer.attach(target, 0);
    target_framebuffer.attach_depth_buffer();
    programs.tex_coord_fp.bind();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    std::vector<uint8_t> image(static_cast<size_t>(coverage_target_size) * coverage_target_size * 3);
    for (primitive* p : projectors) {
        if (!VESK_ASSERT(p != nullptr, "(*it) != 0"))
            continue;
        auto* display = dynamic_cast<projector*>(p);
        if (!VESK_ASSERT(display != nullptr, "(*it)->type() == projector_type"))
            continue;
        glViewport(0, 0, coverage_target_size, coverage_target_size);
        view_control view = display->get_view_control();
        view.compute_projection(display->get_parent_world_matrix(), view.view_aspect_ratio, matrix4x4::identity());
        for (primitive* candidate : objects) {
            auto* o = dynamic_cast<object*>(candidate);
            if (!o || !o->splitting || !sees(*display, *o))
                continue;
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            object* drawn = o;
            if (o->hierarchy_mode == 2)
                if (auto* parent = dynamic_cast<object*>(o->get_parent()))
                    drawn = parent;
            render_parameters call;
            call.use_callback = true;
            call.world_transform = true;
            call.color[0] = call.color[1] = call.color[2] = call.color[3] = 1.0;
            drawn->render(call);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, coverage_target_size, coverage_target_size, GL_BGR, GL_UNSIGNED_BYTE, image.data());
            apply_coverage_image(drawn->mask_quad, image, coverage_target_size, coverage_target_size);
        }
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    for (primitive* p : objects)
        if (auto* o = dynamic_cast<object*>(p))
            add_coverage_margin(o->mask_quad);
    programs.tex_coord_fp.disable();
    target_framebuffer.unbind();
    glPopAttrib();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

} // namespace vesk::sg
