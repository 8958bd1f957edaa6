#include "vesk/gl/engine.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"

#include <GL/glew.h>

namespace vesk::gl {

namespace engine_detail {

uint32_t untranslated(const char* message, uint32_t value)
{
    log_warning << log_module("graphics") << message << value << log_end();
    return GL_INVALID_ENUM;
}

void switch_capability(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace engine_detail

uint32_t engine::translate_graphic_state_to_gl(graphic_state state)
{
    switch (state) {
    case graphic_state::blend: return GL_BLEND;
    case graphic_state::depth_test: return GL_DEPTH_TEST;
    case graphic_state::line_smooth: return GL_LINE_SMOOTH;
    case graphic_state::polygon_smooth: return GL_POLYGON_SMOOTH;
    case graphic_state::point_smooth: return GL_POINT_SMOOTH;
    case graphic_state::texture_2d: return GL_TEXTURE_2D;
    case graphic_state::texture_rectangle: return GL_TEXTURE_RECTANGLE;
    case graphic_state::polygon_offset_line: return GL_POLYGON_OFFSET_LINE;
    case graphic_state::multisample: return GL_MULTISAMPLE;
    case graphic_state::cull_face: return GL_CULL_FACE;
    case graphic_state::lighting: return GL_LIGHTING;
    case graphic_state::line_stipple: return GL_LINE_STIPPLE;
    case graphic_state::current_color: return GL_CURRENT_COLOR;
    case graphic_state::clear_color: return GL_COLOR_CLEAR_VALUE;
    case graphic_state::line_width: return GL_LINE_WIDTH;
    case graphic_state::point_size: return GL_POINT_SIZE;
    case graphic_state::polygon_mode: return GL_POLYGON_MODE;
    case graphic_state::line_stipple_pattern: return GL_LINE_STIPPLE_PATTERN;
    case graphic_state::blend_src: return GL_BLEND_SRC;
    case graphic_state::blend_dst: return GL_BLEND_DST;
    case graphic_state::viewport: return GL_VIEWPORT;
    case graphic_state::texture_min_filter: return GL_TEXTURE_MIN_FILTER;
    case graphic_state::texture_mag_filter: return GL_TEXTURE_MAG_FILTER;
    case graphic_state::nearest: return GL_NEAREST;
    case graphic_state::linear: return GL_LINEAR;
    }
    return engine_detail::untranslated("engine::translate_graphic_state_to_gl() : graphic state not translated yet : ",
                                       static_cast<uint32_t>(state));
}

uint32_t engine::translate_graphic_cull_face_mode_to_gl(graphic_cull_face_mode mode)
{
    switch (mode) {
    case graphic_cull_face_mode::front_and_back: return GL_FRONT_AND_BACK;
    case graphic_cull_face_mode::front: return GL_FRONT;
    case graphic_cull_face_mode::back: return GL_BACK;
    }
    return engine_detail::untranslated("engine::translate_graphic_cull_face_mode_to_gl() : mode not translated yet : ",
                                       static_cast<uint32_t>(mode));
}

uint32_t engine::translate_graphic_polygon_mode_to_gl(graphic_polygon_mode mode)
{
    switch (mode) {
    case graphic_polygon_mode::point: return GL_POINT;
    case graphic_polygon_mode::line: return GL_LINE;
    case graphic_polygon_mode::fill: return GL_FILL;
    }
    return engine_detail::untranslated("engine::translate_graphic_polygon_mode_to_gl() : mode not translated yet : ",
                                       static_cast<uint32_t>(mode));
}

uint32_t engine::translate_graphic_hint_target_to_gl(graphic_hint_target target)
{
    switch (target) {
    case graphic_hint_target::fragment_shader_derivative: return GL_FRAGMENT_SHADER_DERIVATIVE_HINT;
    case graphic_hint_target::texture_compression: return GL_TEXTURE_COMPRESSION_HINT;
    case graphic_hint_target::generate_mipmap: return GL_GENERATE_MIPMAP_HINT;
    case graphic_hint_target::perspective_correction: return GL_PERSPECTIVE_CORRECTION_HINT;
    case graphic_hint_target::point_smooth: return GL_POINT_SMOOTH_HINT;
    case graphic_hint_target::line_smooth: return GL_LINE_SMOOTH_HINT;
    case graphic_hint_target::polygon_smooth: return GL_POLYGON_SMOOTH_HINT;
    case graphic_hint_target::fog: return GL_FOG_HINT;
    }
    return engine_detail::untranslated("engine::translate_graphic_hint_target_to_gl() : target not translated yet : ",
                                       static_cast<uint32_t>(target));
}

uint32_t engine::translate_graphic_hint_mode_to_gl(graphic_hint_mode mode)
{
    switch (mode) {
    case graphic_hint_mode::dont_care: return GL_DONT_CARE;
    case graphic_hint_mode::fastest: return GL_FASTEST;
    case graphic_hint_mode::nicest: return GL_NICEST;
    }
    return engine_detail::untranslated("engine::translate_graphic_hint_mode_to_gl() : mode not translated yet : ",
                                       static_cast<uint32_t>(mode));
}

void engine::set_blend(bool on)
{
    engine_detail::switch_capability(GL_BLEND, on);
}
void engine::set_depth_test(bool on)
{
    engine_detail::switch_capability(GL_DEPTH_TEST, on);
}
void engine::set_cull_face(bool on)
{
    engine_detail::switch_capability(GL_CULL_FACE, on);
}
void engine::set_lighting(bool on)
{
    engine_detail::switch_capability(GL_LIGHTING, on);
}
void engine::set_line_smooth(bool on)
{
    engine_detail::switch_capability(GL_LINE_SMOOTH, on);
}
void engine::set_line_stipple(bool on)
{
    engine_detail::switch_capability(GL_LINE_STIPPLE, on);
}
void engine::set_multisample(bool on)
{
    engine_detail::switch_capability(GL_MULTISAMPLE, on);
}
void engine::set_point_smooth(bool on)
{
    engine_detail::switch_capability(GL_POINT_SMOOTH, on);
}
void engine::set_polygon_smooth(bool on)
{
    engine_detail::switch_capability(GL_POLYGON_SMOOTH, on);
}
void engine::set_polygon_offset_fill(bool on)
{
    engine_detail::switch_capability(GL_POLYGON_OFFSET_FILL, on);
}
void engine::set_polygon_offset_line(bool on)
{
    engine_detail::switch_capability(GL_POLYGON_OFFSET_LINE, on);
}
void engine::set_texture_2d(bool on)
{
    engine_detail::switch_capability(GL_TEXTURE_2D, on);
}
void engine::set_texture_rectangle(bool on)
{
    engine_detail::switch_capability(GL_TEXTURE_RECTANGLE, on);
}

void engine::set_color(float red, float green, float blue, float alpha)
{
    glColor4f(red, green, blue, alpha);
}

void engine::set_color_vector(const math::vector<4, double>& colour)
{
    glColor4f(static_cast<float>(colour[0]), static_cast<float>(colour[1]), static_cast<float>(colour[2]),
              static_cast<float>(colour[3]));
}

void engine::set_clear_color(float red, float green, float blue, float alpha)
{
    glClearColor(red, green, blue, alpha);
}

void engine::set_line_width(float width)
{
    glLineWidth(width);
}

void engine::set_point_size(float size)
{
    glPointSize(size);
}

void engine::line_stipple(uint8_t factor, uint16_t pattern)
{
    glLineStipple(factor, pattern);
}

void engine::set_hint(graphic_hint_target target, graphic_hint_mode mode)
{
    const uint32_t gl_target = translate_graphic_hint_target_to_gl(target);
    const uint32_t gl_mode = translate_graphic_hint_mode_to_gl(mode);
    if (gl_target != GL_INVALID_ENUM && gl_mode != GL_INVALID_ENUM)
        glHint(gl_target, gl_mode);
}

void engine::set_polygon_mode(graphic_cull_face_mode faces, graphic_polygon_mode mode)
{
    const uint32_t gl_faces = translate_graphic_cull_face_mode_to_gl(faces);
    const uint32_t gl_mode = translate_graphic_polygon_mode_to_gl(mode);
    if (gl_faces != GL_INVALID_ENUM && gl_mode != GL_INVALID_ENUM)
        glPolygonMode(gl_faces, gl_mode);
}

void engine::clear()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void engine::clear_color_buffer()
{
    glClear(GL_COLOR_BUFFER_BIT);
}

void engine::clear_depth_buffer()
{
    glClear(GL_DEPTH_BUFFER_BIT);
}

void engine::get_modelview_matrix(double matrix[16])
{
    glGetDoublev(GL_MODELVIEW_MATRIX, matrix);
}

void engine::get_projection_matrix(double matrix[16])
{
    glGetDoublev(GL_PROJECTION_MATRIX, matrix);
}

void engine::get_viewport(int32_t viewport[4])
{
    glGetIntegerv(GL_VIEWPORT, viewport);
}

float engine::get_point_size()
{
    GLfloat size = 1.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    return size;
}

void engine::get_line_stipple_pattern(uint16_t& pattern)
{
    GLint value = 0;
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &value);
    pattern = static_cast<uint16_t>(value & 0xFFFF);
}

bool engine::is_point_smooth_enabled()
{
    return glIsEnabled(GL_POINT_SMOOTH) == GL_TRUE;
}

void engine::push_debug_group(const std::string& name)
{
    if (!config_singleton::instance()->get_gl_options().use_debug_groups || glPushDebugGroup == nullptr)
        return;
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, static_cast<GLsizei>(name.size()), name.c_str());
}

void engine::pop_debug_group()
{
    if (!config_singleton::instance()->get_gl_options().use_debug_groups || glPopDebugGroup == nullptr)
        return;
    glPopDebugGroup();
}

} // namespace vesk::gl
