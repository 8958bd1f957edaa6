#include "vesk/gl/ui/vglui/draw_batch.h"
#include "vesk/gl/ui/vglui/static_data.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/check_box.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/pan_zoom_slider.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/slider_2d.h"
#include "vesk/gl/ui/vglui/slider_ltc.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <GL/glew.h>

#include <algorithm>
#include <string>
#include <typeinfo>

namespace vesk::vglui {

namespace draw_batch_detail {

constexpr int32_t floats_per_vertex = 12;
constexpr int32_t unit_count = 8;
// The label that tells the batch program apart from a program of the same name in another context.
constexpr const char* program_label = "vglui draw batch";

// The vertex stage passes the colour through the built-in colour output (clamped as the fixed-function
// stage clamps it), the texel coordinates as two components only (each interpolated component costs the
// rasteriser's set-up of every triangle) and the per-vertex mode, brightness, flag and unit unchanged.
const char* const vertex_text = R"(#version 450 compatibility
flat out vec4 batch_parameters;
out vec2 batch_texel;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    gl_FrontColor = gl_Color;
    batch_texel = gl_MultiTexCoord0.xy;
    batch_parameters = gl_MultiTexCoord1;
}
)";

// The UI fragment program's colour modes, with its per-draw parameters read from the vertex.
const std::string& fragment_text()
{
    static const std::string text = std::string(R"(#version 450 compatibility
uniform sampler2DRect unit0;
uniform sampler2DRect unit1;
uniform sampler2DRect unit2;
uniform sampler2DRect unit3;
uniform sampler2DRect unit4;
uniform sampler2DRect unit5;
uniform sampler2DRect unit6;
uniform sampler2DRect unit7;
uniform float global_brightness;
uniform float color_brightness;
uniform int unit_count;
flat in vec4 batch_parameters;
in vec2 batch_texel;
layout(location = 0) out vec4 frag_colour;
)") + ui_shading_function_text + R"(
void main()
{
    int unit = int(batch_parameters.w + 0.5);
    vec2 at = batch_texel;
    vec4 texel;
    // Only the units the run uses are sampled: the count is the same for every fragment of the draw, so the
    // rasteriser skips the others instead of sampling all eight under a mask.
    texel = texture2DRect(unit0, at);
    if (unit_count > 1) { vec4 t = texture2DRect(unit1, at); if (unit == 1) texel = t; }
    if (unit_count > 2) { vec4 t = texture2DRect(unit2, at); if (unit == 2) texel = t; }
    if (unit_count > 3) { vec4 t = texture2DRect(unit3, at); if (unit == 3) texel = t; }
    if (unit_count > 4) { vec4 t = texture2DRect(unit4, at); if (unit == 4) texel = t; }
    if (unit_count > 5) { vec4 t = texture2DRect(unit5, at); if (unit == 5) texel = t; }
    if (unit_count > 6) { vec4 t = texture2DRect(unit6, at); if (unit == 6) texel = t; }
    if (unit_count > 7) { vec4 t = texture2DRect(unit7, at); if (unit >= 7) texel = t; }
    frag_colour = vglui_shade(texel, gl_Color, batch_parameters.x, color_brightness, batch_parameters.y,
                              batch_parameters.z, global_brightness);
}
)";
    return text;
}

GLuint compile(GLenum kind, const char* text)
{
    const GLuint shader = glCreateShader(kind);
    if (shader == 0)
        return 0;
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        char listing[1024] = {};
        glGetShaderInfoLog(shader, sizeof(listing) - 1, nullptr, listing);
        log_error << log_module("gl.vglui") << "the UI draw batch's shader does not compile (the interface draws "
                  << "item by item instead): " << listing << log_end();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool is_our_program(GLuint program)
{
    if (program == 0 || !glIsProgram(program) || glGetObjectLabel == nullptr)
        return false;
    char label[64] = {};
    GLsizei length = 0;
    glGetObjectLabel(GL_PROGRAM, program, sizeof(label) - 1, &length, label);
    return std::string(label, size_t(std::max(length, 0))) == program_label;
}

} // namespace draw_batch_detail

draw_batch& draw_batch::instance()
{
    static draw_batch batch;
    return batch;
}

