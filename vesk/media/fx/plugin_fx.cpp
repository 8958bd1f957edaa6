#include "vesk/media/fx/plugin_fx.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <GL/glew.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace vesk::media::fx {
namespace {

// One warning per plug-in file and cause for the whole run: every effect made from a bad file meets the
// same fault.
bool first_report(const std::string& path, const std::string& message)
{
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::string>> reported;
    std::lock_guard lock(mutex);
    return reported.emplace(path, message).second;
}

void report_once(const std::string& path, const std::string& message)
{
    if (first_report(path, message))
        log_warning << log_module("fx") << "Plug-in fx : " << path << " : " << message << log_end();
}

// True when text reads as one whole <fx_parameter> record of a known type; the record is then in parameter.
bool read_record(const std::string& text, fx_parameter& parameter)
{
    std::istringstream in(text);
    std::string first;
    if (!(in >> first) || first != "<fx_parameter>" || text.find("</fx_parameter>") == std::string::npos)
        return false;
    in.seekg(0);
    read_fx_parameter(parameter, in);
    return parameter.type >= fx_parameter_toggle && parameter.type <= fx_parameter_time;
}

template <class function>
function resolve(const plugin_fx_library& library, const char* name, std::vector<std::string>& missing)
{
    void* address = library.symbol(name);
    if (address == nullptr)
        missing.emplace_back(name);
    return reinterpret_cast<function>(address);
}

} // namespace

plugin_fx::plugin_fx(std::string path) : light_fx(default_name, fx_class_id, 2), path_(std::move(path))
{
    // Named before loading: a dead effect saved by its owner must still name its plug-in.
    const std::string file_name = std::filesystem::path(path_).filename().string();
    const size_t dot = file_name.rfind('.');
    const std::string stem = dot == std::string::npos ? file_name : file_name.substr(0, dot);
    if (!stem.empty())
        name = stem;
    load();
}

plugin_fx::~plugin_fx()
{
    unload();
}

void plugin_fx::load()
{
    if (!library_.open(path_)) {
        const std::string message = "the library cannot be loaded (" + library_.error() +
                                    "); the effect draws nothing. Check that the file is a shared library built for "
                                    "this system.";
        if (first_report(path_, message)) {
            assert_check(false, "module_ != 0", __FILE__, __LINE__, path_.c_str());
            log_warning << log_module("fx") << "Plug-in fx : " << path_ << " : " << message << log_end();
        }
        return;
    }
    std::vector<std::string> missing;
    entry_.create_instance = resolve<create_instance_fn>(library_, "create_instance", missing);
    entry_.destroy_instance = resolve<destroy_instance_fn>(library_, "destroy_instance", missing);
    entry_.get_fx_param_count = resolve<get_fx_param_count_fn>(library_, "get_fx_param_count", missing);
    entry_.get_fx_param = resolve<get_fx_param_fn>(library_, "get_fx_param", missing);
    entry_.set_fx_param = resolve<set_fx_param_fn>(library_, "set_fx_param", missing);
    entry_.on_button_param_event = resolve<on_button_param_event_fn>(library_, "on_button_param_event", missing);
    entry_.initialize = resolve<initialize_fn>(library_, "initialize", missing);
    entry_.release = resolve<release_fn>(library_, "release", missing);
    entry_.set_tex_source = resolve<set_tex_source_fn>(library_, "set_tex_source", missing);
    entry_.render = resolve<render_fn>(library_, "render", missing);
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing)
            names += (names.empty() ? "" : ", ") + name;
        unload();
        report_once(path_, "the library does not export " + names +
                               "; the effect draws nothing. A plug-in exports all ten functions of the interface.");
        return;
    }
    instance_ = entry_.create_instance();
    if (instance_ == nullptr) {
        unload();
        report_once(path_, "create_instance gave no instance; the effect draws nothing.");
        return;
    }
    read_parameters();
}

void plugin_fx::unload()
{
    if (library_.is_open()) {
        if (instance_ != nullptr && entry_.destroy_instance != nullptr)
            entry_.destroy_instance(instance_);
        library_.close();
    }
    instance_ = nullptr;
    entry_ = entry_points{};
}

void plugin_fx::read_parameters()
{
    if (instance_ == nullptr)
        return;
    int32_t count = entry_.get_fx_param_count(instance_);
    if (count < 0 || static_cast<size_t>(count) > max_fx_xml_records) {
        report_once(path_, "get_fx_param_count answered " + std::to_string(count) + "; at most " +
                               std::to_string(max_fx_xml_records) + " parameters are read.");
        count = std::clamp(count, 0, static_cast<int32_t>(max_fx_xml_records));
    }
    std::vector<char> buffer(parameter_text_capacity);
    for (int32_t index = 0; index < count; ++index) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        size_t length = parameter_text_capacity;
        if (!entry_.get_fx_param(instance_, index, buffer.data(), &length))
            continue;
        if (length > parameter_text_capacity) {
            report_once(path_, "get_fx_param answered " + std::to_string(length) + " bytes for index " +
                                   std::to_string(index) + ", more than the " +
                                   std::to_string(parameter_text_capacity) + "-byte buffer; the text is cut there.");
            length = parameter_text_capacity;
        }
        fx_parameter parameter;
        if (!read_record(std::string(buffer.data(), length), parameter)) {
            report_once(path_, "the parameter text of index " + std::to_string(index) +
                                   " is not one <fx_parameter> record; the parameter is left out.");
            continue;
        }
        parameters.push_back(std::move(parameter));
    }
}

