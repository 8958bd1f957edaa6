#include "vesk/media/fx/auto_fx.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/gl/debug_group_scope.h"
#include "vesk/gl/program_gl_errors.h"
#include "vesk/threading/action_queue.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace vesk::media::fx {
namespace {

double to_number(const std::string& token)
{
    return std::strtod(token.c_str(), nullptr);
}

int32_t to_int(const std::string& token)
{
    return static_cast<int32_t>(std::strtol(token.c_str(), nullptr, 10));
}

// Reads the next token and reports when it is not the expected closing tag.
void expect_closing(std::istream& in, const std::string& closing)
{
    std::string token;
    in >> token;
    assert_check(token == closing, "token == closing", __FILE__, __LINE__, closing.c_str());
}

// The lines after an opening tag up to the first line holding closing (not kept), each followed by "\n";
// the first line is the rest of the opening tag's line.
std::string read_program_text(std::istream& in, const std::string& closing)
{
    std::string text;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(closing) != std::string::npos)
            return text;
        text += line;
        text += '\n';
    }
    assert_check(false, "closing tag found", __FILE__, __LINE__, closing.c_str());
    return text;
}

int32_t shader_lang_of(const std::string& word)
{
    if (word.empty())
        return auto_fx::shader_lang_none;
    switch (std::tolower(static_cast<unsigned char>(word[0]))) {
    case 'c': return auto_fx::shader_lang_cg;
    case 'g': return auto_fx::shader_lang_glsl;
    default: return auto_fx::shader_lang_none;
    }
}

// Descriptions with only a Cg text are reported once per file for the whole run.
bool first_cg_only_report(const std::string& path)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    return reported.insert(path).second;
}

bool core_profile_context()
{
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    return (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
}

// The unit square with coordinates 0..1, through a vertex array made for this draw (vertex arrays belong
// to one context, and the effect may be drawn from several).
void draw_unit_quad()
{
    const float strip[16] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1};
    GLint previous_array = 0;
    GLint previous_buffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous_array);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous_buffer);
    GLuint vertex_array = 0;
    GLuint buffer = 0;
    glGenVertexArrays(1, &vertex_array);
    glBindVertexArray(vertex_array);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof strip, strip, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(static_cast<GLuint>(previous_array));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous_buffer));
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertex_array);
}

// The user's values of the old list go to the parameters of the new list with the same name and kind;
// the n-th parameter of a name takes the value of the n-th old one of that name.
void carry_values_over(const std::vector<fx_parameter>& old_list, std::vector<fx_parameter>& new_list)
{
    std::map<std::string, std::vector<const fx_parameter*>> old_by_name;
    for (const fx_parameter& parameter : old_list)
        old_by_name[parameter.name].push_back(&parameter);
    std::map<std::string, size_t> taken;
    for (fx_parameter& parameter : new_list) {
        const auto found = old_by_name.find(parameter.name);
        if (found == old_by_name.end())
            continue;
        const size_t index = taken[parameter.name]++;
        if (index >= found->second.size())
            continue;
        const fx_parameter& old = *found->second[index];
        if (old.type != parameter.type || parameter.type == fx_parameter_time)
            continue;
        parameter.value = old.value;
        parameter.s_value = old.s_value;
        if (parameter.type == fx_parameter_slider)
            parameter.value = std::clamp(parameter.value, std::min(parameter.min_value, parameter.max_value),
                                         std::max(parameter.min_value, parameter.max_value));
    }
}

} // namespace

auto_fx::auto_fx(std::string path) : light_fx(default_name, fx_class_id, 1), path_(std::move(path))
{
    std::error_code error;
    modification_time_ = std::filesystem::last_write_time(path_, error);
    read_description(path_);
    publish();
}

auto_fx::~auto_fx()
{
    pass_texture_.reset();
}

bool auto_fx::program_ready() const
{
    std::lock_guard lock(gl_mutex_);
    return program_ready_;
}

const std::string& auto_fx::vertex_text()
{
    static const std::string text = "#version 430\n"
                                    "// #extension GL_ARB_explicit_uniform_location : enable\n"
                                    "layout (location = 0) in vec2 Position ;\n"
                                    "layout (location = 1) in vec2 TexCoord ;\n"
                                    "layout (location = 2) in vec4 Color ;\n"
                                    "layout (location = 3) in vec3 Normal ;\n"
                                    "layout (location = 0) uniform mat4 modelViewProj ;\n"
                                    "layout (location = 0) out vec2 TexCoord0 ;\n"
                                    "layout (location = 1) out vec4 Color0 ;\n"
                                    "layout (location = 2) out vec3 Normal0 ;\n"
                                    "void main()\n"
                                    "{\n"
                                    "    gl_Position = modelViewProj * vec4( Position , 0.0 , 1.0 ) ;\n"
                                    "    TexCoord0 = TexCoord ;\n"
                                    "    // Color0 = Color ;\n"
                                    "}\n";
    return text;
}

