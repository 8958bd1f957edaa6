#include "products/sorvel/project/sorvel_data.h"

#include "products/sorvel/project/record_text.h"

#include "vesk/core/log_stream.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>
#include <set>
#include <utility>

namespace sorvel {

namespace {

struct sorvel_data_int_field {
    const char* open;
    const char* close;
    int32_t sorvel_data::*member;
};

struct sorvel_data_bool_field {
    const char* open;
    const char* close;
    bool sorvel_data::*member;
};

constexpr sorvel_data_int_field sorvel_data_ints[] = {
    {"<canvas_width>", "</canvas_width>", &sorvel_data::canvas_width},
    {"<canvas_height>", "</canvas_height>", &sorvel_data::canvas_height},
    {"<sorvel_type>", "</sorvel_type>", &sorvel_data::sorvel_type},
    {"<context_type>", "</context_type>", &sorvel_data::context_type},
};

constexpr sorvel_data_bool_field sorvel_data_bools[] = {
    {"<auto_window_creation>", "</auto_window_creation>", &sorvel_data::auto_window_creation},
    {"<letter_boxed_window>", "</letter_boxed_window>", &sorvel_data::letter_boxed_window},
    {"<msaa>", "</msaa>", &sorvel_data::msaa},
};

// Passes over one output block whose place in the list is beyond max_outputs.
void sorvel_data_skip_output(std::istream& in, std::string& token)
{
    while (in.good() && token != "</output_iter>" && token != "</outputs>")
        record_text::read_token(in, token);
}

} // namespace

sorvel_data::sorvel_data(const std::string& ip_id) : ip_id(ip_id) {}

sorvel_output* sorvel_data::add_output(bool force)
{
    if (sorvel_type == sorvel_type_controller && !force)
        return nullptr;
    if (outputs.size() >= max_outputs || next_generate_projector_id == std::numeric_limits<int32_t>::max())
        return nullptr;
    const int32_t n = next_generate_projector_id;
    next_generate_projector_id = n + 1;
    sorvel_output output;
    const int32_t number = n + 1;
    output.name = ip_id + " " + (number < 10 ? "0" : "") + std::to_string(number);
    output.default_name = output.name;
    output.id = n;
    outputs.push_back(std::move(output));
    return &outputs.back();
}

void sorvel_data::remove_output(int index)
{
    if (index >= 0 && index < output_count())
        outputs.erase(outputs.begin() + index);
    if (outputs.empty())
        next_generate_projector_id = 0;
}

void sorvel_data::swap_outputs(int a, int b)
{
    if (a < 0 || b < 0 || a >= output_count() || b >= output_count())
        return;
    std::swap(outputs[static_cast<size_t>(a)], outputs[static_cast<size_t>(b)]);
}

sorvel_output* sorvel_data::get_output(int index)
{
    if (index < 0 || index >= output_count())
        return nullptr;
    return &outputs[static_cast<size_t>(index)];
}

const sorvel_output* sorvel_data::get_output(int index) const
{
    if (index < 0 || index >= output_count())
        return nullptr;
    return &outputs[static_cast<size_t>(index)];
}

std::vector<sorvel_output*> sorvel_data::get_outputs()
{
    std::vector<sorvel_output*> result;
    result.reserve(outputs.size());
    for (auto& output : outputs)
        result.push_back(&output);
    return result;
}

std::ostream& sorvel_data::write_xml(std::ostream& out) const
{
    out << "<sorvel_data>\n";
    out << "<next_generate_projector_id> " << next_generate_projector_id << " </next_generate_projector_id>\n";
    out << "<outputs>\n";
    for (const auto& output : outputs) {
        out << "<output_iter>\n";
        output.write_xml(out);
        out << "\n</output_iter>\n";
    }
    out << "\n</outputs>\n";
    out << "<ui_options>\n" << ui_options << "</ui_options>\n";
    out << "<ip_id>\n" << record_text::writable_name(ip_id) << "\n</ip_id>\n";
    const auto write_int = [&out](const char* name, int32_t value) {
        out << '<' << name << ">\n" << value << "\n</" << name << ">\n";
    };
    write_int("canvas_width", canvas_width);
    write_int("canvas_height", canvas_height);
    write_int("sorvel_type", sorvel_type);
    write_int("auto_window_creation", auto_window_creation ? 1 : 0);
    write_int("letter_boxed_window", letter_boxed_window ? 1 : 0);
    write_int("msaa", msaa ? 1 : 0);
    write_int("context_type", context_type);
    out << "</sorvel_data>\n";
    return out;
}

std::istream& sorvel_data::read_xml(std::istream& in)
{
    const std::string close = "</sorvel_data>";
    if (!record_text::begin_block(in, "<sorvel_data>"))
        return in;
    outputs.clear();
    int32_t stored_next_id = next_generate_projector_id;
    bool outputs_cut = false;

    std::string token;
    while (in.good() && token != close) {
        record_text::read_token(in, token);
        if (token == "<next_generate_projector_id>") {
            in >> stored_next_id;
            SORVEL_READ_CLOSE(in, "</next_generate_projector_id>");
        } else if (token == "<outputs>") {
            while (in.good() && token != "</outputs>") {
                record_text::read_token(in, token);
                if (token != "<output_iter>")
                    continue;
                sorvel_output* output = add_output(true);
                if (output == nullptr) {
                    outputs_cut = true;
                    sorvel_data_skip_output(in, token);
                    continue;
                }
                output->read_xml(in);
                record_text::read_token(in, token);
                SORVEL_CHECK_CLOSE(token, "</output_iter>");
            }
            SORVEL_CHECK_CLOSE(token, "</outputs>");
        } else if (token == "<ui_options>") {
            in >> ui_options;
            SORVEL_READ_CLOSE(in, "</ui_options>");
        } else if (token == "<ip_id>") {
            // An ip_id is never empty: a missing line keeps the old one.
            record_text::read_name_value(in, "</ip_id>", "server identifier (ip_id)", ip_id, token);
            SORVEL_CHECK_CLOSE(token, "</ip_id>");
        } else if (token == "<controller>") {
            // Older files: a Controller flag instead of the system mode.
            bool controller = false;
            in >> controller;
            if (in)
                sorvel_type = controller ? sorvel_type_controller : sorvel_type_display;
            SORVEL_READ_CLOSE(in, "</controller>");
        } else {
            for (const auto& field : sorvel_data_ints) {
                if (token == field.open) {
                    in >> this->*field.member;
                    SORVEL_READ_CLOSE(in, field.close);
                }
            }
            for (const auto& field : sorvel_data_bools) {
                if (token == field.open) {
                    in >> this->*field.member;
                    SORVEL_READ_CLOSE(in, field.close);
                }
            }
        }
    }
    SORVEL_CHECK_CLOSE(token, close);

    if (outputs_cut) {
        vesk::log_error << vesk::log_module("sorvel.project") << "Project record of server \"" << ip_id
                        << "\": more than " << static_cast<unsigned long long>(max_outputs)
                        << " outputs; the ones beyond were not read. The project file is damaged: check it or "
                           "load a backup."
                        << vesk::log_end{};
    }

    // Ids handed out while reading do not count; then make every id unique and the next one above all.
    // Counted wide: a damaged id near the int limit must not overflow (the next id then stays at the limit).
    constexpr int64_t id_limit = std::numeric_limits<int32_t>::max();
    int64_t next_id = stored_next_id;
    int64_t max_id = -1;
    std::set<int32_t> seen;
    for (auto& output : outputs) {
        max_id = std::max<int64_t>(max_id, output.id);
        next_id = std::min(std::max(next_id, max_id + 1), id_limit);
        if (output.id < 0 || seen.count(output.id) != 0) {
            output.id = static_cast<int32_t>(next_id);
            next_id = std::min(next_id + 1, id_limit);
        }
        seen.insert(output.id);
    }
    next_generate_projector_id = static_cast<int32_t>(next_id);
    return in;
}

} // namespace sorvel
