#pragma once

// What the layer compose and colour-correction pass tests share: a float draw target (so results outside
// 0..1 and the blend poles stay visible), 8-bit pictures with nearest sampling, the numpy reference run, and
// a layer whose picture is a given texture (a Proxy clip rendered from it, as a screen does).

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/gl/texture_rectangle.h"
#include "vesk/math/quad.h"
#include "vesk/show/layer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vesk::show::compose_test {

// An RGBA32F colour target with depth, bound (draw and read) with a matching viewport while it lives.
class float_target {
public:
    float_target(int width, int height) : width_(width), height_(height)
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous_draw_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous_read_);
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &framebuffer_);
        bind();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
        complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~float_target()
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous_draw_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous_read_));
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &depth_);
        glDeleteTextures(1, &colour_);
    }
    float_target(const float_target&) = delete;
    float_target& operator=(const float_target&) = delete;

    bool is_complete() const { return complete_; }
    void bind()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, width_, height_);
    }
    // RGBA floats, bottom row first.
    std::vector<float> pixels() const
    {
        std::vector<float> values(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, values.data());
        return values;
    }

private:
    int width_ = 0;
    int height_ = 0;
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    GLuint depth_ = 0;
    GLint previous_draw_ = 0;
    GLint previous_read_ = 0;
    bool complete_ = false;
};

// An RGBA8 (or RGBA32F with floats) rectangle texture with nearest sampling, rows bottom first.
inline gl::texture_rectangle upload(int w, int h, const std::vector<uint8_t>& pixels)
{
    gl::texture_rectangle texture;
    texture.put_data(w, h, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture.bind();
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    texture.unbind();
    return texture;
}

inline gl::texture_rectangle upload_float(int w, int h, const std::vector<float>& pixels)
{
    gl::texture_rectangle texture;
    texture.put_data(w, h, pixels.data(), GL_RGBA, GL_RGBA32F, GL_FLOAT);
    texture.bind();
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    texture.unbind();
    return texture;
}

inline std::string reference_script(const std::string& name)
{
    if (const char* source = std::getenv("VESK_SOURCE_DIR"))
        return std::string(source) + "/tests/vesk/show/render/" + name;
    return (std::filesystem::path(__FILE__).parent_path() / name).string();
}

// Runs the script on the JSON case and gives its float32 output; empty when it failed.
inline std::vector<float> run_reference(const std::string& script, const std::string& json)
{
    test::temp_dir folder;
    test::write_file(folder.file("case.json"), json);
    const int status = test::run_command("/usr/bin/python3 " + reference_script(script) + " " +
                                         folder.file("case.json") + " " + folder.file("out.bin"));
    if (status != 0)
        return {};
    const std::string bytes = test::read_file(folder.file("out.bin"));
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

// Pixel-space projection over the whole target, identity model-view, no program bound.
inline void pixel_projection(int width, int height)
{
    glBindProgramPipeline(0);
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A layer playing one clip of the given type (id 7), current.
inline std::shared_ptr<layer_container> add_current_clip(layer& owner, int32_t type)
{
    auto clip = std::make_shared<layer_container>();
    clip->set_clip_type(type);
    clip->set_container_id(7);
    owner.insert_container(clip);
    owner.current_container_id = 7;
    return clip;
}

} // namespace vesk::show::compose_test
