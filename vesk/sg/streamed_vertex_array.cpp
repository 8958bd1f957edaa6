#include "vesk/sg/streamed_vertex_array.h"

#include "vesk/core/assert.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstddef>

namespace vesk::sg {

namespace streamed_vertex_array_detail {

// Which pointers a layout enables: component counts (0 = none) and byte offsets.
struct layout {
    int colour = 0;
    int texture = 0;
    bool normal = false;
    size_t colour_at = 0;
    size_t texture_at = 0;
    size_t normal_at = 0;
    size_t vertex_at = 0;
};

template <class T>
layout layout_of();

template <>
layout layout_of<gl::gl_vertex_c4f_n3f_v3f>()
{
    return {4,
            0,
            true,
            offsetof(gl::gl_vertex_c4f_n3f_v3f, r),
            0,
            offsetof(gl::gl_vertex_c4f_n3f_v3f, nx),
            offsetof(gl::gl_vertex_c4f_n3f_v3f, x)};
}

template <>
layout layout_of<gl::gl_vertex_c4f_t2f_v3f>()
{
    return {4,
            2,
            false,
            offsetof(gl::gl_vertex_c4f_t2f_v3f, r),
            offsetof(gl::gl_vertex_c4f_t2f_v3f, s),
            0,
            offsetof(gl::gl_vertex_c4f_t2f_v3f, x)};
}

template <>
layout layout_of<gl::gl_vertex_t2f_v3f>()
{
    return {0, 2, false, 0, offsetof(gl::gl_vertex_t2f_v3f, s), 0, offsetof(gl::gl_vertex_t2f_v3f, x)};
}

template <>
layout layout_of<gl::gl_vertex_c4f_v3f>()
{
    return {4, 0, false, offsetof(gl::gl_vertex_c4f_v3f, r), 0, 0, offsetof(gl::gl_vertex_c4f_v3f, x)};
}

// The mapping flag of a layout on the calling thread.
template <class T>
bool& mapped_flag()
{
    static thread_local bool mapped = false;
    return mapped;
}

} // namespace streamed_vertex_array_detail

using namespace streamed_vertex_array_detail;

template <class T>
streamed_vertex_array<T>::streamed_vertex_array(bool use_vbo) : use_vbo_(use_vbo)
{
}

template <class T>
streamed_vertex_array<T>::~streamed_vertex_array()
{
    if (mapped_here_)
        mapped_flag<T>() = false;
}

template <class T>
bool streamed_vertex_array<T>::is_buffer_mapped()
{
    return mapped_flag<T>();
}

template <class T>
bool streamed_vertex_array<T>::resize(uint32_t count, uint32_t usage)
{
    count_ = count;
    if (use_vbo_) {
        if (count == 0)
            return vbo_ != nullptr;
        vbo_ = gl::gl_vbo::create(static_cast<int32_t>(count * sizeof(T)), usage, nullptr);
        usage_ = usage;
        if (!vbo_) {
            count_ = 0;
            return false;
        }
        return true;
    }
    client_.reset();
    if (count > 0)
        client_ = std::make_unique<T[]>(count);
    usage_ = usage;
    return true;
}

template <class T>
T* streamed_vertex_array<T>::map_buffer()
{
    bool& mapped = mapped_flag<T>();
    VESK_ASSERT(!mapped, "gl_vertex_array::map_buffer : a buffer is already mapped");
    mapped = true;
    mapped_here_ = true;
    if (use_vbo_)
        return vbo_ ? static_cast<T*>(vbo_->map(GL_WRITE_ONLY)) : nullptr;
    return client_.get();
}

template <class T>
void streamed_vertex_array<T>::unmap_buffer()
{
    bool& mapped = mapped_flag<T>();
    VESK_ASSERT(mapped, "gl_vertex_array::unmap_buffer : no buffer was mapped");
    mapped = false;
    mapped_here_ = false;
    if (use_vbo_ && vbo_)
        vbo_->unmap();
}

template <class T>
void streamed_vertex_array<T>::update(const std::vector<T>& vertices, uint32_t usage)
{
    if (vertices.empty())
        return;
    if (vertices.size() != count_ || usage != usage_)
        resize(static_cast<uint32_t>(vertices.size()), usage);
    T* target = map_buffer();
    if (target)
        std::copy(vertices.begin(), vertices.begin() + std::min<size_t>(vertices.size(), count_), target);
    unmap_buffer();
}

template <class T>
void streamed_vertex_array<T>::enable_pointers()
{
    const layout l = layout_of<T>();
    const char* base = nullptr;
    if (use_vbo_)
        vbo_->bind();
    else
        base = reinterpret_cast<const char*>(client_.get());
    const auto stride = static_cast<GLsizei>(sizeof(T));
    if (l.colour > 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(l.colour, GL_FLOAT, stride, base + l.colour_at);
    }
    if (l.texture > 0) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(l.texture, GL_FLOAT, stride, base + l.texture_at);
    }
    if (l.normal) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, base + l.normal_at);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, base + l.vertex_at);
}

template <class T>
void streamed_vertex_array<T>::draw(uint32_t mode)
{
    if (count_ == 0 || (use_vbo_ && !vbo_))
        return;
    if (!VESK_ASSERT(!mapped_flag<T>(), "gl_vertex_array::draw : the buffer is mapped"))
        return;
    enable_pointers();
    glDrawArrays(mode, 0, static_cast<GLsizei>(count_));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    if (use_vbo_)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
}

template <class T>
streamed_vertex_array<T>& thread_stream_array()
{
    static thread_local streamed_vertex_array<T> array(false);
    return array;
}

template <class T>
void stream_draw(const std::vector<T>& vertices, uint32_t mode)
{
    if (vertices.empty())
        return;
    streamed_vertex_array<T>& array = thread_stream_array<T>();
    array.update(vertices, GL_STREAM_DRAW);
    array.draw(mode);
}

template class streamed_vertex_array<gl::gl_vertex_c4f_n3f_v3f>;
template class streamed_vertex_array<gl::gl_vertex_c4f_t2f_v3f>;
template class streamed_vertex_array<gl::gl_vertex_t2f_v3f>;
template class streamed_vertex_array<gl::gl_vertex_c4f_v3f>;
template void stream_draw(const std::vector<gl::gl_vertex_c4f_n3f_v3f>&, uint32_t);
template void stream_draw(const std::vector<gl::gl_vertex_c4f_t2f_v3f>&, uint32_t);
template void stream_draw(const std::vector<gl::gl_vertex_t2f_v3f>&, uint32_t);
template void stream_draw(const std::vector<gl::gl_vertex_c4f_v3f>&, uint32_t);
template streamed_vertex_array<gl::gl_vertex_c4f_n3f_v3f>& thread_stream_array();
template streamed_vertex_array<gl::gl_vertex_c4f_t2f_v3f>& thread_stream_array();
template streamed_vertex_array<gl::gl_vertex_t2f_v3f>& thread_stream_array();
template streamed_vertex_array<gl::gl_vertex_c4f_v3f>& thread_stream_array();

} // namespace vesk::sg
