// The measurement view of the editor: the scene in translucent grey with the surface under the mouse as lines,
// and the measurement tools fed with the mouse's 3D point (on the mouse ray at the surface's depth, or with Shift
// the surface point itself, which links the measurement point to that primitive).

#include "vesk/sg/scene_renderer_frame.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/gfx_profile_scope.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/gl/value_keeper.h"
#include "vesk/sg/drawing_passes.h"
#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/object.h"
#include "vesk/sg/object_manipulator.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/view_control.h"

#include <GL/glew.h>

#include <limits>

namespace vesk::sg {

namespace {

using vec3 = math::vector<3, double>;

// The nearest surface in front of the ray among the drawn primitives; measurements and primitives that are
// not drawn are never picked (a measurement must not snap onto itself).
primitive* pick_along_ray(const std::vector<primitive*>& list, const vec3& origin, const vec3& direction, vec3& hit)
{
    primitive* picked = nullptr;
    double nearest = std::numeric_limits<double>::max();
    for (primitive* p : list) {
        if (p == nullptr || p->type() == measurement_type || !(p->get_opacity() > 0.0))
            continue;
        const auto* o = dynamic_cast<const object*>(p);
        vec3 at{{0.0, 0.0, 0.0}};
        if (o == nullptr || !o->intersect_ray(origin, direction, at, 0.0))
            continue;
        const vec3 d{{at[0] - origin[0], at[1] - origin[1], at[2] - origin[2]}};
        const double distance = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (distance < nearest) {
            nearest = distance;
            picked = p;
            hit = at;
        }
    }
    return picked;
}

} // namespace

void render_measurement_pass(const frame_inputs& in)
{
    if (in.primitives == nullptr || in.view == nullptr)
        return;
    const sg_render_settings& s = in.settings;
    const std::vector<primitive*>& list = *in.primitives;
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_line_smooth(gl::graphic_state::line_smooth);
    gl::state_keeper keep_polygon_smooth(gl::graphic_state::polygon_smooth);
    gl::state_keeper keep_point_smooth(gl::graphic_state::point_smooth);
    gl::state_keeper keep_point_size(gl::graphic_state::point_size);
    gl::state_keeper keep_line_width(gl::graphic_state::line_width);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);

    if (s.show_background) {
        const bool depth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        glDisable(GL_DEPTH_TEST);
        gl::engine::instance()->push_ortho(0, 1, 0, 1, -1, 1);
        glColor4d(s.background_color[0], s.background_color[1], s.background_color[2], s.opacity);
        glBegin(GL_QUADS);
        glVertex2d(0.0, 0.0);
        glVertex2d(1.0, 0.0);
        glVertex2d(1.0, 1.0);
        glVertex2d(0.0, 1.0);
        glEnd();
        gl::engine::instance()->pop_ortho();
        if (depth)
            glEnable(GL_DEPTH_TEST);
    }

    in.view->compute_projection(in.parent, s.aspect_ratio, math::matrix<4, 4, double>::identity());
    if (s.show_grid)
        draw_ground_grid(s.opacity);
    if (s.show_axis)
        draw_axis(s.opacity);
    gl::state_keeper keep_texture(gl::graphic_state::texture_2d);
    glEnable(GL_DEPTH_TEST);

    // The mouse ray through the view.
    double model_view[16];
    double projection[16];
    int viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model_view);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const double window_x = viewport[0] + in.mouse_x;
    const double window_y = viewport[1] + viewport[3] - in.mouse_y;
    vec3 near_point{{0.0, 0.0, 0.0}};
    vec3 far_point{{0.0, 0.0, 0.0}};
    unproject_from_screen(window_x, window_y, 0.0, model_view, projection, viewport, &near_point[0], &near_point[1],
                          &near_point[2]);
    unproject_from_screen(window_x, window_y, 1.0, model_view, projection, viewport, &far_point[0], &far_point[1],
                          &far_point[2]);
    const vec3 direction{{far_point[0] - near_point[0], far_point[1] - near_point[1], far_point[2] - near_point[2]}};
    vec3 hit{{0.0, 0.0, 0.0}};
    primitive* under_mouse = pick_along_ray(list, near_point, direction, hit);

    {
        gl::gfx_profile_scope scope("rendering");
        for (primitive* p : list) {
            if (p == nullptr || !(p->get_opacity() > 0.0))
                continue;
            const bool selected = p == in.selected;
            const double alpha = p->get_opacity() * 0.5;
            // The primitive multiplies the colour's alpha by its opacity itself.
            glLineWidth(selected ? 3.5f : 2.5f);
            render_color color{0.5, 0.5, 0.5, alpha};
            if (p == under_mouse) {
                glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            } else {
                glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
                const double grey = selected ? 0.3 : 0.1;
                color = {grey, grey, grey, alpha};
            }
            glColor4d(color[0], color[1], color[2], color[3]);
            render_parameters r;
            r.use_display_lists = true;
            r.world_transform = true;
            r.translucent = true;
            for (int i = 0; i < 3; ++i)
                r.color[i] = color[i];
            r.color[3] = 0.5;
            p->render(r);
        }

        // The mouse's 3D point.
        measurement_point point;
        if (in.mouse_shift) {
            glClear(GL_DEPTH_BUFFER_BIT);
            glPointSize(5.0f);
            glColor4d(1.0, 1.0, 1.0, 0.5);
            glBegin(GL_POINTS);
            glVertex3d(hit[0], hit[1], hit[2]);
            glEnd();
            point.position = hit;
            point.linked_id = under_mouse != nullptr ? under_mouse->id : -1;
        } else {
            double x = 0.0;
            double y = 0.0;
            double depth = 0.0;
            project_to_screen(hit[0], hit[1], hit[2], model_view, projection, viewport, &x, &y, &depth);
            unproject_from_screen(window_x, window_y, depth, model_view, projection, viewport, &point.position[0],
                                  &point.position[1], &point.position[2]);
            point.linked_id = -1;
        }

        if (in.manipulator != nullptr && s.measure_add_point) {
            primitive* target = in.tool_primitive != nullptr && in.tool_primitive->type() == measurement_type
                                    ? in.tool_primitive
                                    : nullptr;
            in.manipulator->place_measurement_point(point, target);
        } else if (in.manipulator != nullptr && s.measure_edit) {
            in.manipulator->edit_measurement_point(near_point, direction, point, list);
        } else if (s.measure_remove_angle_point) {
            vec3 at{{0.0, 0.0, 0.0}};
            for (primitive* p : list) {
                auto* measurement = dynamic_cast<measurement_primitive*>(p);
                if (measurement != nullptr && measurement_hit_test(*measurement, near_point, direction, at)) {
                    measurement->line_broken = false;
                    measurement->points.resize(3);
                    measurement->points[measurement_primitive::angle_point] = measurement_point{};
                    break;
                }
            }
        }
    }

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace vesk::sg
