#include "vesk/media/fx/light_fx.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <charconv>
#include <cstdlib>
#include <istream>
#include <map>
#include <ostream>
#include <string>

namespace vesk::media::fx {

namespace {

bool is_text_type(int32_t type)
{
    return type == fx_parameter_text || type == fx_parameter_label;
}

// True when name stands at the start of line followed by a blank or the line's end.
bool line_names(const std::string& line, const std::string& name)
{
    if (name.empty() || line.compare(0, name.size(), name) != 0)
        return false;
    return line.size() == name.size() || line[name.size()] == ' ' || line[name.size()] == '\t';
}

} // namespace

std::ostream& light_fx::save_xml(std::ostream& out) const
{
    out << "<" << class_id << ">\n";
    const bool records = saves_parameter_records();
    for (const fx_parameter& parameter : parameters) {
        if (records) {
            write_fx_parameter(parameter, out);
        } else {
            out << parameter.name << " ";
            if (is_text_type(parameter.type)) {
                out << "\n" << parameter.s_value;
            } else {
                char number[64];
                const auto written = std::to_chars(number, number + sizeof number, parameter.value);
                out.write(number, written.ptr - number);
            }
        }
        out << "\n";
    }
    out << "</" << class_id << ">\n";
    return out;
}

bool light_fx::read_start_tag(std::istream& in) const
{
    const std::istream::pos_type start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<" + class_id + ">") {
        in.clear();
        in.seekg(start);
        return false;
    }
    // clang-format off
    VESK_ASSERT(!in.fail());
    // clang-format on
    std::string rest;
    std::getline(in, rest);
    return true;
}

std::istream& light_fx::load_xml(std::istream& in)
{
    const std::string end_tag = "</" + class_id + ">";
    if (!read_start_tag(in))
        return in;
    std::string token;
    std::string line;

    // How many lines of each name were taken so far: the k-th line of a name goes to the k-th parameter of
    // that name, in the order the writer wrote them.
    std::map<std::string, size_t> taken;
    bool records_started = false;
    size_t lines = 0;
    size_t records = 0;
    bool cut = false;
    while (true) {
        const std::istream::pos_type line_start = in.tellg();
        if (!std::getline(in, line))
            break;
        if (line == end_tag) {
            token = end_tag;
            break;
        }
        if (cut)
            continue;
        if (++lines > max_fx_xml_lines) {
            cut = true;
            continue;
        }
        if (line.find("<fx_parameter>") != std::string::npos) {
            if (++records > max_fx_xml_records) {
                cut = true;
                continue;
            }
            in.seekg(line_start);
            if (!records_started) {
                // The records are the whole list: the class's own parameters go.
                parameters.clear();
                taken.clear();
                records_started = true;
            }
            fx_parameter record;
            read_fx_parameter(record, in);
            parameters.push_back(std::move(record));
            if (!in.good())
                break;
            continue;
        }
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        const std::string text = line.substr(first);

        // The longest name that the line names ("Amount" and "Amount X" may both exist).
        const fx_parameter* best = nullptr;
        for (const fx_parameter& parameter : parameters)
            if (line_names(text, parameter.name) && (!best || parameter.name.size() > best->name.size()))
                best = &parameter;
        if (!best)
            continue;
        const std::string key = best->name;
        size_t skip = taken[key]++;
        fx_parameter* target = nullptr;
        for (fx_parameter& parameter : parameters)
            if (parameter.name == key && skip-- == 0) {
                target = &parameter;
                break;
            }
        const char* remainder = text.c_str() + key.size();
        if (is_text_type(target ? target->type : best->type)) {
            // The writer leaves nothing but the blank after a text's name; a line with more is not a text's
            // name line (an older form or a stray line), and the line after it is not its text.
            if (std::string(remainder).find_first_not_of(" \t\r") != std::string::npos)
                continue;
            // Exactly the next line, so an empty text or one that begins with blanks comes back as written.
            std::string value_line;
            if (!std::getline(in, value_line))
                break;
            if (target)
                target->s_value = value_line;
        } else if (target) {
            target->value = std::atof(remainder);
        }
    }
    if (cut)
        log_error << log_module("fx") << "The effect \"" << name << "\" (" << class_id << ") holds more than "
                  << static_cast<unsigned long long>(max_fx_xml_lines) << " lines or "
                  << static_cast<unsigned long long>(max_fx_xml_records)
                  << " parameter records; the rest was skipped. Check the project file." << log_end();
    // clang-format off
    VESK_ASSERT(token == end_tag);
    // clang-format on
    apply_parameters();
    return in;
}

} // namespace vesk::media::fx
