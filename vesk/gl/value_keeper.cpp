#include "vesk/gl/value_keeper.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <GL/glew.h>

#include <cstring>

namespace vesk::gl {

namespace value_keeper_detail {

enum class storage_kind { none, floats, ints, boolean };

struct kept_format {
    storage_kind kind = storage_kind::none;
    int count = 0;
};

kept_format format_of(GLenum parameter)
{
    switch (parameter) {
    case GL_CURRENT_COLOR:
    case GL_COLOR_CLEAR_VALUE: return {storage_kind::floats, 4};
    case GL_POINT_SIZE:
    case GL_LINE_WIDTH: return {storage_kind::floats, 1};
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX:
    case GL_TEXTURE_MATRIX: return {storage_kind::floats, 16};
    case GL_POLYGON_MODE: return {storage_kind::ints, 2};
    case GL_VIEWPORT: return {storage_kind::ints, 4};
    case GL_BLEND_DST:
    case GL_BLEND_SRC:
    case GL_BLEND_EQUATION_RGB:
    case GL_BLEND_EQUATION_ALPHA:
    case GL_TEXTURE_MAG_FILTER:
    case GL_TEXTURE_MIN_FILTER: return {storage_kind::ints, 1};
    case GL_DEPTH_WRITEMASK: return {storage_kind::boolean, 1};
    default: return {};
    }
}

GLint current_int(GLenum parameter)
{
    GLint value = 0;
    glGetIntegerv(parameter, &value);
    return value;
}

void log_not_implemented(const char* what)
{
    log_error << log_module("gl.value_keeper") << "value_keeper : could not " << what
              << " values : parameter not implemented" << log_end();
}

} // namespace value_keeper_detail

value_keeper::value_keeper(uint32_t parameter)
{
    fetch(parameter);
}

value_keeper::~value_keeper()
{
    release();
}

void value_keeper::fetch(uint32_t parameter)
{
    using namespace value_keeper_detail;
    if (parameter != 0)
        release();
    parameter_ = parameter;
    const kept_format format = format_of(parameter);
    if (format.kind == storage_kind::none) {
        log_not_implemented("fetch");
        return;
    }
    // One buffer of 16 floats serves every kind: ints and the boolean are stored in its bytes.
    auto values = std::make_unique<float[]>(16);
    std::memset(values.get(), 0, 16 * sizeof(float));
    switch (format.kind) {
    case storage_kind::floats: glGetFloatv(parameter, values.get()); break;
    case storage_kind::ints: {
        GLint ints[4] = {0, 0, 0, 0};
        if (parameter == GL_TEXTURE_MAG_FILTER || parameter == GL_TEXTURE_MIN_FILTER)
            glGetTexParameteriv(GL_TEXTURE_2D, parameter, ints);
        else
            glGetIntegerv(parameter, ints);
        std::memcpy(values.get(), ints, sizeof(ints));
        break;
    }
    case storage_kind::boolean: {
        GLboolean flag = GL_TRUE;
        glGetBooleanv(parameter, &flag);
        std::memcpy(values.get(), &flag, sizeof(flag));
        break;
    }
    case storage_kind::none: break;
    }
    parameter_values_ = std::move(values);
}

void value_keeper::release()
{
    using namespace value_keeper_detail;
    if (parameter_ == 0)
        return;
    if (!VESK_ASSERT(parameter_values_ != 0, "value_keeper::release : invalid parameter values"))
        return;
    const float* floats = parameter_values_.get();
    GLint ints[4];
    std::memcpy(ints, floats, sizeof(ints));
    switch (parameter_) {
    case GL_CURRENT_COLOR: glColor4f(floats[0], floats[1], floats[2], floats[3]); break;
    case GL_COLOR_CLEAR_VALUE: glClearColor(floats[0], floats[1], floats[2], floats[3]); break;
    case GL_POINT_SIZE: glPointSize(floats[0]); break;
    case GL_LINE_WIDTH: glLineWidth(floats[0]); break;
    case GL_POLYGON_MODE:
        if (ints[0] == ints[1]) {
            glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(ints[0]));
        } else {
            glPolygonMode(GL_FRONT, static_cast<GLenum>(ints[0]));
            glPolygonMode(GL_BACK, static_cast<GLenum>(ints[1]));
        }
        break;
    case GL_DEPTH_WRITEMASK: {
        GLboolean flag = GL_TRUE;
        std::memcpy(&flag, floats, sizeof(flag));
        glDepthMask(flag);
        break;
    }
    case GL_VIEWPORT: glViewport(ints[0], ints[1], ints[2], ints[3]); break;
    case GL_MODELVIEW_MATRIX:
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(floats);
        break;
    case GL_PROJECTION_MATRIX:
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(floats);
        break;
    case GL_TEXTURE_MATRIX:
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(floats);
        break;
    case GL_BLEND_DST: glBlendFunc(static_cast<GLenum>(current_int(GL_BLEND_SRC)), static_cast<GLenum>(ints[0])); break;
    case GL_BLEND_SRC: glBlendFunc(static_cast<GLenum>(ints[0]), static_cast<GLenum>(current_int(GL_BLEND_DST))); break;
    case GL_TEXTURE_MAG_FILTER:
    case GL_TEXTURE_MIN_FILTER: glTexParameteriv(GL_TEXTURE_2D, parameter_, ints); break;
    case GL_BLEND_EQUATION_RGB:
        glBlendEquationSeparate(static_cast<GLenum>(ints[0]),
                                static_cast<GLenum>(current_int(GL_BLEND_EQUATION_ALPHA)));
        break;
    case GL_BLEND_EQUATION_ALPHA:
        glBlendEquationSeparate(static_cast<GLenum>(current_int(GL_BLEND_EQUATION_RGB)), static_cast<GLenum>(ints[0]));
        break;
    default: log_not_implemented("reset"); break;
    }
    parameter_values_.reset();
    parameter_ = 0;
}

} // namespace vesk::gl
