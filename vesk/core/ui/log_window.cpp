// The Logs window: building it (options bar, line list, Connected Servers panel) and the window-level
// operations the application's menu uses. Refreshing: log_window_refresh.cpp; events: log_window_events.cpp.

#include "vesk/core/ui/log_window.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/ui/log_window_ids.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/line.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <string>

namespace vesk {

namespace log_window_detail {

constexpr int32_t level_toggle_width = 80;
constexpr int32_t level_row_width = 102;
constexpr int32_t auto_show_style = 112;
constexpr int32_t flat_framed_style = 15;

vglui::widget* make_row(const std::string& name, int32_t id)
{
    auto* row = new vglui::widget(name, id, true, false, true);
    row->set_layout(vglui::layout_horizontal);
    return row;
}

vglui::line* make_separator()
{
    return new vglui::line(16, 16, 1.0f, true, vglui::invalid_id);
}

vglui::toggle* make_level_toggle(const std::string& text, int32_t id, bool value)
{
    auto* made = new vglui::toggle(text, id, value);
    made->set_width(level_toggle_width);
    return made;
}

// A level toggle and its "show the window automatically" switch, side by side.
vglui::widget* make_level_row(const std::string& text, int32_t id, bool value, int32_t auto_id, bool auto_value,
                              const std::string& auto_tooltip)
{
    vglui::widget* row = make_row("", vglui::invalid_id);
    row->insert_item(make_level_toggle(text, id, value));
    auto* automatic = new vglui::toggle("", auto_id, auto_value);
    automatic->apply_style(auto_show_style);
    automatic->set_tooltip(auto_tooltip);
    row->insert_item(automatic);
    row->set_min_size(level_row_width, row->min_size().y);
    return row;
}

} // namespace log_window_detail

void log_window::build_log_window(vglui::container* window)
{
    namespace detail = log_window_detail;
    using ids = log_window_ids;
    if (!window)
        return;
    base_vglui_id_ = window->id();
    const int32_t base = base_vglui_id_;
    window->clear_items(true);
    window->set_layout(vglui::layout_horizontal);
    window->set_item_spacing(1);
    shown_module_count_ = 0;
    messages_inner_width_ = 0;
    last_shown_id_ = -1;

    // The visibility requests of the Connected Servers panel travel as UI events, which the application
    // forwards to the other servers.
    log_manager* manager = log_manager::instance();
    manager->set_visibility_request_sender(
        [base](const std::string& requester, const std::string& target, bool visible) {
            if (!vglui::vglui_interface::exists())
                return;
            vglui::event request(vglui::type_toggle, base + ids::visibility_request, visible);
            request.string_id = requester;
            request.s_value = target;
            vglui::vglui_interface::instance()->send_event(request);
        });

    // Connected Servers first (the window is not registered yet, so it is handed over directly).
    build_connected_servers_into(*window);

    auto* display = new vglui::widget("Logs Display Widget", base + ids::display_widget, true, false, true);
    display->set_layout(vglui::layout_vertical);

    vglui::widget* options = detail::make_row("Log Options", base + ids::options_bar);
    auto* modules = new vglui::combo("Modules", base + ids::modules);
    for (const std::string& name : manager->module_names())
        modules->insert_item({name, -1});
    shown_module_count_ = size_t(modules->item_count());
    modules->set_selected_text(module_filter_);
    modules->set_width(180);
    options->insert_item(modules);
    options->insert_item(detail::make_separator());
    options->insert_item(detail::make_level_row("Errors", base + ids::errors, level_filter_.get_bit_value(2),
                                                base + ids::show_on_error, show_on_error_,
                                                "Automatically show Logs window when an error occurs."));
    options->insert_item(detail::make_level_row("Warnings", base + ids::warnings, level_filter_.get_bit_value(1),
                                                base + ids::show_on_warning, show_on_warning_,
                                                "Automatically show Logs window when a warning occurs."));
    options->insert_item(detail::make_level_toggle("Infos", base + ids::infos, level_filter_.get_bit_value(0)));

    vglui::widget* recent = detail::make_row("Recent Errors", base + ids::recent_errors);
    recent->insert_item(detail::make_separator());
    auto* show_errors = new vglui::button("Show Errors", base + ids::show_errors);
    show_errors->set_width(80);
    show_errors->apply_style(detail::flat_framed_style);
    show_errors->set_colors({0.4, 0.0, 0.0, 1.0}, {0.4, 0.0, 0.0, 1.0});
    recent->insert_item(show_errors);
    recent->set_visible(false);
    options->insert_item(recent);

    options->insert_item(detail::make_separator());
    auto* clear = new vglui::button("Clear Logs", base + ids::clear_logs);
    clear->set_width(80);
    options->insert_item(clear);
    display->insert_item(options);
    options->compute_size();

    auto* lines = new vglui::widget("Log Messages", base + ids::messages, true, false, true);
    lines->set_layout(vglui::layout_vertical);
    lines->set_item_spacing(0);
    lines->set_min_size(options->width() + 140, 0);
    lines->set_size(options->width() + 140, options->height() + 140);
    display->insert_item(lines);
    window->insert_item(display);
}

bool log_window::is_window_visible()
{
    vglui::container* window = log_window_ids::window_of(base_vglui_id_);
    return window && window->visible_flag();
}

bool log_window::is_window_foreground()
{
    vglui::container* window = log_window_ids::window_of(base_vglui_id_);
    return window && vglui::vglui_interface::instance()->get_top_container() == window;
}

void log_window::set_window_visible(bool visible)
{
    vglui::container* window = log_window_ids::window_of(base_vglui_id_);
    if (!window)
        return;
    if (visible) {
        window->show();
        vglui::vglui_interface::instance()->set_foreground_container(window);
    } else {
        window->hide();
    }
}

} // namespace vesk
