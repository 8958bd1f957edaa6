#include "products/sorvel/project/ui_options.h"

#include "products/sorvel/project/record_text.h"

#include "vesk/core/xml_utils.h"

#include <istream>
#include <ostream>

namespace sorvel {

namespace {

struct ui_options_int_field {
    const char* name;
    int32_t ui_options::*member;
};

struct ui_options_bool_field {
    const char* name;
    bool ui_options::*member;
};

// The saved fields in their written order: the ints, then the bools, interleaved as below.
constexpr ui_options_int_field ui_options_ints[] = {
    {"projector_x_offset", &ui_options::projector_x_offset},
    {"projector_resolution_x", &ui_options::projector_resolution_x},
    {"projector_resolution_y", &ui_options::projector_resolution_y},
    {"controller_resolution_x", &ui_options::controller_resolution_x},
    {"controller_resolution_y", &ui_options::controller_resolution_y},
};

constexpr ui_options_bool_field ui_options_bools[] = {
    {"custom_projector_resolution", &ui_options::custom_projector_resolution},
    {"custom_controller_resolution", &ui_options::custom_controller_resolution},
    {"auto_move_windows", &ui_options::auto_move_windows},
    {"force_foreground_application", &ui_options::force_foreground_application},
    {"disable_sleep_mode", &ui_options::disable_sleep_mode},
    {"output_sdi", &ui_options::output_sdi},
    {"draw_canvas_view", &ui_options::draw_canvas_view},
};

template <class T>
void ui_options_write_line(std::ostream& out, const char* name, T value)
{
    out << '<' << name << "> " << value << ' ' << vesk::xml_utils::get_close_tag(name) << '\n';
}

} // namespace

bool ui_options::operator==(const ui_options& other) const
{
    return projector_x_offset == other.projector_x_offset && projector_resolution_x == other.projector_resolution_x &&
           projector_resolution_y == other.projector_resolution_y &&
           custom_projector_resolution == other.custom_projector_resolution &&
           controller_resolution_x == other.controller_resolution_x &&
           controller_resolution_y == other.controller_resolution_y &&
           custom_controller_resolution == other.custom_controller_resolution &&
           output_control_mode == other.output_control_mode && canvas_mode == other.canvas_mode &&
           auto_move_windows == other.auto_move_windows &&
           force_foreground_application == other.force_foreground_application &&
           disable_sleep_mode == other.disable_sleep_mode && output_sdi == other.output_sdi &&
           draw_canvas_view == other.draw_canvas_view && same_displays(displays, other.displays);
}

std::ostream& operator<<(std::ostream& out, const ui_options& options)
{
    out << "<ui_options>\n";
    ui_options_write_line(out, "projector_x_offset", options.projector_x_offset);
    ui_options_write_line(out, "projector_resolution_x", options.projector_resolution_x);
    ui_options_write_line(out, "projector_resolution_y", options.projector_resolution_y);
    ui_options_write_line(out, "custom_projector_resolution", options.custom_projector_resolution ? 1 : 0);
    ui_options_write_line(out, "controller_resolution_x", options.controller_resolution_x);
    ui_options_write_line(out, "controller_resolution_y", options.controller_resolution_y);
    ui_options_write_line(out, "custom_controller_resolution", options.custom_controller_resolution ? 1 : 0);
    ui_options_write_line(out, "auto_move_windows", options.auto_move_windows ? 1 : 0);
    ui_options_write_line(out, "force_foreground_application", options.force_foreground_application ? 1 : 0);
    ui_options_write_line(out, "disable_sleep_mode", options.disable_sleep_mode ? 1 : 0);
    ui_options_write_line(out, "output_sdi", options.output_sdi ? 1 : 0);
    ui_options_write_line(out, "draw_canvas_view", options.draw_canvas_view ? 1 : 0);
    out << "</ui_options>\n";
    return out;
}

std::istream& operator>>(std::istream& in, ui_options& options)
{
    const std::string close = "</ui_options>";
    if (!record_text::begin_block(in, "<ui_options>"))
        return in;
    std::string token;
    while (in.good() && token != close) {
        record_text::read_token(in, token);
        const std::string name = token.size() > 2 && token.front() == '<' && token.back() == '>'
                                     ? token.substr(1, token.size() - 2)
                                     : std::string();
        if (name.empty() || name.front() == '/')
            continue;
        bool known = false;
        for (const auto& field : ui_options_ints) {
            if (name == field.name) {
                in >> options.*field.member;
                known = true;
            }
        }
        for (const auto& field : ui_options_bools) {
            if (name == field.name) {
                in >> options.*field.member;
                known = true;
            }
        }
        // Older files: values that no longer mean anything.
        if (name == "sorvel_crash_restart") {
            bool dropped = false;
            in >> dropped;
            known = true;
        } else if (name == "menu_top_toggle") {
            int32_t dropped = 0;
            in >> dropped;
            known = true;
        }
        if (!known)
            continue;
        record_text::read_token(in, token);
        SORVEL_CHECK_CLOSE(token, vesk::xml_utils::get_close_tag(name));
    }
    SORVEL_CHECK_CLOSE(token, close);
    return in;
}

} // namespace sorvel
