#include "vesk/gl/gl_vertex_array.h"
#include "vesk/gl/draw_sink.h"

#include "vesk/core/assert.h"
#include "vesk/gl/gfx_profile_scope.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vesk::gl {

namespace gl_vertex_array_detail {

// Which client arrays a layout uses, their component counts and byte offsets.
struct layout_fields {
    int colour = 0, texture = 0, normal = 0, vertex = 0;
    size_t colour_offset = 0, texture_offset = 0, normal_offset = 0, vertex_offset = 0;
};

template <class T>
layout_fields fields_of();

template <>
layout_fields fields_of<gl_vertex_v2f>()
{
    return {0, 0, 0, 2, 0, 0, 0, offsetof(gl_vertex_v2f, x)};
}
template <>
layout_fields fields_of<gl_vertex_v3f>()
{
    return {0, 0, 0, 3, 0, 0, 0, offsetof(gl_vertex_v3f, x)};
}
template <>
layout_fields fields_of<gl_vertex_c4f_v2f>()
{
    return {4, 0, 0, 2, offsetof(gl_vertex_c4f_v2f, r), 0, 0, offsetof(gl_vertex_c4f_v2f, x)};
}
template <>
layout_fields fields_of<gl_vertex_c4f_v3f>()
{
    return {4, 0, 0, 3, offsetof(gl_vertex_c4f_v3f, r), 0, 0, offsetof(gl_vertex_c4f_v3f, x)};
}
template <>
layout_fields fields_of<gl_vertex_t2f_v2f>()
{
    return {0, 2, 0, 2, 0, offsetof(gl_vertex_t2f_v2f, s), 0, offsetof(gl_vertex_t2f_v2f, x)};
}
template <>
layout_fields fields_of<gl_vertex_t2f_v3f>()
{
    return {0, 2, 0, 3, 0, offsetof(gl_vertex_t2f_v3f, s), 0, offsetof(gl_vertex_t2f_v3f, x)};
}
template <>
layout_fields fields_of<gl_vertex_t2f_n3f_v3f>()
{
    return {0,
            2,
            3,
            3,
            0,
            offsetof(gl_vertex_t2f_n3f_v3f, s),
            offsetof(gl_vertex_t2f_n3f_v3f, nx),
            offsetof(gl_vertex_t2f_n3f_v3f, x)};
}
template <>
layout_fields fields_of<gl_vertex_c4f_t2f_v3f>()
{
    return {4,
            2,
            0,
            3,
            offsetof(gl_vertex_c4f_t2f_v3f, r),
            offsetof(gl_vertex_c4f_t2f_v3f, s),
            0,
            offsetof(gl_vertex_c4f_t2f_v3f, x)};
}
template <>
layout_fields fields_of<gl_vertex_c4f_n3f_v3f>()
{
    return {4,
            0,
            3,
            3,
            offsetof(gl_vertex_c4f_n3f_v3f, r),
            0,
            offsetof(gl_vertex_c4f_n3f_v3f, nx),
            offsetof(gl_vertex_c4f_n3f_v3f, x)};
}
template <>
layout_fields fields_of<gl_vertex_c4f_t3f_v3f>()
{
    return {4,
            3,
            0,
            3,
            offsetof(gl_vertex_c4f_t3f_v3f, r),
            offsetof(gl_vertex_c4f_t3f_v3f, s),
            0,
            offsetof(gl_vertex_c4f_t3f_v3f, x)};
}

// The layouts whose strips and fans a draw sink may take (flat 2D, with or without per-vertex colour).
template <class T>
constexpr bool offered_to_sink()
{
    return std::is_same_v<T, gl_vertex_v2f> || std::is_same_v<T, gl_vertex_c4f_v2f>;
}
constexpr uint32_t max_shadow_vertices = 256;

template <class T>
bool offer(draw_sink& sink, bool fan, const T* vertices, int32_t count)
{
    constexpr auto stride = int32_t(sizeof(T) / sizeof(float));
    const auto* base = reinterpret_cast<const float*>(vertices);
    if constexpr (std::is_same_v<T, gl_vertex_c4f_v2f>)
        return sink.take_flat(fan, base + offsetof(T, x) / sizeof(float), base, stride, count);
    else if constexpr (std::is_same_v<T, gl_vertex_v2f>)
        return sink.take_flat(fan, base, nullptr, stride, count);
    else
        return false;
}

void disable_all_client_states()
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

} // namespace gl_vertex_array_detail

