#include "vesk/gl/gfx_draw_vertex_array.h"

#include "vesk/gl/gfx_profile_scope.h"
#include "vesk/gl/gl_vertex_array.h"

#include <GL/glew.h>

namespace vesk::gl::GFX {

template <class T>
void draw_vertex_array(const std::vector<T>& vertices, uint32_t mode)
{
    // Destroyed at exit; client mode owns no GL object, so that needs no context.
    static gl_vertex_array<T> stream(false);
    if (vertices.empty())
        return;
    gfx_profile_scope scope("GFX::draw_vertex_array");
    stream.update(vertices, GL_STREAM_DRAW);
    stream.draw(mode);
}

template void draw_vertex_array(const std::vector<gl_vertex_v2f>&, uint32_t);
template void draw_vertex_array(const std::vector<gl_vertex_v3f>&, uint32_t);
template void draw_vertex_array(const std::vector<gl_vertex_c4f_v2f>&, uint32_t);
template void draw_vertex_array(const std::vector<gl_vertex_c4f_v3f>&, uint32_t);
template void draw_vertex_array(const std::vector<gl_vertex_t2f_v2f>&, uint32_t);
template void draw_vertex_array(const std::vector<gl_vertex_t2f_v3f>&, uint32_t);
template void draw_vertex_array(const std::vector<gl_vertex_t2f_n3f_v3f>&, uint32_t);
template void draw_vertex_array(const std::vector<gl_vertex_c4f_t2f_v3f>&, uint32_t);
template void draw_vertex_array(const std::vector<gl_vertex_c4f_n3f_v3f>&, uint32_t);

} // namespace vesk::gl::GFX
