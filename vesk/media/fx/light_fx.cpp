#include "vesk/media/fx/light_fx.h"

#include "vesk/core/log_stream.h"

#include <charconv>
#include <cstdlib>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace vesk::media::fx {

light_fx::light_fx(std::string registered_name, std::string class_name, int32_t num_inputs)
    : registered_name_(std::move(registered_name)), class_name_(std::move(class_name)), num_inputs_(num_inputs)
{
}

light_fx::~light_fx() = default;

void light_fx::set_input(size_t index, const gl::texture_rectangle& texture)
{
    if (inputs_.size() <= index)
        inputs_.resize(index + 1, gl::texture_rectangle(false));
    inputs_[index] = texture;
}

void light_fx::initialize()
{
    if (initialised_)
        return;
    initialised_ = true;
    create_resources();
}

void light_fx::process(int32_t width, int32_t height)
{
    initialize();
    render(width, height);
    after_render();
}

fx_parameter light_fx::get_parameter(int32_t id) const
{
    for (const fx_parameter& parameter : parameters_)
        if (parameter.id == id)
            return parameter;
    return fx_parameter{};
}

void light_fx::set_parameter(int32_t id, double value, bool apply)
{
    for (fx_parameter& parameter : parameters_)
        if (parameter.id == id) {
            parameter.value = value;
            if (apply)
                apply_parameters();
            return;
        }
}

void light_fx::add_parameter(int32_t id, const std::string& name, int32_t type, double value, double min, double max)
{
    parameters_.push_back(fx_parameter{name, "", id, type, value, min, max, value});
}

void light_fx::save_xml(std::ostream& out) const
{
    out << "<" << class_name_ << ">\n";
    for (const fx_parameter& parameter : parameters_) {
        char number[64];
        const auto written = std::to_chars(number, number + sizeof number, parameter.value);
        out << parameter.name << " " << std::string_view(number, static_cast<size_t>(written.ptr - number)) << "\n";
    }
    out << "</" << class_name_ << ">\n";
}

void light_fx::load_xml(std::istream& in)
{
    const std::string start_tag = "<" + class_name_ + ">";
    const std::string end_tag = "</" + class_name_ + ">";
    const std::istream::pos_type start = in.tellg();
    std::string token;
    if (!(in >> token) || token != start_tag) {
        in.clear();
        in.seekg(start);
        return;
    }
    std::string line;
    std::getline(in, line); // the rest of the start tag's line
    bool ended = false;
    std::map<std::string, int32_t> lines_per_name;
    while (std::getline(in, line)) {
        if (line == end_tag) {
            ended = true;
            break;
        }
        const size_t blank = line.rfind(' ');
        if (blank == std::string::npos || blank == 0)
            continue;
        const std::string name = line.substr(0, blank);
        // Several parameters may share a name (the "R", "G", "B" of each group of a colour effect): the
        // k-th line of a name sets the k-th parameter of that name, as the writer wrote them in list order.
        int32_t skip = lines_per_name[name]++;
        for (fx_parameter& parameter : parameters_)
            if (!parameter.name.empty() && parameter.name == name && skip-- == 0) {
                parameter.value = std::strtod(line.c_str() + blank + 1, nullptr);
                break;
            }
    }
    if (!ended)
        log_error << log_module("fx") << "Assertion: token == end_tag (" << end_tag
                  << " missing: the effect keeps the values read so far)" << log_end();
    apply_parameters();
}

} // namespace vesk::media::fx