template <class T>
gl_vertex_array<T>::gl_vertex_array(bool use_vbo) : use_vbo_(use_vbo)
{
}

template <class T>
gl_vertex_array<T>::~gl_vertex_array() = default;

template <class T>
bool gl_vertex_array<T>::resize(uint32_t count, uint32_t usage)
{
    gfx_profile_scope scope("vbo_resize/init");
    vertex_count_ = count;
    shadow_.clear();
    if (use_vbo_) {
        if (count != 0) {
            vbo_ = gl_vbo::create(static_cast<int32_t>(count * sizeof(T)), usage, nullptr);
            usage_ = usage;
        }
        if (!vbo_) {
            vertex_count_ = 0;
            return false;
        }
        return true;
    }
    client_array_.reset();
    if (count != 0)
        client_array_.reset(new T[count]); // every element is the layout's default vertex
    return true;
}

template <class T>
void gl_vertex_array<T>::update(const std::vector<T>& vertices, uint32_t usage)
{
    if (vertices.empty())
        return;
    gfx_profile_scope scope("gl_vertex::update");
    // Client mode ignores the usage, so only a new count makes it reallocate.
    if (vertices.size() != vertex_count_ || (use_vbo_ && usage != usage_))
        resize(static_cast<uint32_t>(vertices.size()), usage);
    if (T* target = map_buffer())
        std::copy_n(vertices.data(), std::min<size_t>(vertices.size(), vertex_count_), target);
    unmap_buffer();
}

template <class T>
T* gl_vertex_array<T>::map_buffer()
{
    gfx_profile_scope scope("gl_vertex::map_buffer");
    VESK_ASSERT(!buffer_mapped_, "gl_vertex_array::map_buffer : a buffer is already mapped");
    buffer_mapped_ = true;
    if (use_vbo_) {
        mapped_ = vbo_ ? static_cast<T*>(vbo_->map(GL_READ_WRITE)) : nullptr;
        return mapped_;
    }
    return client_array_.get();
}

template <class T>
void gl_vertex_array<T>::unmap_buffer()
{
    gfx_profile_scope scope("gl_vertex::unmap_buffer");
    VESK_ASSERT(buffer_mapped_, "gl_vertex_array::unmap_buffer : no buffer was mapped");
    buffer_mapped_ = false;
    if (use_vbo_ && !shared_ && gl_vertex_array_detail::offered_to_sink<T>() && mapped_ != nullptr &&
        vertex_count_ <= gl_vertex_array_detail::max_shadow_vertices)
        shadow_.assign(mapped_, mapped_ + vertex_count_);
    else
        shadow_.clear();
    mapped_ = nullptr;
    if (use_vbo_ && vbo_)
        vbo_->unmap();
}

template <class T>
void gl_vertex_array<T>::draw(uint32_t mode)
{
    gfx_profile_scope scope("gl_vertex::draw");
    draw_arrays(mode, 0, vertex_count_);
}