const std::string& auto_fx::fragment_head()
{
    static const std::string text = "#version 430\n"
                                    "layout (location = 0) in vec2 TexCoord0 ;\n"
                                    "layout (location = 1) in vec4 Color0 ;\n"
                                    "layout (location = 2) in vec3 Normal0 ;\n"
                                    "out vec4 FragColor ;\n"
                                    "// uniform sampler2DRect source0 ;\n"
                                    "// uniform vec2 source0_size ;\n"
                                    "\n\n";
    return text;
}

const std::string& auto_fx::fragment_tail()
{
    static const std::string text = "\n\nvoid main()\n{\n    FragColor = auto_fx_entry_point() ;\n}\n\n";
    return text;
}

std::string auto_fx::fragment_text(const std::string& glsl_source)
{
    return fragment_head() + glsl_source + fragment_tail();
}

int64_t auto_fx::time_value_ms(double time_us)
{
    // In doubles: a time beyond the range of a 64-bit integer still wraps; fmod keeps the sign as % does.
    if (!std::isfinite(time_us))
        return 0;
    return static_cast<int64_t>(std::fmod(std::trunc(time_us / 1000.0), 8388608.0));
}

bool auto_fx::read_description(const std::string& path)
{
    valid = false;
    ++read_count_;
    ++generation_;
    std::ifstream in(path);
    std::string token;
    if (!in) {
        log_warning << log_module("fx") << "VFX file : " << path
                    << " cannot be opened; the effect draws nothing. Check that the file exists and can be read."
                    << log_end();
        return false;
    }
    if (!(in >> token) || token != "<auto_fx>") {
        log_warning << log_module("fx") << "VFX file : " << path
                    << " does not start with <auto_fx>; the effect draws nothing. Fix the description." << log_end();
        return false;
    }
    int32_t next_id = 1;
    bool complete = false;
    while (in >> token) {
        if (token == "</auto_fx>") {
            complete = true;
            break;
        }
        if (token == "<fx_name>") {
            in >> name;
            expect_closing(in, "</fx_name>");
        } else if (token == "<fx_num_sources>") {
            std::string count;
            in >> count;
            num_inputs = std::clamp(to_int(count), 0, 16);
            expect_closing(in, "</fx_num_sources>");
        } else if (token == "<fx_module_type>") {
            in >> token;
            expect_closing(in, "</fx_module_type>");
        } else if (token == "<fx_param_double>") {
            std::string parameter_name, value, minimum, maximum;
            in >> parameter_name >> value >> minimum >> maximum;
            parameters.emplace_back(parameter_name, next_id++, fx_parameter_slider, to_number(value),
                                    to_number(minimum), to_number(maximum), to_number(value));
            expect_closing(in, "</fx_param_double>");
        } else if (token == "<fx_param_bool>") {
            std::string parameter_name, value;
            in >> parameter_name >> value;
            parameters.emplace_back(parameter_name, next_id++, fx_parameter_toggle, to_number(value), 0.0, 1.0,
                                    to_number(value));
            expect_closing(in, "</fx_param_bool>");
        } else if (token == "<fx_param_combo>") {
            std::string parameter_name, value, count;
            in >> parameter_name >> value >> count;
            fx_parameter list(parameter_name, next_id++, fx_parameter_list, to_number(value), 0.0, 1.0,
                              to_number(value));
            // The count is not trusted: the entries end at the closing tag or the end of the file.
            bool closed = false;
            for (int32_t i = 0; i < to_int(count); ++i) {
                std::string label, item;
                if (!(in >> label) || label == "</fx_param_combo>") {
                    closed = !in.fail();
                    break;
                }
                in >> item;
                list.add_item({label, to_int(item)});
            }
            parameters.push_back(std::move(list));
            if (!closed)
                expect_closing(in, "</fx_param_combo>");
        } else if (token == "<fx_param_time_ms>") {
            std::string parameter_name;
            in >> parameter_name;
            parameters.emplace_back(parameter_name, next_id++, fx_parameter_time, 0.0, 0.0, 1.0, 0.0);
            expect_closing(in, "</fx_param_time_ms>");
        } else if (token == "<fx_param_desc>") {
            std::string parameter_name;
            in >> token;
            if (assert_check(token == "<name>", "token == \"<name>\"", __FILE__, __LINE__, nullptr)) {
                in >> parameter_name;
                expect_closing(in, "</name>");
                in >> token;
            }
            if (assert_check(token == "<description>", "token == \"<description>\"", __FILE__, __LINE__, nullptr)) {
                const std::string text = string_utils::read_text_until_tag(in, "</description>");
                const auto found = std::find_if(parameters.begin(), parameters.end(),
                                                [&](const fx_parameter& p) { return p.name == parameter_name; });
                if (found != parameters.end())
                    found->tooltip = text;
            }
            expect_closing(in, "</fx_param_desc>");
        } else if (token == "<fx_shader_lang>") {
            std::string word;
            in >> word;
            if (word == "</fx_shader_lang>") {
                shader_lang_ = shader_lang_none;
            } else {
                shader_lang_ = shader_lang_of(word);
                expect_closing(in, "</fx_shader_lang>");
            }
        } else if (token == "<fx_program_name>") {
            in >> program_name_;
            expect_closing(in, "</fx_program_name>");
        } else if (token == "<multipass>") {
            std::string count;
            in >> count;
            multipass_ = to_int(count);
            expect_closing(in, "</multipass>");
        } else if (token == "<fx_program_string_cg>" || token == "<fx_program_string>") {
            cg_source_ = read_program_text(in, "</" + token.substr(1));
        } else if (token == "<fx_program_string_glsl>") {
            glsl_source_ = read_program_text(in, "</fx_program_string_glsl>");
        }
    }
    if (!complete) {
        assert_check(false, "token == \"</auto_fx>\"", __FILE__, __LINE__, nullptr);
        log_warning << log_module("fx") << "VFX file : " << path
                    << " ends before </auto_fx>; the effect draws nothing. Complete the description." << log_end();
        return false;
    }
    valid = true;
    if (glsl_source_.empty() && !cg_source_.empty() && first_cg_only_report(path))
        log_warning << log_module("fx") << "VFX file : " << path
                    << " holds only a Cg program, which this system does not run; the effect draws nothing. "
                       "Add an <fx_program_string_glsl> text."
                    << log_end();
    return true;
}

