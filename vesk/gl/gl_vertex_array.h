#pragma once

// Vertex storage of the fixed-function drawing: the vertices of one layout (gl_vertex_layouts.h), kept
// either in client memory (client mode) or in a GL array buffer (VBO mode, chosen at construction), drawn
// through the legacy client-state arrays (glVertexPointer, glColorPointer, glTexCoordPointer,
// glNormalPointer); no vertex array objects, no generic attributes: compatibility profile only.
//
// Writing: resize (or update), map_buffer, write at most vertex_count() vertices, unmap_buffer, then draw
// as often as needed. All arrays of one layout share one mapping flag: between map_buffer and
// unmap_buffer no array of that layout may be mapped or drawn. Misuse (mapping twice, unmapping what is
// not mapped, drawing while mapped) is reported through VESK_ASSERT and the operation goes on.
//
// After a draw, the vertex, colour, texture-coordinate and normal client states are disabled and, in VBO
// mode, no buffer is bound to GL_ARRAY_BUFFER.
//
// Threads: the thread whose GL context is current; one thread at a time per layout (the mapping flag).

#include "vesk/gl/gl_vbo.h"
#include "vesk/gl/gl_vertex_layouts.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::gl {

template <class T>
class gl_vertex_array {
public:
    // The usage value of an array that never created a buffer.
    static constexpr uint32_t no_usage = 0xFFFFFFFFu;

    explicit gl_vertex_array(bool use_vbo);
    ~gl_vertex_array();
    gl_vertex_array(const gl_vertex_array&) = delete;
    gl_vertex_array& operator=(const gl_vertex_array&) = delete;

    // Sets the vertex count and (re)creates the storage; the old contents are lost. VBO mode: false (and
    // count 0) when there is no buffer afterwards; a count of 0 keeps the previous buffer and usage.
    bool resize(uint32_t count, uint32_t usage);
    // Makes the array hold exactly these vertices; an empty vector changes nothing. A VBO-mode buffer is
    // rewritten in place unless the count or the usage changes.
    void update(const std::vector<T>& vertices, uint32_t usage);
    // Where the caller writes the vertices; null in VBO mode without a buffer.
    T* map_buffer();
    void unmap_buffer();

    void draw(uint32_t mode);
    // Draws vertices first .. first + count - 1; nothing (silently) when the range passes the count.
    void draw_arrays(uint32_t mode, uint32_t first, uint32_t count);
    // Draws by client-side GL_UNSIGNED_INT indices; no range check, no element buffer.
    void draw_elements(uint32_t mode, const std::vector<uint32_t>& indices);
    // Sets up the client arrays of the layout (called by the draws).
    void enable_pointers();

    // The buffer object, to share it (VBO mode only; a client-mode array reports the misuse).
    std::shared_ptr<gl_vbo> get_vbo();

    uint32_t vertex_count() const { return vertex_count_; }
    bool uses_vbo() const { return use_vbo_; }
    uint32_t usage() const { return usage_; }
    // The client array (client mode), null otherwise; for inspection.
    const T* client_data() const { return client_array_.get(); }
    static bool is_buffer_mapped() { return buffer_mapped_; }

private:
    void disable_layout_states();

    uint32_t vertex_count_ = 0;
    const bool use_vbo_;
    uint32_t usage_ = no_usage;
    std::shared_ptr<gl_vbo> vbo_;
    std::unique_ptr<T[]> client_array_;
    // VBO mode, flat 2D layouts of a few vertices: a copy of what was last written, so that a collecting
    // caller (draw_sink) can take the vertices instead of a draw call of their own.
    std::vector<T> shadow_;
    T* mapped_ = nullptr;
    bool shared_ = false;

    // One flag per layout, shared by every array of that layout.
    static inline bool buffer_mapped_ = false;
};

extern template class gl_vertex_array<gl_vertex_v2f>;
extern template class gl_vertex_array<gl_vertex_v3f>;
extern template class gl_vertex_array<gl_vertex_c4f_v2f>;
extern template class gl_vertex_array<gl_vertex_c4f_v3f>;
extern template class gl_vertex_array<gl_vertex_t2f_v2f>;
extern template class gl_vertex_array<gl_vertex_t2f_v3f>;
extern template class gl_vertex_array<gl_vertex_t2f_n3f_v3f>;
extern template class gl_vertex_array<gl_vertex_c4f_t2f_v3f>;
extern template class gl_vertex_array<gl_vertex_c4f_n3f_v3f>;
extern template class gl_vertex_array<gl_vertex_c4f_t3f_v3f>;

} // namespace vesk::gl
