#include "vesk/show/preview_window_manager.h"

#include "vesk/core/assert.h"
#include "vesk/show/state_xml.h"

namespace vesk::show {

namespace {

constexpr const char* pwm_source = "vesk/show/preview_window_manager";

template <class T>
void pwm_write_value(std::ostream& out, const char* tag, const T& value)
{
    out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

void pwm_write_double(std::ostream& out, const char* tag, double value)
{
    out << "<" << tag << ">\n";
    state_xml::write_double(out, value);
    out << "\n</" << tag << ">\n";
}

} // namespace

std::unique_ptr<undo_action> preview_window_manager::make_inverse_action(const undo_action&)
{
    thin_call("make_inverse_action");
    return nullptr;
}

void preview_window_manager::undo(const undo_action&)
{
    thin_call("undo");
}

bool preview_window_manager::read_xml(std::istream& in)
{
    bool replace = true;
    if (!state_xml::peek_open(in, "<pwm>")) {
        if (!state_xml::peek_open(in, "<canvas>"))
            return false;
        replace = false;
    }
    if (replace)
        windows.clear();
    size_t index = 0;
    const auto at = [&]() -> window* { return index < windows.size() ? &windows[index] : nullptr; };
    std::string token;
    while (in) {
        token.clear();
        if (!(in >> token) || token == "</pwm>" || token == "</canvas>")
            break;
        if (token == "<pwm_data_iter>") {
            windows.emplace_back();
        } else if (token == "</pwm_data_iter>") {
            ++index;
        } else if (token == "<preview_window_size>") {
            const double width = state_xml::read_double(in, 640.0);
            const double height = state_xml::read_double(in, 480.0);
            state_xml::expect_close(in, token, "</preview_window_size>", pwm_source);
            set_window_size(index, width, height);
        } else if (token == "<view_zoom>") {
            const double zoom = state_xml::read_double(in, 0.95);
            state_xml::expect_close(in, token, "</view_zoom>", pwm_source);
            if (window* w = at())
                w->view_zoom = zoom;
        } else if (token == "<view_pan>") {
            const double x = state_xml::read_double(in, 0.0);
            const double y = state_xml::read_double(in, 0.0);
            state_xml::expect_close(in, token, "</view_pan>", pwm_source);
            if (window* w = at()) {
                w->view_pan_x = x;
                w->view_pan_y = y;
            }
        } else if (token == "<canvas_manipulation_tool>") {
            const int32_t v = state_xml::read_int(in, 1);
            state_xml::expect_close(in, token, "</canvas_manipulation_tool>", pwm_source);
            set_canvas_manipulation_tool(index, v);
        } else if (token == "<set_view_type>") {
            const int32_t v = state_xml::read_int(in, -2);
            state_xml::expect_close(in, token, "</set_view_type>", pwm_source);
            set_view_type(index, v);
        } else if (token == "<path_opacity>") {
            const double v = state_xml::read_double(in, 1.0);
            state_xml::expect_close(in, token, "</path_opacity>", pwm_source);
            set_path_opacity(index, v);
        } else if (token == "<preview_mode>") {
            const int32_t v = state_xml::read_int(in, 0);
            state_xml::expect_close(in, token, "</preview_mode>", pwm_source);
            set_preview_mode(index, v);
        } else if (token == "<base_container_id>") {
            const int32_t v = state_xml::read_int(in, -1);
            state_xml::expect_close(in, token, "</base_container_id>", pwm_source);
            if (window* w = at())
                w->base_container_id = v;
        } else if (token == "<clips_alignment_mode>") {
            const int32_t v = state_xml::read_int(in, 0);
            state_xml::expect_close(in, token, "</clips_alignment_mode>", pwm_source);
            if (window* w = at())
                w->clips_alignment_mode = v;
        } else if (token == "<display_clip_info>") {
            const bool v = state_xml::read_bool(in, false);
            state_xml::expect_close(in, token, "</display_clip_info>", pwm_source);
            if (window* w = at())
                w->display_clip_info = v;
        }
    }
    // clang-format off
    if (token != "</pwm>" && token != "</canvas>")
        assert_check(false, "token == ::std::string( \"</pwm>\" ) || token == ::std::string( \"</canvas>\" )",
                     pwm_source, __LINE__, nullptr);
    // clang-format on
    // Every window takes its size again, so that its widgets follow.
    for (size_t i = 0; i < windows.size(); ++i)
        set_window_size(i, windows[i].width, windows[i].height);
    return true;
}

void preview_window_manager::write_xml(std::ostream& out) const
{
    out << "<pwm>\n";
    for (const window& w : windows) {
        out << "<pwm_data_iter>\n<preview_window_size> ";
        state_xml::write_double(out, w.width);
        out << " ";
        state_xml::write_double(out, w.height);
        out << " </preview_window_size>\n";
        pwm_write_double(out, "view_zoom", w.view_zoom);
        out << "<view_pan>\n";
        state_xml::write_double(out, w.view_pan_x);
        out << " ";
        state_xml::write_double(out, w.view_pan_y);
        out << "\n</view_pan>\n";
        pwm_write_value(out, "canvas_manipulation_tool", w.canvas_manipulation_tool);
        pwm_write_value(out, "set_view_type", w.view_type);
        pwm_write_double(out, "path_opacity", w.path_opacity);
        pwm_write_value(out, "preview_mode", w.preview_mode);
        pwm_write_value(out, "base_container_id", w.base_container_id);
        pwm_write_value(out, "clips_alignment_mode", w.clips_alignment_mode);
        pwm_write_value(out, "display_clip_info", w.display_clip_info ? 1 : 0);
        out << "</pwm_data_iter>\n";
    }
    out << "</pwm>\n";
}

void preview_window_manager::set_window_size(size_t index, double width, double height)
{
    if (index >= windows.size())
        return;
    windows[index].width = width;
    windows[index].height = height;
    ++windows[index].size_applied;
}

void preview_window_manager::set_path_opacity(size_t index, double opacity)
{
    if (index < windows.size())
        windows[index].path_opacity = opacity;
}

void preview_window_manager::set_canvas_manipulation_tool(size_t index, int32_t tool)
{
    if (index < windows.size())
        windows[index].canvas_manipulation_tool = tool;
}

void preview_window_manager::set_view_type(size_t index, int32_t view_type)
{
    if (index < windows.size())
        windows[index].view_type = view_type;
}

void preview_window_manager::set_preview_mode(size_t index, int32_t mode)
{
    if (index < windows.size())
        windows[index].preview_mode = mode;
}

void preview_window_manager::set_source_index(int32_t index)
{
    for (window& w : windows)
        w.source_index = index;
}

void preview_window_manager::relayout()
{
    thin_call("relayout");
}

void preview_window_manager::update_vglui_interface()
{
    thin_call("update_vglui_interface");
}

bool preview_window_manager::is_window_panel_visible(int32_t) const
{
    return false;
}

} // namespace vesk::show