bool draw_batch::ensure_program()
{
    namespace d = draw_batch_detail;
    // One program per context drawing the interface. A program made in a context that is gone (or a
    // program of the same name in a new context at the same address) is not ours: the label tells.
    const void* context = gl::gl_context::get_current_context();
    if (context != context_) {
        if (context_ != nullptr && program_ != 0)
            programs_[context_] = {program_,
                                   global_brightness_location_,
                                   colour_brightness_location_,
                                   unit_count_location_,
                                   vertex_buffer_,
                                   index_buffer_};
        context_ = context;
        const auto known = programs_.find(context);
        program_ = 0;
        if (known != programs_.end()) {
            program_ = known->second.program;
            global_brightness_location_ = known->second.global_brightness_location;
            colour_brightness_location_ = known->second.colour_brightness_location;
            unit_count_location_ = known->second.unit_count_location;
            vertex_buffer_ = known->second.vertex_buffer;
            index_buffer_ = known->second.index_buffer;
        }
    }
    if (d::is_our_program(program_))
        return true;
    program_ = 0;
    if (failed_ || glCreateProgram == nullptr || glObjectLabel == nullptr)
        return false;
    const GLuint vertex = d::compile(GL_VERTEX_SHADER, d::vertex_text);
    const GLuint fragment = vertex ? d::compile(GL_FRAGMENT_SHADER, d::fragment_text().c_str()) : 0;
    if (!vertex || !fragment) {
        if (vertex)
            glDeleteShader(vertex);
        failed_ = true;
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char listing[1024] = {};
        glGetProgramInfoLog(program, sizeof(listing) - 1, nullptr, listing);
        log_error << log_module("gl.vglui") << "the UI draw batch's program does not link (the interface draws "
                  << "item by item instead): " << listing << log_end();
        glDeleteProgram(program);
        failed_ = true;
        return false;
    }
    glObjectLabel(GL_PROGRAM, program, -1, d::program_label);
    for (int32_t unit = 0; unit < d::unit_count; ++unit) {
        const char name[] = {'u', 'n', 'i', 't', char('0' + unit), '\0'};
        const GLint location = glGetUniformLocation(program, name);
        if (location >= 0)
            glProgramUniform1i(program, location, unit);
    }
    global_brightness_location_ = glGetUniformLocation(program, "global_brightness");
    colour_brightness_location_ = glGetUniformLocation(program, "color_brightness");
    unit_count_location_ = glGetUniformLocation(program, "unit_count");
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    vertex_buffer_ = buffers[0];
    index_buffer_ = buffers[1];
    program_ = program;
    return true;
}

void draw_batch::begin(std::function<void(const colour_state&)> apply_colour, float global_brightness,
                       float colour_brightness)
{
    vertices_.clear();
    indices_.clear();
    segments_.clear();
    texture_count_ = 0;
    apply_colour_ = std::move(apply_colour);
    global_brightness_ = global_brightness;
    colour_brightness_ = colour_brightness;
    accepting_ = enabled_ && ensure_program();
    if (accepting_)
        gl::draw_sink::install(this);
}

void draw_batch::end()
{
    flush();
    if (gl::draw_sink::current() == this)
        gl::draw_sink::install(nullptr);
    accepting_ = false;
    friendly_ = false;
    apply_colour_ = nullptr;
}

void draw_batch::set_global_brightness(float value)
{
    if (value == global_brightness_)
        return;
    // Pending quads were meant with the brightness they were added under.
    flush();
    global_brightness_ = value;
}

void draw_batch::apply_colour(const colour_state& state)
{
    if (apply_colour_)
        apply_colour_(state);
}

std::array<float, 8> draw_batch::attributes_of(const colour_state& state, int32_t unit) const
{
    // The colour exactly as the interface's colour call hands it to glColor4d.
    return {float(state.brightness * state.colour[0]),
            float(state.brightness * state.colour[1]),
            float(state.brightness * state.colour[2]),
            float(state.alpha * state.colour[3]),
            float(state.mode),
            state.brightness,
            state.ignore_global_brightness ? 1.0f : 0.0f,
            float(unit)};
}

bool draw_batch::worth_opening()
{
    if (!accepting_ || !friendly_)
        return false;
    if (!vertices_.empty() || last_flush_useful_)
        return true;
    // Now and then try again: the items being drawn may have changed.
    if (++declined_ < 16)
        return false;
    declined_ = 0;
    return true;
}

bool draw_batch::is_friendly(const item& it)
{
    // The toolkit's classes whose drawing goes through the colour call, the engine's shapes, skin pictures,
    // vertex arrays and texts, or empties the batch before drawing in its own way.
    const std::type_info& kind = typeid(it);
    return kind == typeid(container) || kind == typeid(widget) || kind == typeid(button) || kind == typeid(label) ||
           kind == typeid(toggle) || kind == typeid(check_box) || kind == typeid(slider) ||
           kind == typeid(slider_ltc) || kind == typeid(pan_zoom_slider) || kind == typeid(combo) ||
           kind == typeid(slider_2d);
}

