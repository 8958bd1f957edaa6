#pragma once

// One GL array buffer, shared through std::shared_ptr. Releasing the last reference makes no GL call: the
// name goes to the buffer_deletion_list, which deletes it on a thread with the owning context.
//
// Threads: create, map, unmap, bind and unbind on a thread whose context shares the buffer; the last
// reference may be dropped on any thread.

#include <cstdint>
#include <memory>

namespace vesk::gl {

class gl_vbo {
public:
    // A buffer of size bytes with the usage hint and initial data (null: undefined contents). Clears
    // pending GL errors first; on a GL error logs "gl_vbo::create() failed." (module "gl"), deletes the
    // name and returns an empty pointer.
    static std::shared_ptr<gl_vbo> create(int32_t size, uint32_t usage, const void* data);

    ~gl_vbo();
    gl_vbo(const gl_vbo&) = delete;
    gl_vbo& operator=(const gl_vbo&) = delete;

    // Binds the buffer to GL_ARRAY_BUFFER when another buffer is bound there, and maps it; null when GL
    // refuses. The buffer stays bound.
    void* map(uint32_t access);
    // glUnmapBuffer(GL_ARRAY_BUFFER), result ignored, then binds 0 to GL_ARRAY_BUFFER.
    void unmap();
    void bind();
    void unbind();

    uint32_t name() const { return name_; }
    int32_t size() const { return size_; }

private:
    gl_vbo(uint32_t name, int32_t size) : name_(name), size_(size) {}

    uint32_t name_ = 0;
    int32_t size_ = 0;
};

} // namespace vesk::gl