template <class T>
void gl_vertex_array<T>::draw_arrays(uint32_t mode, uint32_t first, uint32_t count)
{
    gfx_profile_scope scope("gl_vertex::draw_arrays()");
    VESK_ASSERT(!buffer_mapped_, "gl_vertex_array::draw_arrays : buffer is still mapped");
    // Computed in 64 bits: a wrapping sum must not let a range past the end through.
    if (static_cast<uint64_t>(first) + count > vertex_count_)
        return;
    // A collecting caller (the UI draw pass) takes flat strips and fans, or draws what it holds first: the
    // order on screen is kept.
    if (draw_sink* sink = draw_sink::current()) {
        const T* data = use_vbo_ ? (shadow_.size() == vertex_count_ ? shadow_.data() : nullptr) : client_array_.get();
        if (!gl_vertex_array_detail::offered_to_sink<T>() || data == nullptr ||
            (mode != GL_TRIANGLE_STRIP && mode != GL_TRIANGLE_FAN) ||
            !gl_vertex_array_detail::offer(*sink, mode == GL_TRIANGLE_FAN, data + first, int32_t(count)))
            sink->flush();
        else
            return;
    }
    gl_vertex_array_detail::disable_all_client_states();
    enable_pointers();
    glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
    disable_layout_states();
    if (use_vbo_ && vbo_)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
}

template <class T>
void gl_vertex_array<T>::draw_elements(uint32_t mode, const std::vector<uint32_t>& indices)
{
    gfx_profile_scope scope("gl_vertex::draw_elements()");
    // A collecting caller (the UI draw pass) draws what it holds first: the order on screen is kept.
    if (draw_sink* sink = draw_sink::current())
        sink->flush();
    VESK_ASSERT(!buffer_mapped_, "gl_vertex_array::draw_elements : buffer is still mapped");
    gl_vertex_array_detail::disable_all_client_states();
    enable_pointers();
    glDrawElements(mode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    disable_layout_states();
    if (use_vbo_ && vbo_)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
}

template <class T>
void gl_vertex_array<T>::enable_pointers()
{
    gfx_profile_scope scope("gl_vertex::enable_pointers()");
    const gl_vertex_array_detail::layout_fields fields = gl_vertex_array_detail::fields_of<T>();
    // In VBO mode the pointers are byte offsets into the bound buffer, in client mode addresses.
    uintptr_t base = 0;
    if (use_vbo_) {
        if (vbo_)
            vbo_->bind();
    } else {
        base = reinterpret_cast<uintptr_t>(client_array_.get());
    }
    auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    const GLsizei stride = sizeof(T);
    if (fields.colour != 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(fields.colour, GL_FLOAT, stride, at(fields.colour_offset));
    }
    if (fields.texture != 0) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(fields.texture, GL_FLOAT, stride, at(fields.texture_offset));
    }
    if (fields.normal != 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, at(fields.normal_offset));
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(fields.vertex, GL_FLOAT, stride, at(fields.vertex_offset));
}

template <class T>
void gl_vertex_array<T>::disable_layout_states()
{
    const gl_vertex_array_detail::layout_fields fields = gl_vertex_array_detail::fields_of<T>();
    glDisableClientState(GL_VERTEX_ARRAY);
    if (fields.texture != 0)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (fields.colour != 0)
        glDisableClientState(GL_COLOR_ARRAY);
    if (fields.normal != 0)
        glDisableClientState(GL_NORMAL_ARRAY);
}

template <class T>
std::shared_ptr<gl_vbo> gl_vertex_array<T>::get_vbo()
{
    VESK_ASSERT(use_vbo_, "Calling get_vbo( ) with 'use_vbo_' 'false' is a recipe for tears.");
    // Whoever shares the buffer may write it: the copy could go stale, so none is kept from now on.
    shared_ = true;
    shadow_.clear();
    return vbo_;
}

template class gl_vertex_array<gl_vertex_v2f>;
template class gl_vertex_array<gl_vertex_v3f>;
template class gl_vertex_array<gl_vertex_c4f_v2f>;
template class gl_vertex_array<gl_vertex_c4f_v3f>;
template class gl_vertex_array<gl_vertex_t2f_v2f>;
template class gl_vertex_array<gl_vertex_t2f_v3f>;
template class gl_vertex_array<gl_vertex_t2f_n3f_v3f>;
template class gl_vertex_array<gl_vertex_c4f_t2f_v3f>;
template class gl_vertex_array<gl_vertex_c4f_n3f_v3f>;
template class gl_vertex_array<gl_vertex_c4f_t3f_v3f>;

} // namespace vesk::gl