bool auto_fx::build_programs()
{
    std::lock_guard lock(gl_mutex_);
    return build_from(drawing_state());
}

bool auto_fx::build_from(const frame_state& state)
{
    built_generation_ = state.generation;
    program_ready_ = false;
    if (!state.valid || state.glsl_source.empty())
        return false;
    // A fresh program: a failed rebuild must not leave the stages of an older text linked.
    program_ = std::make_unique<gl::program>();
    program_->lang = gl::shader_lang::GLSL;
    bool result = program_->compile_stage(program_->vertex, gl::shader_lang::GLSL, gl::shader_stage::vertex,
                                          vertex_text(), "main");
    result = program_->compile_stage(program_->fragment, gl::shader_lang::GLSL, gl::shader_stage::fragment,
                                     fragment_text(state.glsl_source), "main") &&
             result;
    if (result)
        result = program_->link();
    if (!result)
        log_warning << log_module("fx") << "VFX file : " << path_
                    << " : the GLSL program does not compile or link (the compiler's lines are above); the effect "
                       "draws nothing. Fix the <fx_program_string_glsl> text."
                    << log_end();
    program_ready_ = result;
    return result;
}

void auto_fx::create_resources()
{
    std::lock_guard lock(gl_mutex_);
    const frame_state& state = drawing_state();
    if (built_generation_ != state.generation)
        build_from(state);
}

void auto_fx::release_resources()
{
    std::lock_guard lock(gl_mutex_);
    pass_texture_.reset();
}

void auto_fx::apply_parameters()
{
    publish();
}

void auto_fx::publish()
{
    frame_state state;
    state.name = name;
    state.num_inputs = num_inputs;
    state.valid = valid;
    state.values.reserve(parameters.size());
    for (const fx_parameter& parameter : parameters)
        state.values.push_back({parameter.name, parameter.type, parameter.value});
    state.glsl_source = glsl_source_;
    state.generation = generation_;
    std::lock_guard lock(state_mutex_);
    published_ = std::move(state);
    ++published_version_;
}

