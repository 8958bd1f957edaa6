#pragma once

// streamed_vertex_array<T>: the vertex array the scene renderer and its overlays fill from a std::vector
// each frame and draw at once (axes, points, outlines, calibration points), kept in client memory or in a
// buffer object. The mapping flag is per vertex type and per drawing thread: two output windows drawing at
// the same time on their own threads each map their own arrays, while a second mapping of the same type on
// one thread is still reported ("gl_vertex_array::map_buffer : a buffer is already mapped").
//
// stream_draw(vertices, mode): one client-mode array per vertex type and per drawing thread, made on the
// thread's first call; an empty vector draws nothing and leaves the array as it was.
//
// Layouts (gl_vertex_layouts.h): c4f_n3f_v3f colour 0, normal 16, vertex 28, stride 40; c4f_t2f_v3f colour 0,
// texture 16, vertex 24, stride 36; t2f_v3f texture 0, vertex 8, stride 20; c4f_v3f colour 0, vertex 16,
// stride 28. After a draw the client states are disabled and no array buffer is bound.
//
// Threads: an array belongs to the thread that fills and draws it (its GL context current).

#include "vesk/gl/gl_vbo.h"
#include "vesk/gl/gl_vertex_layouts.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::sg {

template <class T>
class streamed_vertex_array {
public:
    static constexpr uint32_t no_usage = 0xFFFFFFFFu;

    explicit streamed_vertex_array(bool use_vbo);
    ~streamed_vertex_array();
    streamed_vertex_array(const streamed_vertex_array&) = delete;
    streamed_vertex_array& operator=(const streamed_vertex_array&) = delete;

    // Stores the count and makes new storage (default vertices in client mode). VBO mode: false, count 0,
    // when no buffer could be made; a count of 0 makes no buffer.
    bool resize(uint32_t count, uint32_t usage);
    // A non-empty vector: resize when the count or usage differs, map, copy, unmap.
    void update(const std::vector<T>& vertices, uint32_t usage);
    T* map_buffer();
    void unmap_buffer();
    // glDrawArrays over the whole count (nothing for 0 or while this type is mapped on this thread).
    void draw(uint32_t mode);

    uint32_t vertex_count() const { return count_; }
    uint32_t usage() const { return usage_; }
    bool uses_vbo() const { return use_vbo_; }
    const T* client_data() const { return client_.get(); }
    // The calling thread's mapping flag of this type.
    static bool is_buffer_mapped();

private:
    void enable_pointers();

    uint32_t count_ = 0;
    const bool use_vbo_;
    uint32_t usage_ = no_usage;
    std::shared_ptr<gl::gl_vbo> vbo_;
    std::unique_ptr<T[]> client_;
    bool mapped_here_ = false;
};

// Draws the vertices at once through the calling thread's array of that type.
template <class T>
void stream_draw(const std::vector<T>& vertices, uint32_t mode);

// The calling thread's array of a type (made on first use), for inspection.
template <class T>
streamed_vertex_array<T>& thread_stream_array();

extern template class streamed_vertex_array<gl::gl_vertex_c4f_n3f_v3f>;
extern template class streamed_vertex_array<gl::gl_vertex_c4f_t2f_v3f>;
extern template class streamed_vertex_array<gl::gl_vertex_t2f_v3f>;
extern template class streamed_vertex_array<gl::gl_vertex_c4f_v3f>;
extern template void stream_draw(const std::vector<gl::gl_vertex_c4f_n3f_v3f>&, uint32_t);
extern template void stream_draw(const std::vector<gl::gl_vertex_c4f_t2f_v3f>&, uint32_t);
extern template void stream_draw(const std::vector<gl::gl_vertex_t2f_v3f>&, uint32_t);
extern template void stream_draw(const std::vector<gl::gl_vertex_c4f_v3f>&, uint32_t);
extern template streamed_vertex_array<gl::gl_vertex_c4f_n3f_v3f>& thread_stream_array();
extern template streamed_vertex_array<gl::gl_vertex_c4f_t2f_v3f>& thread_stream_array();
extern template streamed_vertex_array<gl::gl_vertex_t2f_v3f>& thread_stream_array();
extern template streamed_vertex_array<gl::gl_vertex_c4f_v3f>& thread_stream_array();

} // namespace vesk::sg
