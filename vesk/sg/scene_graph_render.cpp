// scene_graph::render: one primitive drawn for the editor's picking pass and the scene effects, in the
// current GL context (compatibility profile: fixed-function colour, matrix stacks, immediate points).

#include "vesk/gl/state_keeper.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/scene_graph.h"

#include <GL/glew.h>

namespace vesk::sg {

namespace {

// The texture matrix that maps the model's box in x and y onto 0..1.
void load_bbox_texture_matrix(const primitive& prim)
{
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    const auto model = prim.get_model();
    if (!model || !model->bounding_box.valid)
        return;
    const auto& box = model->bounding_box;
    const double extent_x = box.max[0] - box.min[0];
    const double extent_y = box.max[1] - box.min[1];
    glScaled(extent_x != 0.0 ? 1.0 / extent_x : 1.0, extent_y != 0.0 ? 1.0 / extent_y : 1.0, 1.0);
    glTranslated(-box.min[0], -box.min[1], 0.0);
}

void draw_model_points(const primitive& prim, bool world)
{
    const auto model = prim.get_model();
    glPushMatrix();
    prim.gl_apply_transformation(world);
    if (model) {
        glBegin(GL_POINTS);
        for (const auto& position : model->get_positions())
            glVertex3d(position[0], position[1], position[2]);
        glEnd();
    }
    glPopMatrix();
}

} // namespace

void scene_graph::render(int32_t id, bool draw_points, bool wireframe, int /*unused*/, bool option_a, bool option_b,
                         bool texture_from_bbox, bool visible_only, double red, double green, double blue, double alpha,
                         double line_width)
{
    const auto& list = get_primitive_list();
    glColor3d(1.0, 1.0, 1.0);
    gl::state_keeper keep_line_smooth(gl::graphic_state::line_smooth);
    gl::state_keeper keep_polygon_smooth(gl::graphic_state::polygon_smooth);
    gl::state_keeper keep_cull_face(gl::graphic_state::cull_face);
    gl::state_keeper keep_line_width(gl::graphic_state::line_width);
    gl::state_keeper keep_lighting(gl::graphic_state::lighting);
    gl::state_keeper keep_texture(gl::graphic_state::texture_2d);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    if (wireframe) {
        glLineWidth(static_cast<float>(line_width));
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
    }
    for (primitive* prim : list) {
        if (prim->id != id)
            continue;
        if (visible_only && !(prim->get_opacity() > 0.0))
            continue;
        if (prim->get_model_culling()) {
            glEnable(GL_CULL_FACE);
            glCullFace(prim->get_front_face_culling() ? GL_FRONT : GL_BACK);
        }
        if (texture_from_bbox) {
            load_bbox_texture_matrix(*prim);
            glMatrixMode(GL_MODELVIEW);
        }
        glColor4d(red, green, blue, 1.0);
        render_parameters call;
        call.id = -1;
        call.use_callback = false;
        call.use_display_lists = option_a;
        call.world_transform = option_b;
        call.translucent = visible_only;
        call.outline_pass = wireframe;
        call.show_offset_ghost = false;
        call.color[0] = red;
        call.color[1] = green;
        call.color[2] = blue;
        call.color[3] = alpha;
        prim->render(call);
        if (draw_points) {
            glClear(GL_DEPTH_BUFFER_BIT);
            glColor3d(0.0, 1.0, 0.0);
            glPointSize(5.0f);
            draw_model_points(*prim, option_b);
            glColor3d(1.0, 1.0, 1.0);
        }
        if (texture_from_bbox) {
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
        }
        break;
    }
    glMatrixMode(GL_MODELVIEW);
    if (wireframe)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

} // namespace vesk::sg
