// An object drawn in texture space for the editor's texture views (sg_renderer.h): its edges where its texture
// coordinates put them, over the texture shown inverted, and optionally its texture vertices as points.

#include "vesk/gl/state_keeper.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/object.h"
#include "vesk/sg/sg_renderer.h"
#include "vesk/sg/sg_renderer_programs.h"

#include <GL/glew.h>

namespace vesk::sg {

void sg_renderer::render_uv_layout(object& o, double alpha, bool with_vertices, const gl::texture_rectangle* texture)
{
    sg_renderer_programs& p = load_programs();
    GLint polygon_mode[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
    gl::state_keeper keep_line_width(gl::graphic_state::line_width);
    gl::state_keeper keep_point_size(gl::graphic_state::point_size);
    gl::state_keeper keep_color(gl::graphic_state::current_color);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1);

    const bool textured = texture != nullptr && texture->is_valid();
    if (textured) {
        p.color_invert_fp.set_parameter1f(color_invert_fp_id::alpha, float(alpha));
        p.color_invert_fp.set_parameter2f(color_invert_fp_id::texture_size, float(texture->width()),
                                          float(texture->height()));
        p.color_invert_fp.set_texture_parameter(color_invert_fp_id::texture, texture->get_id());
        p.color_invert_fp.bind();
    }
    p.texture_rendering_vp.set_state_matrix_parameter(
        texture_rendering_vp_id::projection, gl::cg::state_matrix::projection, gl::cg::matrix_transform::identity);
    p.texture_rendering_vp.set_state_matrix_parameter(
        texture_rendering_vp_id::modelview, gl::cg::state_matrix::modelview, gl::cg::matrix_transform::identity);
    p.texture_rendering_vp.bind();
    glClear(GL_DEPTH_BUFFER_BIT);
    render_parameters call;
    call.id = -1;
    call.use_callback = false;
    call.use_display_lists = true;
    call.world_transform = true;
    call.translucent = false;
    call.outline_pass = true;
    call.color[0] = call.color[1] = call.color[2] = 1.0;
    call.color[3] = alpha;
    glColor4d(1, 1, 1, alpha);
    o.render(call);
    p.texture_rendering_vp.disable();
    if (textured)
        p.color_invert_fp.disable();

    if (with_vertices) {
        if (const std::shared_ptr<model_3d> model = o.get_model()) {
            // The texture vertices in the same texture-space frame the program drew the edges in.
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glPointSize(4);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glTranslated(0, 0, -0.5);
            glBegin(GL_POINTS);
            const std::vector<vector3>& uvs = model->get_texcoords();
            for (size_t i = 0; i < uvs.size(); ++i) {
                const bool selected = int(i) == o.get_sel_vertex_index();
                glColor4d(selected ? 1 : 0, selected ? 1 : 0, selected ? 0 : 1, alpha);
                glVertex2d(uvs[i][0], uvs[i][1]);
            }
            glEnd();
            glPopMatrix();
        }
    }
    glPolygonMode(GL_FRONT, GLenum(polygon_mode[0]));
    glPolygonMode(GL_BACK, GLenum(polygon_mode[1]));
}

} // namespace vesk::sg