void draw_batch::check_context()
{
    ++submissions_;
    if (!vertices_.empty()) {
        // An item may move its own drawing (a rotated arrow, a mirrored picture): what is pending was meant
        // under the matrix it was added with.
        std::array<float, 16> modelview{};
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
        if (modelview != modelview_) {
            const int32_t submissions = submissions_;
            flush();
            submissions_ = submissions;
        }
    }
    const size_t first_index = indices_.size();
    if (vertices_.empty()) {
        segments_.clear();
        // Reading GL state makes the driver validate what changed since the last draw: once per run only.
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview_.data());
        glGetFloatv(GL_PROJECTION_MATRIX, projection_.data());
        GLint framebuffer = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        framebuffer_ = framebuffer;
        glGetIntegerv(GL_VIEWPORT, viewport_.data());
        clip_changed_ = true;
    }
    if (!clip_changed_)
        return;
    clip_changed_ = false;
    segment part;
    part.first_index = first_index;
    part.first_vertex = uint32_t(vertices_.size() / draw_batch_detail::floats_per_vertex);
    part.scissor_enabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetIntegerv(GL_SCISSOR_BOX, part.scissor.data());
    if (!segments_.empty() && segments_.back().scissor_enabled == part.scissor_enabled &&
        (!part.scissor_enabled || segments_.back().scissor == part.scissor))
        return;
    if (!segments_.empty() && segments_.back().first_index == first_index)
        segments_.back() = part;
    else
        segments_.push_back(part);
}

int32_t draw_batch::unit_for(uint32_t texture)
{
    for (int32_t unit = 0; unit < texture_count_; ++unit)
        if (textures_[size_t(unit)] == texture)
            return unit;
    if (texture_count_ == draw_batch_detail::unit_count) {
        // A new run: its target, matrices and clip are taken again.
        flush();
        check_context();
    }
    textures_[size_t(texture_count_)] = texture;
    return texture_count_++;
}

uint32_t draw_batch::push_vertex(float x, float y, float s, float t, const std::array<float, 8>& attributes)
{
    const size_t at = vertices_.size();
    vertices_.resize(at + draw_batch_detail::floats_per_vertex);
    float* v = vertices_.data() + at;
    v[0] = x;
    v[1] = y;
    v[2] = s;
    v[3] = t;
    std::copy(attributes.begin(), attributes.end(), v + 4);
    return uint32_t(at / draw_batch_detail::floats_per_vertex);
}

bool draw_batch::add_quad(uint32_t texture, const colour_state& state, float x0, float y0, float x1, float y1, float s0,
                          float t0, float s1, float t1)
{
    if (!accepting_)
        return false;
    check_context();
    const std::array<float, 8> attributes = attributes_of(state, unit_for(texture));
    ++(texture != 0 ? counts_.textured_quads : counts_.flat_quads);
    const uint32_t top_left = push_vertex(x0, y0, s0, t0, attributes);
    const uint32_t bottom_left = push_vertex(x0, y1, s0, t1, attributes);
    const uint32_t top_right = push_vertex(x1, y0, s1, t0, attributes);
    const uint32_t bottom_right = push_vertex(x1, y1, s1, t1, attributes);
    indices_.insert(indices_.end(), {top_left, bottom_left, top_right, bottom_left, bottom_right, top_right});
    return true;
}

bool draw_batch::add_strip(uint32_t texture, const colour_state& state, const float* xyst, int32_t vertex_count)
{
    if (!accepting_)
        return false;
    if (vertex_count < 3)
        return true;
    check_context();
    return add_strip_attributes(texture, attributes_of(state, unit_for(texture)), xyst, vertex_count);
}

bool draw_batch::take_strip(uint32_t texture, const float* xyst, int32_t vertex_count)
{
    // Untextured quads in a mode that reads the texture sample whatever is bound: drawn directly.
    const bool flat_mode = noted_mode_ == 3 || noted_mode_ == 4;
    if (!batching() || (texture == 0 && !flat_mode)) {
        flush();
        return false;
    }
    if (vertex_count < 3)
        return true;
    check_context();
    // The colour as the direct draw would take it: the current one, whoever set it.
    GLfloat colour[4] = {1, 1, 1, 1};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    const std::array<float, 8> attributes = {colour[0],
                                             colour[1],
                                             colour[2],
                                             colour[3],
                                             float(noted_mode_),
                                             noted_brightness_,
                                             noted_ignore_ ? 1.0f : 0.0f,
                                             float(unit_for(texture))};
    return add_strip_attributes(texture, attributes, xyst, vertex_count);
}

