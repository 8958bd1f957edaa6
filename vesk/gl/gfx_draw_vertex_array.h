#pragma once

// GFX::draw_vertex_array: the streaming draw of small batches. Each layout has one long-lived client-mode
// gl_vertex_array (made on first use); a call copies the vector into it and draws it once with the
// primitive mode, so no buffer is made per call. An empty vector draws nothing and leaves the array as it
// was.
//
// Instances: gl_vertex_v2f, gl_vertex_v3f, gl_vertex_c4f_v2f, gl_vertex_c4f_v3f, gl_vertex_t2f_v2f,
// gl_vertex_t2f_v3f, gl_vertex_t2f_n3f_v3f, gl_vertex_c4f_t2f_v3f, gl_vertex_c4f_n3f_v3f.
//
// Threads: one drawing thread at a time per layout, with its GL context current.

#include "vesk/gl/gl_vertex_layouts.h"

#include <cstdint>
#include <vector>

namespace vesk::gl::GFX {

template <class T>
void draw_vertex_array(const std::vector<T>& vertices, uint32_t mode);

extern template void draw_vertex_array(const std::vector<gl_vertex_v2f>&, uint32_t);
extern template void draw_vertex_array(const std::vector<gl_vertex_v3f>&, uint32_t);
extern template void draw_vertex_array(const std::vector<gl_vertex_c4f_v2f>&, uint32_t);
extern template void draw_vertex_array(const std::vector<gl_vertex_c4f_v3f>&, uint32_t);
extern template void draw_vertex_array(const std::vector<gl_vertex_t2f_v2f>&, uint32_t);
extern template void draw_vertex_array(const std::vector<gl_vertex_t2f_v3f>&, uint32_t);
extern template void draw_vertex_array(const std::vector<gl_vertex_t2f_n3f_v3f>&, uint32_t);
extern template void draw_vertex_array(const std::vector<gl_vertex_c4f_t2f_v3f>&, uint32_t);
extern template void draw_vertex_array(const std::vector<gl_vertex_c4f_n3f_v3f>&, uint32_t);

} // namespace vesk::gl::GFX