const auto_fx::frame_state& auto_fx::drawing_state()
{
    // Frames between two edits copy nothing: the GLSL text and the values are copied once per publication.
    std::lock_guard lock(state_mutex_);
    if (drawn_version_ != published_version_) {
        drawn_ = published_;
        drawn_version_ = published_version_;
    }
    return drawn_;
}

void auto_fx::render(int32_t /*width*/, int32_t /*height*/)
{
    std::unique_lock lock(gl_mutex_);
    const frame_state& state = drawing_state();
    gl::debug_group_scope group(state.name.c_str());
    // The description was read again since the program was built.
    if (built_generation_ != state.generation)
        build_from(state);
    const bool inputs_ready = static_cast<int32_t>(inputs.size()) >= state.num_inputs &&
                              std::all_of(inputs.begin(), inputs.begin() + state.num_inputs,
                                          [](const auto& input) { return input.is_valid(); });
    if (state.valid && program_ready_ && inputs_ready)
        draw_program(state);
    lock.unlock();
    check_for_reload();
}

void auto_fx::draw_program(const frame_state& state)
{
    if (!core_profile_context())
        glColor4f(1, 1, 1, 1);
    gl::program& program = *program_;
    if (!program.enable())
        return;
    const uint32_t gl_program = program.linked->gl_program;
    // Row-major: maps the unit square onto the viewport.
    const float unit_square[16] = {2, 0, 0, -1, 0, 2, 0, -1, 0, 0, -1, 0, 0, 0, 0, 1};
    program.set_matrix_parameter("modelViewProj", 1, gl::program::row_major, unit_square);
    const auto time_value = static_cast<float>(time_value_ms(time.microseconds()));
    for (const uniform_value& value : state.values) {
        gl::clear_gl_errors();
        program.set_parameter(value.name,
                              value.type == fx_parameter_time ? time_value : static_cast<float>(value.value));
        std::string errors;
        if (gl::check_gl_errors(errors))
            log_error << log_module("fx") << "GL ERROR: " << errors << log_end();
    }
    const int32_t count = state.num_inputs;
    for (int32_t i = 0; i < count; ++i) {
        const gl::texture_rectangle& input = inputs[static_cast<size_t>(i)];
        const std::string sampler = "source" + std::to_string(i);
        const GLint unit_location = glGetUniformLocation(gl_program, sampler.c_str());
        if (unit_location >= 0)
            glProgramUniform1i(gl_program, unit_location, i);
        const GLint size_location = glGetUniformLocation(gl_program, (sampler + "_size").c_str());
        if (size_location >= 0)
            glProgramUniform2f(gl_program, size_location, static_cast<float>(input.width()),
                               static_cast<float>(input.height()));
        if (i > 0) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
            glBindTexture(GL_TEXTURE_RECTANGLE, input.get_id());
        }
    }
    glActiveTexture(GL_TEXTURE0);
    if (!inputs.empty() && inputs[0].is_valid() && count < 2) {
        gl::texture_rectangle input = inputs[0];
        input.draw_with_vertex_array(0, 0, 1, 1);
    } else {
        if (count > 0)
            glBindTexture(GL_TEXTURE_RECTANGLE, inputs[0].get_id());
        draw_unit_quad();
    }
    for (int32_t i = count - 1; i >= 0; --i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    }
    program.disable();
    ++draw_count_;
}

void auto_fx::check_for_reload()
{
    if (!config_singleton::get_menu_setting(reload_menu_setting))
        return;
    std::filesystem::file_time_type now;
    {
        std::lock_guard lock(gl_mutex_);
        if (render_counter_++ % 10 != 0)
            return;
        std::error_code error;
        now = std::filesystem::last_write_time(path_, error);
        if (error || now == modification_time_)
            return;
        // Noted now, so that the other drawing threads and the next checks do not ask again.
        modification_time_ = now;
    }
    // The description belongs to the main thread: the re-read runs there (at once when this is it).
    std::weak_ptr<int> alive = alive_;
    action_queue::instance()->post([this, alive] {
        if (!alive.expired())
            reload();
    });
}

void auto_fx::reload()
{
    log_info << log_module("fx") << "VFX file : " << path_ << " modification detected - reloading" << log_end();
    const std::vector<fx_parameter> previous = std::move(parameters);
    parameters.clear();
    num_inputs = 1;
    cg_source_.clear();
    glsl_source_.clear();
    program_name_.clear();
    shader_lang_ = shader_lang_cg;
    multipass_ = 0;
    if (read_description(path_))
        carry_values_over(previous, parameters);
    parameters_changed = true;
    publish();
}

} // namespace vesk::media::fx