bool draw_batch::take_flat(bool fan, const float* xy, const float* colours, int32_t stride, int32_t vertex_count)
{
    if (!batching() || (noted_mode_ != 3 && noted_mode_ != 4)) {
        flush();
        return false;
    }
    if (vertex_count < 3)
        return true;
    check_context();
    GLfloat current[4] = {1, 1, 1, 1};
    if (colours == nullptr)
        glGetFloatv(GL_CURRENT_COLOR, current);
    std::array<float, 8> attributes = {current[0],
                                       current[1],
                                       current[2],
                                       current[3],
                                       float(noted_mode_),
                                       noted_brightness_,
                                       noted_ignore_ ? 1.0f : 0.0f,
                                       float(unit_for(0))};
    counts_.flat_quads += uint64_t(vertex_count - 2) / 2;
    uint32_t first = 0;
    for (int32_t i = 0; i < vertex_count; ++i) {
        const float* v = xy + size_t(i) * size_t(stride);
        if (colours != nullptr)
            std::copy_n(colours + size_t(i) * size_t(stride), 4, attributes.begin());
        const uint32_t index = push_vertex(v[0], v[1], 0, 0, attributes);
        if (i == 0)
            first = index;
    }
    // Strip triangle i is (i, i + 1, i + 2); fan triangle i is (0, i + 1, i + 2).
    for (int32_t i = 0; i + 2 < vertex_count; ++i) {
        const uint32_t a = fan ? first : first + uint32_t(i);
        indices_.insert(indices_.end(), {a, first + uint32_t(i) + 1, first + uint32_t(i) + 2});
    }
    return true;
}

bool draw_batch::add_strip_attributes(uint32_t texture, const std::array<float, 8>& attributes, const float* xyst,
                                      int32_t vertex_count)
{
    (texture != 0 ? counts_.textured_quads : counts_.flat_quads) += uint64_t(vertex_count - 2) / 2;
    uint32_t first = 0;
    for (int32_t i = 0; i < vertex_count; ++i) {
        const float* v = xyst + 4 * i;
        const uint32_t index = push_vertex(v[0], v[1], v[2], v[3], attributes);
        if (i == 0)
            first = index;
    }
    // Strip triangle i is (i, i + 1, i + 2), as the strip draws it.
    for (int32_t i = 0; i + 2 < vertex_count; ++i)
        indices_.insert(indices_.end(), {first + uint32_t(i), first + uint32_t(i) + 1, first + uint32_t(i) + 2});
    return true;
}

bool draw_batch::add_glyphs(uint32_t texture, const colour_state& state, const float* quads, int32_t glyph_count,
                            float dx, float dy)
{
    if (!accepting_)
        return false;
    check_context();
    const std::array<float, 8> attributes = attributes_of(state, unit_for(texture));
    counts_.glyph_quads += uint64_t(std::max(glyph_count, 0));
    for (int32_t i = 0; i < glyph_count; ++i) {
        const float* q = quads + 8 * i;
        const float x0 = q[0] + dx, y0 = q[1] + dy, x1 = q[2] + dx, y1 = q[3] + dy;
        const uint32_t top_left = push_vertex(x0, y0, q[4], q[5], attributes);
        const uint32_t bottom_left = push_vertex(x0, y1, q[4], q[7], attributes);
        const uint32_t top_right = push_vertex(x1, y0, q[6], q[5], attributes);
        const uint32_t bottom_right = push_vertex(x1, y1, q[6], q[7], attributes);
        indices_.insert(indices_.end(), {top_left, bottom_left, top_right, bottom_left, bottom_right, top_right});
    }
    return true;
}