void plugin_fx::send_parameter(int32_t position)
{
    if (instance_ == nullptr || position < 0 || static_cast<size_t>(position) >= parameters.size())
        return;
    std::ostringstream out;
    write_fx_parameter(parameters[static_cast<size_t>(position)], out);
    const std::string text = out.str();
    entry_.set_fx_param(instance_, position, text.c_str(), text.size());
}

void plugin_fx::send_by_id(int32_t id)
{
    const auto found =
        std::find_if(parameters.begin(), parameters.end(), [id](const fx_parameter& p) { return p.id == id; });
    if (found != parameters.end())
        send_parameter(static_cast<int32_t>(found - parameters.begin()));
}

void plugin_fx::create_resources()
{
    if (instance_ != nullptr)
        entry_.initialize(instance_);
}

void plugin_fx::release_resources()
{
    if (instance_ != nullptr)
        entry_.release(instance_);
}

void plugin_fx::on_button(int32_t id)
{
    if (instance_ != nullptr)
        entry_.on_button_param_event(instance_, id);
}

bool plugin_fx::on_ui_event(vglui::event& event, std::vector<fx_parameter*>& changed)
{
    const size_t first_new = changed.size();
    const bool handled = light_fx::on_ui_event(event, changed);
    for (size_t i = first_new; i < changed.size(); ++i)
        send_by_id(changed[i]->id);
    return handled;
}

void plugin_fx::set_parameter(int32_t id, double value, bool apply)
{
    light_fx::set_parameter(id, value, apply);
    send_by_id(id);
}

void plugin_fx::set_parameter_text(int32_t id, const std::string& text, bool apply)
{
    light_fx::set_parameter_text(id, text, apply);
    const auto found = std::find_if(parameters.begin(), parameters.end(), [id](const fx_parameter& p) {
        return p.id == id && (p.type == fx_parameter_text || p.type == fx_parameter_label);
    });
    if (found != parameters.end())
        send_parameter(static_cast<int32_t>(found - parameters.begin()));
}

std::istream& plugin_fx::load_xml(std::istream& in)
{
    if (instance_ == nullptr)
        return keep_block(in);
    light_fx::load_xml(in);
    for (size_t i = 0; i < parameters.size(); ++i)
        send_parameter(static_cast<int32_t>(i));
    return in;
}

std::istream& plugin_fx::keep_block(std::istream& in)
{
    // Without the plug-in no parameter is known, so the base reader would drop every line.
    const std::string end_tag = "</" + class_id + ">";
    if (!read_start_tag(in))
        return in;
    std::string token;
    std::string line;
    std::string kept;
    size_t lines = 0;
    bool cut = false;
    while (std::getline(in, line)) {
        if (line == end_tag) {
            token = end_tag;
            break;
        }
        if (++lines > max_fx_xml_lines) {
            cut = true;
            continue;
        }
        kept += line;
        kept += '\n';
    }
    if (cut)
        log_error << log_module("fx") << "The effect \"" << name << "\" (" << class_id << ") holds more than "
                  << static_cast<unsigned long long>(max_fx_xml_lines)
                  << " lines; the rest was skipped. Check the project file." << log_end();
    // clang-format off
    VESK_ASSERT(token == end_tag);
    // clang-format on
    kept_block_ = std::move(kept);
    has_kept_block_ = true;
    apply_parameters();
    return in;
}

std::ostream& plugin_fx::save_xml(std::ostream& out) const
{
    if (instance_ != nullptr || !has_kept_block_)
        return light_fx::save_xml(out);
    out << "<" << class_id << ">\n" << kept_block_ << "</" << class_id << ">\n";
    return out;
}

void plugin_fx::render(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || instance_ == nullptr)
        return;
    for (int32_t slot = 0; slot < 2; ++slot) {
        if (inputs.size() <= static_cast<size_t>(slot) || !inputs[static_cast<size_t>(slot)].is_valid())
            continue;
        const gl::texture_rectangle& input = inputs[static_cast<size_t>(slot)];
        plugin_fx_texture_source source;
        source.internal_format = input.get_internal_format() != 0 ? input.get_internal_format() : GL_BGRA;
        source.texture = input.get_id();
        source.width = input.width();
        source.height = input.height();
        source.depth = 0;
        entry_.set_tex_source(instance_, slot, &source);
    }
    entry_.render(instance_, width, height);
}

} // namespace vesk::media::fx