void draw_batch::flush()
{
    namespace d = draw_batch_detail;
    if (vertices_.empty()) {
        texture_count_ = 0;
        submissions_ = 0;
        return;
    }
    ++counts_.runs;
    last_flush_useful_ = submissions_ > 1;
    submissions_ = 0;
    // Everything the draw changes is put back afterwards: the caller may be half-way through setting up
    // its own drawing (a bound texture, a texture matrix, a blend function, a stencil test).
    GLint previous_program = 0, previous_active = 0, previous_buffer = 0, previous_client_active = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous_program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previous_active);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &previous_client_active);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous_buffer);
    GLint previous_elements = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &previous_elements);
    std::array<GLint, d::unit_count> previous_textures{};
    for (int32_t unit = 0; unit < texture_count_; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &previous_textures[size_t(unit)]);
        glBindTexture(GL_TEXTURE_RECTANGLE, textures_[size_t(unit)]);
    }
    GLint blend_source = 0, blend_destination = 0, blend_source_alpha = 0, blend_destination_alpha = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &blend_source);
    glGetIntegerv(GL_BLEND_DST_RGB, &blend_destination);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_source_alpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_destination_alpha);
    const bool blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    const bool stencil = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
    const bool depth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLboolean colour_mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colour_mask);
    GLfloat current_colour[4] = {1, 1, 1, 1};
    glGetFloatv(GL_CURRENT_COLOR, current_colour);
    // Drawing from arrays leaves the current values of the arrays' attributes undefined.
    GLfloat current_coordinates[2][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
    for (int32_t unit = 0; unit < 2; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, current_coordinates[unit]);
    }
    std::array<float, 16> modelview{};
    std::array<float, 16> projection{};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    std::array<int32_t, 4> scissor{};
    const bool scissor_enabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetIntegerv(GL_SCISSOR_BOX, scissor.data());
    GLint matrix_mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    std::array<int32_t, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    const bool target_differs = framebuffer != framebuffer_;
    if (target_differs)
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(framebuffer_));
    if (viewport != viewport_)
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);

    // The state the quads were added under.
    const bool matrices_differ = modelview != modelview_ || projection != projection_;
    if (matrices_differ) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection_.data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview_.data());
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glUseProgram(program_);
    if (global_brightness_location_ >= 0)
        glUniform1f(global_brightness_location_, global_brightness_);
    if (colour_brightness_location_ >= 0)
        glUniform1f(colour_brightness_location_, colour_brightness_);
    if (unit_count_location_ >= 0)
        glUniform1i(unit_count_location_, std::max(texture_count_, 1));

    // One upload of the run for all its parts (client arrays would be copied again for each draw).
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(float)), vertices_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(uint32_t)), indices_.data(),
                 GL_STREAM_DRAW);
    const GLsizei stride = d::floats_per_vertex * sizeof(float);
    const auto at = [](int32_t first_float) { return reinterpret_cast<const void*>(first_float * sizeof(float)); };
    const auto vertex_count = GLuint(vertices_.size() / d::floats_per_vertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, stride, at(0));
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, stride, at(4));
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, at(2));
    glClientActiveTexture(GL_TEXTURE1);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(4, GL_FLOAT, stride, at(8));
    for (size_t i = 0; i < segments_.size(); ++i) {
        const segment& part = segments_[i];
        const size_t end = i + 1 < segments_.size() ? segments_[i + 1].first_index : indices_.size();
        if (end <= part.first_index)
            continue;
        if (part.scissor_enabled) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(part.scissor[0], part.scissor[1], part.scissor[2], part.scissor[3]);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // The part's vertices lie between its first and the next part's first (drawing order): the driver
        // need not scan the indices for their range.
        const GLuint last_vertex = i + 1 < segments_.size()
                                       ? std::max(segments_[i + 1].first_vertex, part.first_vertex + 1) - 1
                                       : vertex_count - 1;
        glDrawRangeElements(GL_TRIANGLES, part.first_vertex, last_vertex, GLsizei(end - part.first_index),
                            GL_UNSIGNED_INT, reinterpret_cast<const void*>(part.first_index * sizeof(uint32_t)));
        ++counts_.draw_calls;
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);

    // Back as it was.
    glUseProgram(GLuint(previous_program));
    glClientActiveTexture(GLenum(previous_client_active));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(previous_buffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(previous_elements));
    for (int32_t unit = texture_count_ - 1; unit >= 0; --unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_RECTANGLE, GLuint(previous_textures[size_t(unit)]));
    }
    glActiveTexture(GLenum(previous_active));
    glBlendFuncSeparate(GLenum(blend_source), GLenum(blend_destination), GLenum(blend_source_alpha),
                        GLenum(blend_destination_alpha));
    if (!blend)
        glDisable(GL_BLEND);
    if (stencil)
        glEnable(GL_STENCIL_TEST);
    if (depth)
        glEnable(GL_DEPTH_TEST);
    glColorMask(colour_mask[0], colour_mask[1], colour_mask[2], colour_mask[3]);
    glColor4fv(current_colour);
    if (scissor_enabled)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (matrices_differ) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview.data());
    }
    glMatrixMode(GLenum(matrix_mode));
    if (viewport != viewport_)
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (target_differs)
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(framebuffer));
    glMultiTexCoord4fv(GL_TEXTURE0, current_coordinates[0]);
    glMultiTexCoord4fv(GL_TEXTURE1, current_coordinates[1]);

    vertices_.clear();
    indices_.clear();
    segments_.clear();
    clip_changed_ = true;
    texture_count_ = 0;
}

} // namespace vesk::vglui
